#pragma once
// One axis of a parameter sweep: the values from `min` to `max` in steps of
// `step`. Every count of a sweep starts from how many values a range has and
// which values it enumerates; both are defined here, once.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

struct ParamRange {
  double min = 0;
  double max = 0;
  double step = 0;

  // The number of values, saturating at 2^64 - 1. A step that is not positive,
  // a bound that is not finite, or min above max gives 0. A quotient falling
  // short of a whole number by less than 1e-9 counts as that number, so 0 to
  // 0.3 by 0.1 has four values.
  std::uint64_t count() const;

  // The values, each rounded to the decimals of `min` or `step`, whichever has
  // more (so 0.1 to 0.3 by 0.1 gives exactly 0.1, 0.2, 0.3). Builds count()
  // values: callers bound the count before they enumerate.
  std::vector<double> enumerate() const;

  friend bool operator==(const ParamRange&, const ParamRange&) = default;
};

// The number of digits after the decimal point of the shortest text that reads
// back as `v`, written without exponent; at most 8 (0 for whole numbers, NaN
// and infinities).
int decimals_of(double v);

// a * b, or 2^64 - 1 when the product does not fit.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b);

}  // namespace talvor::engine

template <>
struct talvor::json::Record<talvor::engine::ParamRange> {
  using T = engine::ParamRange;
  static constexpr std::string_view name = "ParamRange";
  static constexpr auto fields =
      std::tuple{required("min", &T::min), required("max", &T::max), required("step", &T::step)};
};
