/*
 * Converts bytes to unpadded base64url text and back through a small bit buffer, filled with bytes
 * and emptied by sextets or the reverse. Decoding accepts only the spelling that encoding would
 * produce.
 */
#include "talvor/backend/base64url.hpp"

#include <array>
#include <cstdint>

namespace talvor::backend {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr int not_in_alphabet = -1;

constexpr std::array<int, 256> sextet_table = [] {
  std::array<int, 256> table{};
  table.fill(not_in_alphabet);
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  }
  return table;
}();

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : bytes) {
    // Used bits may shift off the top of the word; at most 12 are still needed here.
    bits = (bits << 8) | static_cast<unsigned char>(c);
    bit_count += 8;
    while (bit_count >= 6) {
      bit_count -= 6;
      out += alphabet[(bits >> bit_count) & 0x3f];
    }
  }
  // The last bits are filled up with zeros on the right: "M" (0x4d) gives 19 and then 1 << 4 = 16,
  // so "TQ".
  if (bit_count > 0) out += alphabet[(bits << (6 - bit_count)) & 0x3f];
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  // Four characters carry three bytes; one left-over character carries none.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    const int sextet = sextet_table[static_cast<unsigned char>(c)];
    if (sextet == not_in_alphabet) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
    bit_count += 6;
    // "TQ" collects 12 bits, gives 0x4d and leaves four zero bits; "TR" would leave 0001 and is
    // refused below.
    if (bit_count >= 8) {
      bit_count -= 8;
      out += static_cast<char>((bits >> bit_count) & 0xff);
    }
  }
  // The bits below the last whole byte must be zero, or two texts would
  // decode to the same bytes.
  if ((bits & ((1u << bit_count) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace talvor::backend
