/*
 * Turns a DCA grid's order count, shape and coverage into levels, and answers whether neighbouring
 * levels keep a minimum gap. GridTerms prepares what does not depend on coverage, so one instance
 * serves many coverages. StepCheck first tries the smallest step in closed form from the grid's
 * ends and walks the levels only where that leaves the answer open. Levels are fractions, while
 * coverage and gaps arrive in percent.
 */
#include "talvor/engine/dca_grid.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace talvor::engine {

// Squares the base once per bit of n and multiplies in the powers whose bit is set: n = 5 takes
// coef^1 times coef^4. n = 0 gives 1.
double integer_power(double coef, std::uint64_t n) {
  double result = 1.0;
  double square = coef;
  while (n != 0) {
    if ((n & 1U) != 0) result *= square;
    square *= square;
    n >>= 1U;
  }
  return result;
}

// levels_ is set last, so the early returns keep its initial value. Five orders with a power
// exponent of 2 get the factors 1/16, 1/4, 9/16 and 1.
GridTerms::GridTerms(std::uint32_t orders, GridShape shape, double coef) : shape_(shape) {
  if (orders < 2) return;
  const std::uint32_t n = orders - 1;
  if (shape == GridShape::Power) {
    if (!std::isfinite(coef) || !(coef > 0)) return;
    const double count = n;
    factors_.reserve(n);
    for (std::uint32_t i = 1; i <= n; ++i) factors_.push_back(std::pow(i / count, coef));
  } else if (std::abs(coef - 1) < 1e-12) {
    // Near 1 both coef - 1 and coef^n - 1 approach zero and their quotient loses its meaning, so
    // the spacing is taken as even.
    even_ = true;
  } else {
    coef_less_one_ = coef - 1;
    last_power_less_one_ = integer_power(coef, n) - 1;
    factors_.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) factors_.push_back(integer_power(coef, i));
  }
  levels_ = n;
}

double GridTerms::smallest_step(double coverage_pct) const {
  double smallest = std::numeric_limits<double>::infinity();
  double previous = 0;
  for_each_level(coverage_pct, [&](double level) {
    const double step = level - previous;
    if (step < smallest) smallest = step;  // false for NaN, which is skipped
    previous = level;
  });
  return std::isfinite(smallest) ? smallest : std::numeric_limits<double>::infinity();
}

double smallest_step(std::uint32_t orders, GridShape shape, double coverage_pct, double coef) {
  return GridTerms(orders, shape, coef).smallest_step(coverage_pct);
}

namespace {

// The smallest step of a grid with at least one level, per unit of coverage,
// from the ends of the grid; none where the steps have no steady trend.
std::optional<double> smallest_step_at_an_end(std::uint32_t orders, GridShape shape, double coef) {
  const std::uint32_t n = orders - 1;
  double fraction = 0;
  if (shape == GridShape::Power) {
    // Agrees with GridTerms, which prepares no levels for such an exponent: an infinite step
    // passes any finite gap.
    if (!std::isfinite(coef) || !(coef > 0)) return std::numeric_limits<double>::infinity();
    const double count = n;
    // Convex for coef >= 1 (steps grow), concave below (steps shrink).
    fraction = coef >= 1 ? std::pow(1 / count, coef) : 1 - std::pow((n - 1) / count, coef);
  } else if (std::abs(coef - 1) < 1e-12) {
    fraction = 1.0 / n;
  } else {
    if (!std::isfinite(coef) || !(coef > 0)) return std::nullopt;
    // The steps grow by the factor coef, so the smallest is the first above 1 and the last below
    // it. Five orders give 1/15 for coef 2, and 8/15 * 1/8 = 1/15 for coef 0.5.
    const double first = (coef - 1) / (integer_power(coef, n) - 1);
    fraction = coef > 1 ? first : first * integer_power(coef, n - 1);
  }
  if (!std::isfinite(fraction) || fraction < 0) return std::nullopt;
  return fraction;
}

}  // namespace

StepCheck::StepCheck(std::uint32_t orders, GridShape shape, double coef)
    : orders_(orders), shape_(shape), coef_(coef) {
  if (orders < 2) return;
  if (const auto fraction = smallest_step_at_an_end(orders, shape, coef)) {
    end_fraction_ = *fraction;
    steady_ = true;
  }
}

std::optional<bool> StepCheck::decided_at_the_ends(double coverage_pct, double min_gap_pct) const {
  if (orders_ < 2 || !(coverage_pct > 0)) return true;  // no levels: no step is too small
  if (!steady_) return std::nullopt;
  const double smallest = end_fraction_ * coverage_pct;  // percent
  // Rounding could tip a near tie, so inside this band no answer is given and reaches() compares
  // the levels themselves. Coverage 10 with an end fraction of 1/16 gives 0.625, which clears a
  // gap of 0.5.
  const double margin = 1e-9 * (coverage_pct + std::abs(min_gap_pct));
  if (smallest > min_gap_pct + margin) return true;
  if (smallest < min_gap_pct - margin) return false;
  return std::nullopt;
}

bool StepCheck::reaches(double coverage_pct, double min_gap_pct) const {
  if (const auto decided = decided_at_the_ends(coverage_pct, min_gap_pct)) return *decided;
  // Prepared on the first coverage that needs every level, then reused.
  if (!terms_) terms_.emplace(orders_, shape_, coef_);
  return terms_->smallest_step(coverage_pct) * 100 >= min_gap_pct;
}

bool smallest_step_reaches(std::uint32_t orders, GridShape shape, double coverage_pct, double coef,
                           double min_gap_pct) {
  return StepCheck(orders, shape, coef).reaches(coverage_pct, min_gap_pct);
}

json::Result<std::vector<double>> grid_levels_shaped(std::uint32_t orders, GridShape shape,
                                                     double coverage_pct, double coef) {
  TALVOR_TRY(check_grid_orders(orders));
  std::vector<double> levels;
  if (orders < 2 || !(coverage_pct > 0)) return levels;
  levels.reserve(orders - 1);
  GridTerms(orders, shape, coef).for_each_level(coverage_pct, [&](double level) {
    levels.push_back(level);
  });
  return levels;
}

// Solves base * (1 + r + r^2 + ...) = budget: 700 over three orders at 100 % gives 700 / 7 = 100.
// Zero orders count as one.
double base_cost(std::uint32_t orders, double budget, double multiplier_pct) {
  const double r = multiplier_pct / 100 + 1;
  const double m = r - 1;
  const std::uint32_t count = orders < 1 ? 1 : orders;
  double sum = std::abs(m) < 1e-12 ? static_cast<double>(count) : (integer_power(r, count) - 1) / m;
  // A negative multiplier can pull the sum below 1 (-150 % over two orders gives 0.5); the floor
  // keeps the base within a non-negative budget.
  if (std::isnan(sum) || sum < 1) sum = 1;
  return budget / sum;
}

json::Result<void> check_grid_orders(std::uint64_t orders) {
  if (orders <= max_grid_orders) return {};
  return json::fail("слишком много ордеров в сетке: " + std::to_string(orders) + ", не больше " +
                    std::to_string(max_grid_orders));
}

}  // namespace talvor::engine
