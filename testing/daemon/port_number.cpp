#include "port_number.hpp"

#include <charconv>

namespace talvor::standin {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  // Read wider than a port: from_chars leaves the value untouched on overflow
  // and still reports the whole text as read, which would pass for port 0.
  unsigned long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace talvor::standin
