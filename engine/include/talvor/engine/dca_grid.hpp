#pragma once
// The two computations the desktop does on a DCA grid by itself: the depths of
// the orders after the first, and the cost of the first order within a budget.

#include <cstdint>
#include <optional>
#include <vector>

#include "talvor/engine/sim.hpp"
#include "talvor/json/error.hpp"

namespace talvor::engine {

// The largest number of orders a grid may have here. Exchanges cap a grid far
// lower; the cap keeps a mistaken or hostile value from allocating gigabytes.
inline constexpr std::uint32_t max_grid_orders = 10'000;

// Depths as fractions of the entry price (0.025 is 2.5 % below it), nearest
// first, one per order after the first. Empty when orders < 2 or when the
// coverage is not positive. More orders than max_grid_orders is the error of
// check_grid_orders, not an empty grid: a caller must not show a grid of
// thousands of orders as one without levels.
json::Result<std::vector<double>> grid_levels_shaped(std::uint32_t orders, GridShape shape,
                                                     double coverage_pct, double coef);

// The first order's cost when each further order costs the previous one times
// (1 + multiplier_pct / 100) and all of them together cost `budget`.
double base_cost(std::uint32_t orders, double budget, double multiplier_pct);

// coef^n by square-and-multiply, as both computations define their powers.
double integer_power(double coef, std::uint64_t n);

// What of a grid's levels does not depend on its coverage: the shape, the
// number of levels and each level's power of the coefficient. A sweep culls
// many coverages of one (orders, shape, coef), so it computes these once. The
// levels come out exactly as grid_levels_shaped gives them.
class GridTerms {
 public:
  // Holds orders - 1 factors: callers bound `orders` (check_grid_orders).
  GridTerms(std::uint32_t orders, GridShape shape, double coef);

  // Calls f(level) for each level at this coverage, nearest first.
  template <class F>
  void for_each_level(double coverage_pct, F&& f) const {
    if (levels_ == 0 || !(coverage_pct > 0)) return;
    const double c = coverage_pct / 100;
    if (shape_ == GridShape::Power) {
      for (double factor : factors_) f(c * factor);
      return;
    }
    double sum = 0;
    if (even_) {
      const double gap = c / levels_;
      for (std::uint32_t j = 0; j < levels_; ++j) f(sum += gap);
      return;
    }
    const double k = c * coef_less_one_ / last_power_less_one_;
    for (double factor : factors_) f(sum += k * factor);
  }

  // The smallest distance between neighbouring levels, the first level
  // measured from 0, as a fraction of the entry price; a NaN distance is
  // skipped, and a grid without levels (or without a finite distance) gives
  // +infinity.
  double smallest_step(double coverage_pct) const;

 private:
  GridShape shape_;
  std::uint32_t levels_ = 0;  // orders - 1, or 0 when the grid has no levels
  bool even_ = false;         // offset shape with a coefficient of 1: even steps
  double coef_less_one_ = 0;
  double last_power_less_one_ = 0;
  std::vector<double> factors_;  // power: (i / n)^coef; offset: coef^i
};

// GridTerms(orders, shape, coef).smallest_step(coverage_pct).
double smallest_step(std::uint32_t orders, GridShape shape, double coverage_pct, double coef);

// Whether smallest_step(...) * 100 >= min_gap_pct, decided in constant time
// for nearly every coverage: the steps of both shapes grow or shrink steadily
// (for a positive offset coefficient), so the smallest is the first or the
// last, a fixed fraction of the coverage. Computed levels stray from that by
// rounding many orders of magnitude below the margin kept here; within the
// margin, and for grids without a steady trend, every level is computed as
// smallest_step does.
class StepCheck {
 public:
  StepCheck(std::uint32_t orders, GridShape shape, double coef);
  bool reaches(double coverage_pct, double min_gap_pct) const;
  // The answer of reaches when the ends of the grid decide it in constant
  // time; none when every level must be computed.
  std::optional<bool> decided_at_the_ends(double coverage_pct, double min_gap_pct) const;

 private:
  std::uint32_t orders_;
  GridShape shape_;
  double coef_;
  double end_fraction_ = 0;                 // the smallest step per unit of coverage
  bool steady_ = false;                     // whether end_fraction_ holds
  mutable std::optional<GridTerms> terms_;  // the coverages decided level by level
};

// StepCheck(orders, shape, coef).reaches(coverage_pct, min_gap_pct).
bool smallest_step_reaches(std::uint32_t orders, GridShape shape, double coverage_pct, double coef,
                           double min_gap_pct);

// Refuses an order count above max_grid_orders with a message the user can act
// on; callers that take `orders` from outside check it before computing.
json::Result<void> check_grid_orders(std::uint64_t orders);

}  // namespace talvor::engine
