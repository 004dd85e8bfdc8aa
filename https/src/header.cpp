/*
 * Scans a header value byte by byte and builds any refusal from the header's name alone.
 */
#include "talvor/https/header.hpp"

#include <algorithm>

namespace talvor::https {

bool is_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char ch) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters below 0x20 without this cast.
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7f;
  });
}

std::optional<std::string> header_value_refusal(std::string_view name, std::string_view value) {
  if (is_header_value(value)) return std::nullopt;
  return "invalid HTTP header value for " + std::string(name);
}

}  // namespace talvor::https
