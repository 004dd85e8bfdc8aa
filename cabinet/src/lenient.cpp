/*
 * Reads numbers from JSON that may carry them as numbers or as text. numericish gives a double and
 * int_ish a 64-bit integer; each peeks at the next value's kind, converts a number, hands a string
 * to its text counterpart, and skips other kinds so that the source stands past the value. A value
 * that is no usable number gives none, while an error of the source itself is passed on.
 */
#include "talvor/cabinet/lenient.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>

namespace talvor::cabinet {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Only `a` is lowered, so `b` must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// Whether `s` (without sign) is digits, an optional point and fraction with a
// digit on at least one side, then an optional exponent. Sets `leading` to the
// decimal exponent of the first significant digit, for over/underflow.
bool decimal_form(std::string_view s, bool& all_zero, long long& magnitude) {
  std::size_t i = 0;
  std::size_t int_digits = 0;
  std::size_t frac_digits = 0;
  // The power of ten of the first non-zero digit: 123.4 gives 2 and 0.05 gives -2. The exponent is
  // added at the end.
  long long first_significant = 0;
  all_zero = true;
  while (i < s.size() && is_digit(s[i])) {
    if (all_zero && s[i] != '0') {
      all_zero = false;
      first_significant = 0;
    } else if (!all_zero) {
      ++first_significant;
    }
    ++i;
    ++int_digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      if (all_zero && s[i] != '0') {
        all_zero = false;
        first_significant = -static_cast<long long>(frac_digits) - 1;
      }
      ++i;
      ++frac_digits;
    }
  }
  // Refuses "", "." and "e5", which have no digit before the exponent.
  if (int_digits + frac_digits == 0) return false;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Refuses "1e" and "1e+"; "1ex" gets past here but fails the final length check.
    if (i == s.size()) return false;
    while (i < s.size() && is_digit(s[i])) {
      // Stops growing at nine digits so that a very long exponent cannot overflow; the remaining
      // digits are still consumed.
      if (exponent < 100'000'000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  magnitude = first_significant + exponent;
  return i == s.size();
}

}  // namespace

std::optional<double> numericish_text(std::string_view text) {
  std::string_view s = trim_unicode_space(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(s, "inf") || equals_ignoring_case(s, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  // A sign before nan is accepted and dropped.
  if (equals_ignoring_case(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

  bool all_zero = true;
  long long magnitude = 0;
  // Checked before from_chars, which would accept the "-5" left over from "--5".
  if (!decimal_form(s, all_zero, magnitude)) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars leaves value unset here, so magnitude picks the side: 1e400 has 400 and becomes
  // infinity, 1e-400 has -400 and becomes zero.
  if (ec == std::errc::result_out_of_range) {
    // Too large for a double becomes infinity, too small becomes zero.
    value = (!all_zero && magnitude > 0) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return sign * value;
}

// Takes whole numbers only: "+5" gives 5, while "5.0", "1e3" and a number beyond 64 bits give
// none, not a rounded or clamped value.
std::optional<std::int64_t> int_ish_text(std::string_view text) {
  const std::string_view s = trim_unicode_space(text);
  std::string_view digits = s;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  // from_chars takes a minus sign but not a plus sign.
  const std::string_view parsed = s.front() == '+' ? digits : s;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  if (ec != std::errc() || end != parsed.data() + parsed.size()) return std::nullopt;
  return value;
}

json::Result<std::optional<double>> numericish(json::Source& src) {
  switch (TALVOR_TRY(src.peek())) {
    case json::Kind::Number:
      // Beyond the float range a number is an infinity, as its text would be.
      return TALVOR_TRY(src.read_number_saturating()).as_double();
    case json::Kind::String:
      return numericish_text(TALVOR_TRY(src.read_string()));
    default:
      TALVOR_TRY(src.skip());
      return std::nullopt;
  }
}

json::Result<std::optional<std::int64_t>> int_ish(json::Source& src) {
  switch (TALVOR_TRY(src.peek())) {
    case json::Kind::Number: {
      const json::Number n = TALVOR_TRY(src.read_number_saturating());
      if (n.kind == json::Number::Kind::Signed) return n.i;
      // An unsigned number above the signed maximum falls through to none, since the cast would
      // turn it negative.
      if (n.kind == json::Number::Kind::Unsigned &&
          n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(n.u);
      }
      // Also reached by a number held as neither signed nor unsigned; it is not rounded.
      return std::nullopt;
    }
    case json::Kind::String:
      return int_ish_text(TALVOR_TRY(src.read_string()));
    default:
      TALVOR_TRY(src.skip());
      return std::nullopt;
  }
}

}  // namespace talvor::cabinet
