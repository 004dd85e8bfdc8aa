#pragma once
// Script output is read line by line: lines end at "\n", and a "\r" just
// before it goes with it (a server may write CRLF); the last line need not end.

#include <string_view>
#include <vector>

namespace talvor::installer {

inline std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace talvor::installer
