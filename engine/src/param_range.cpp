/*
 * Turns an inclusive range with a step into its values or just their count. Both methods share one
 * validity check and one last index, so while that index stays below 2^63 the count equals the
 * list's length. An invalid range gives zero or an empty list, not an error.
 */
#include "talvor/engine/param_range.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace talvor::engine {

namespace {

constexpr double two_to_63 = 9223372036854775808.0;

bool is_valid(const ParamRange& r) {
  return r.step > 0 && std::isfinite(r.min) && std::isfinite(r.max) && r.min <= r.max;
}

// The index of the last value, before any bound on it.
double last_index(const ParamRange& r) {
  // The 1e-9 absorbs division error: 0.3 / 0.1 comes out just under 3, and a bare floor would give
  // 2 and lose the end value.
  return std::floor((r.max - r.min) / r.step + 1e-9);
}

}  // namespace

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<std::uint64_t>::max();
  return out;
}

std::uint64_t ParamRange::count() const {
  if (!is_valid(*this)) return 0;
  const double k = last_index(*this);
  // Must precede the cast, which is undefined for a double outside the integer's range.
  if (k >= two_to_63) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(k) + 1;
}

std::vector<double> ParamRange::enumerate() const {
  std::vector<double> values;
  if (!is_valid(*this)) return values;
  const double k = last_index(*this);
  if (!(k < two_to_63)) return values;  // more values than a signed 64-bit index holds
  const auto last = static_cast<std::int64_t>(k);
  static constexpr std::array<double, 9> powers = {
      1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};
  // With min 0.1, step 0.1 and i = 2, raw is 0.30000000000000004; scale 10 lets the rounding below
  // bring it back to 0.3.
  const double scale =
      powers[static_cast<std::size_t>(std::max(decimals_of(min), decimals_of(step)))];
  values.reserve(static_cast<std::size_t>(last) + 1);
  for (std::int64_t i = 0; i <= last; ++i) {
    const double raw = min + step * static_cast<double>(i);
    values.push_back(std::round(scale * raw) / scale);
  }
  return values;
}

int decimals_of(double v) {
  if (!std::isfinite(v)) return 0;
  // Fixed notation with no precision gives the shortest round-trip digits;
  // 1e308 needs 309 characters before the point.
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const auto point = text.find('.');
  if (point == std::string_view::npos) return 0;
  // The cap of 8 keeps the result a valid index into powers.
  return static_cast<int>(std::min<std::size_t>(text.size() - point - 1, 8));
}

}  // namespace talvor::engine
