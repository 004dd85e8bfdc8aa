#include "talvor/json/error_text.hpp"

#include <cstdio>

#include "talvor/json/utf8.hpp"

namespace talvor::json {

namespace {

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
        char buf[12];
        std::snprintf(buf, sizeof buf, "\\u{%x}", c);
        out += buf;
      } else {
        out += ch;
      }
  }
}

}  // namespace

std::string quoted_in_error(std::string_view value, QuoteMark mark, std::size_t max_chars) {
  const std::size_t cut = prefix_of_scalars(value, max_chars);
  const std::string_view kept = value.substr(0, cut);
  std::string out;
  out.reserve(kept.size() + 4);
  for (char ch : kept) append_escaped(out, ch, mark);
  if (cut != std::string_view::npos) out += "…";
  return out;
}

}  // namespace talvor::json
