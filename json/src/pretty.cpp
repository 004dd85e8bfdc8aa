/*
 * Re-indents compact JSON in one pass over its characters, two spaces per nesting level, without
 * parsing or checking it. Outside strings, brackets move the depth and commas break the line;
 * inside strings everything is copied untouched. White space already present outside strings is
 * kept, so the input should have none.
 */
#include "talvor/json/pretty.hpp"

namespace talvor::json {

namespace {

void new_line(std::string& out, std::size_t depth) {
  out += '\n';
  out.append(depth * 2, ' ');
}

}  // namespace

std::string pretty(std::string_view compact) {
  std::string out;
  out.reserve(compact.size() * 2);
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < compact.size()) {
        out += compact[++i];  // an escaped quote does not end the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        // Looks only at the very next character, so `[]` stays together while `[1]` opens a level.
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out += compact[++i];  // empty: stays on one line
        } else {
          new_line(out, ++depth);
        }
        break;
      case '}':
      case ']':
        // A closer with nothing open keeps depth at 0; the unsigned count would otherwise wrap to
        // a huge indent.
        new_line(out, depth > 0 ? --depth : 0);
        out += c;
        break;
      case ',':
        out += c;
        new_line(out, depth);
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace talvor::json
