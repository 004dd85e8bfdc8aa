#pragma once
// Column ranges that filter the result rows of a sweep, and their compact
// encoding for the rows request's query parameter "f":
//   field:min:max,field:min:max
// with the field name percent-encoded and an absent bound left empty.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/json/codec.hpp"

namespace talvor::proto {

struct RowsRange {
  std::string field;  // a key of the sweep result row, such as "win_rate_pct"
  std::optional<double> min;
  std::optional<double> max;
  friend bool operator==(const RowsRange&, const RowsRange&) = default;
};

// The ranges in list order; an empty list gives an empty text.
std::string encode_rows_ranges(std::span<const RowsRange> ranges);

// Copies A-Z, a-z, 0-9, "-", "." and "_"; every other byte of the UTF-8 text
// becomes "%" and two upper-case hexadecimal digits.
std::string escape(std::string_view text);

}  // namespace talvor::proto

// Read from the interface's query argument only; the array form may stop after
// the field or after min.
template <>
struct talvor::json::Record<talvor::proto::RowsRange> {
  using T = proto::RowsRange;
  static constexpr std::string_view name = "RowsRange";
  static constexpr auto fields = std::tuple{required("field", &T::field), defaulted("min", &T::min),
                                            defaulted("max", &T::max)};
};
