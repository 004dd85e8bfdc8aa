#include "talvor/json/error_text.hpp"

#include <cstdio>
#include <optional>

#include "talvor/json/utf8.hpp"

namespace talvor::json {

namespace {

void append_code(std::string& out, unsigned code) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "\\u{%x}", code);
  out += buf;
}

void append_escaped(std::string& out, char ch, QuoteMark mark) {
  const auto c = static_cast<unsigned char>(ch);
  switch (c) {
    case '"':
      out += mark == QuoteMark::Escaped ? "\\\"" : "\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\0':
      out += "\\0";
      return;
    default:
      if (c < 0x20 || c == 0x7F) {
        append_code(out, c);
      } else {
        out += ch;
      }
  }
}

// The bytes of the character that starts at `i`: its lead byte and the
// continuation bytes after it (one byte for a stray one).
std::size_t character_at(std::string_view text, std::size_t i) {
  std::size_t end = i + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end - i;
}

// The escape \u{xx} a character is shown as when a terminal could act on it
// (C0 but line breaks and tabs, DEL, C1: U+0080 to U+009F), else none.
std::optional<std::string> escape_of(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  const bool white_space = lead == '\n' || lead == '\r' || lead == '\t';
  std::string out;
  if ((lead < 0x20 && !white_space) || lead == 0x7F) {
    append_code(out, lead);
    return out;
  }
  if (lead == 0xC2 && character.size() == 2 && static_cast<unsigned char>(character[1]) <= 0x9F) {
    append_code(out, static_cast<unsigned char>(character[1]));
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::string shown_text(std::string_view value, std::size_t max_chars) {
  // The limit counts the characters shown, escapes included, so that a text
  // shown once comes out the same when it is shown again.
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < value.size();) {
    const std::string_view character = value.substr(i, character_at(value, i));
    const std::optional<std::string> escape = escape_of(character);
    const std::size_t width = escape ? escape->size() : 1;
    if (shown + width > max_chars) return out + "…";
    out += escape ? std::string_view(*escape) : character;
    shown += width;
    i += character.size();
  }
  return out;
}

std::string quoted_in_error(std::string_view value, QuoteMark mark) {
  const std::size_t cut = prefix_of_scalars(value, max_quoted_chars);
  const std::string_view kept = value.substr(0, cut);
  std::string out;
  out.reserve(kept.size() + 4);
  for (char ch : kept) append_escaped(out, ch, mark);
  if (cut != std::string_view::npos) out += "…";
  return out;
}

}  // namespace talvor::json
