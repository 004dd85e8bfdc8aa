#include "talvor/proto/rows_filter.hpp"

#include <charconv>
#include <cmath>

namespace talvor::proto {
namespace {

// The shortest digits that read back as the same double, in positional
// notation: 50, 0.1, -2.5, 0.0000001, 1 and 21 zeros for 1e21, -0. A bound that
// is absent or not finite is left empty.
void append_bound(std::string& out, const std::optional<double>& bound) {
  if (!bound || !std::isfinite(*bound)) return;
  char buf[400];
  const auto result = std::to_chars(buf, buf + sizeof buf, *bound, std::chars_format::fixed);
  out.append(buf, result.ptr);
}

bool copied_as_is(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

std::string escape(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (copied_as_is(c)) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

std::string encode_rows_ranges(std::span<const RowsRange> ranges) {
  std::string out;
  for (const RowsRange& range : ranges) {
    if (!out.empty()) out += ',';
    out += escape(range.field);
    out += ':';
    append_bound(out, range.min);
    out += ':';
    append_bound(out, range.max);
  }
  return out;
}

}  // namespace talvor::proto
