#include "talvor/json/utf8.hpp"

namespace talvor::json {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// How a sequence starts: its length and the range its second byte must lie in
// (narrower than 80..BF where the lead alone would allow an overlong form, a
// surrogate or a code point above U+10FFFF).
struct Lead {
  std::size_t length = 0;  // 0: the byte starts no sequence
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Lead lead_of(unsigned char b) {
  if (b < 0x80) return {1};
  if (b >= 0xC2 && b <= 0xDF) return {2};
  if (b == 0xE0) return {3, 0xA0};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3};
  if (b == 0xF0) return {4, 0x90};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  if (b >= 0xF1 && b <= 0xF3) return {4};
  return {};
}

// How many bytes from `at` belong to the sequence its lead starts, as far as
// they are well formed; equal to lead.length exactly when the whole sequence is.
std::size_t well_formed_prefix(std::string_view text, std::size_t at, const Lead& lead) {
  std::size_t good = 1;
  while (good < lead.length && at + good < text.size()) {
    const auto b = static_cast<unsigned char>(text[at + good]);
    const unsigned char low = good == 1 ? lead.low : 0x80;
    const unsigned char high = good == 1 ? lead.high : 0xBF;
    if (b < low || b > high) break;
    ++good;
  }
  return good;
}

}  // namespace

std::size_t utf8_sequence(std::string_view text, std::size_t at, char32_t& code) {
  const auto first = static_cast<unsigned char>(text[at]);
  const Lead lead = lead_of(first);
  if (lead.length == 0 || well_formed_prefix(text, at, lead) != lead.length) return 0;
  static constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  code = first & lead_bits[lead.length];
  for (std::size_t i = 1; i < lead.length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return lead.length;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last character that is not white space
  std::size_t at = 0;
  bool seen_other = false;
  while (at < text.size()) {
    char32_t code = 0;
    const std::size_t length = utf8_sequence(text, at, code);
    const bool space = length > 0 && is_unicode_space(code);
    const std::size_t step = length > 0 ? length : 1;
    if (!space) {
      if (!seen_other) begin = at;
      seen_other = true;
      end = at + step;
    }
    at += step;
  }
  return seen_other ? text.substr(begin, end - begin) : std::string_view{};
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Lead lead = lead_of(static_cast<unsigned char>(bytes[at]));
    if (lead.length == 0) {
      out += replacement;
      ++at;
      continue;
    }
    const std::size_t good = well_formed_prefix(bytes, at, lead);
    if (good == lead.length) {
      out.append(bytes.substr(at, good));
    } else {
      out += replacement;
    }
    at += good;
  }
  return out;
}

std::size_t prefix_of_scalars(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    if (seen == count) return i;
    ++seen;
  }
  return std::string_view::npos;
}

}  // namespace talvor::json
