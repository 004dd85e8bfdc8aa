#pragma once
// A TCP port given as text, as the stand-in's command lines take it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvor::standin {

// Decimal digits only, the whole text, 0 to 65535; anything else is none
// (a larger number is refused, never wrapped or clamped into another port).
std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace talvor::standin
