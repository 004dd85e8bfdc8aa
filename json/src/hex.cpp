/*
 * Writes each byte as two lowercase hex digits, high nibble first: 0x0A becomes "0a", and no bytes
 * give an empty string.
 */
#include "talvor/json/hex.hpp"

namespace talvor::json {

std::string lower_hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

}  // namespace talvor::json
