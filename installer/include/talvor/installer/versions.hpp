#pragma once
// Version numbers as the server program reports them ("1.6.1"), compared part
// by part, and the refusal to install over a newer program.

#include <cstdint>
#include <optional>
#include <string_view>

#include "talvor/proto/refusal.hpp"

namespace talvor::installer {

// An unsigned decimal: an optional "+" then digits only; anything else, or a
// number above 2^64 - 1, reads as 0.
std::uint64_t decimal_or_zero(std::string_view text);

// Whether version `a` is newer than `b`: parts split at ".", each trimmed and
// read as a decimal (0 when it is none), a missing part counting as 0. So
// 1.10 is newer than 1.9.9 and 1.6 equals 1.6.0.
bool is_newer(std::string_view a, std::string_view b);

// Refusal 250 when the installed program is newer than the one this build carries.
std::optional<proto::Refusal> downgrade_blocker(const std::optional<std::string_view>& installed,
                                                std::string_view embedded);

}  // namespace talvor::installer
