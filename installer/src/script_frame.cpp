/*
 * Puts a marker-printing line ahead of a script, then cuts each captured stream at the marker's
 * first occurrence and drops the marker itself.
 */
#include "script_frame.hpp"

namespace talvor::installer::ssh {

std::string framed_script(std::string_view script) {
  // printf's own newline completes the line split_at_marker searches for.
  const std::string_view marker = marker_line.substr(0, marker_line.size() - 1);
  std::string out = "printf '%s\\n' '";
  out += marker;
  out += "'; printf '%s\\n' '";
  out += marker;
  out += "' >&2\n";
  out += script;
  return out;
}

SplitOutput split_at_marker(std::string bytes) {
  const std::size_t at = bytes.find(marker_line);
  if (at == std::string::npos) return {"", std::move(bytes)};
  return {bytes.substr(0, at), bytes.substr(at + marker_line.size())};
}

}  // namespace talvor::installer::ssh
