#pragma once
// Lenient numbers of the account site. The site writes some metrics and
// identifiers as JSON numbers and others as numeric text; these readers accept
// both and turn anything else into "absent" instead of failing the record.

#include <cstdint>
#include <optional>
#include <string_view>

#include "talvor/json/codec.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::cabinet {

// A float given as a number or as decimal text ("2.5", "+1e3", "inf", "NaN").
struct Numericish {
  std::optional<double> value;
  friend bool operator==(const Numericish&, const Numericish&) = default;
};

// A signed 64-bit integer given as an integer literal or as text of digits ("042", "+7").
struct IntIsh {
  std::optional<std::int64_t> value;
  friend bool operator==(const IntIsh&, const IntIsh&) = default;
};

// The text without the characters of the Unicode White_Space property at both ends.
using json::trim_unicode_space;

// The text rules, after trimming Unicode white space at both ends.
std::optional<double> numericish_text(std::string_view text);
std::optional<std::int64_t> int_ish_text(std::string_view text);

// Read one value; only a malformed value fails.
json::Result<std::optional<double>> numericish(json::Source& src);
json::Result<std::optional<std::int64_t>> int_ish(json::Source& src);

}  // namespace talvor::cabinet

template <>
struct talvor::json::Codec<talvor::cabinet::Numericish> {
  static Result<void> read(Source& src, talvor::cabinet::Numericish& out) {
    out.value = TALVOR_TRY(talvor::cabinet::numericish(src));
    return {};
  }
  static void write(Writer& w, const talvor::cabinet::Numericish& v) {
    Codec<std::optional<double>>::write(w, v.value);
  }
};

template <>
struct talvor::json::Codec<talvor::cabinet::IntIsh> {
  static Result<void> read(Source& src, talvor::cabinet::IntIsh& out) {
    out.value = TALVOR_TRY(talvor::cabinet::int_ish(src));
    return {};
  }
  static void write(Writer& w, const talvor::cabinet::IntIsh& v) {
    Codec<std::optional<std::int64_t>>::write(w, v.value);
  }
};
