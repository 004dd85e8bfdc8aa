#pragma once
// The two computations the desktop does on a DCA grid by itself: the depths of
// the orders after the first, and the cost of the first order within a budget.

#include <cmath>
#include <cstdint>
#include <vector>

#include "talvor/engine/sim.hpp"

namespace talvor::engine {

// The largest number of orders a grid may have here. Exchanges cap a grid far
// lower; the cap keeps a mistaken or hostile value from allocating gigabytes.
inline constexpr std::uint32_t max_grid_orders = 10'000;

// Depths as fractions of the entry price (0.025 is 2.5 % below it), nearest
// first, one per order after the first. Empty when orders < 2, when the
// coverage is not positive, or when orders exceeds max_grid_orders.
std::vector<double> grid_levels_shaped(std::uint32_t orders, GridShape shape, double coverage_pct,
                                       double coef);

// The first order's cost when each further order costs the previous one times
// (1 + multiplier_pct / 100) and all of them together cost `budget`.
double base_cost(std::uint32_t orders, double budget, double multiplier_pct);

// coef^n by square-and-multiply, as both computations define their powers.
double integer_power(double coef, std::uint64_t n);

// Calls f(level) for each level of the grid, nearest first, computed exactly as
// grid_levels_shaped computes them but one at a time: nothing is stored and the
// order count is not capped, so the caller bounds the work.
template <class F>
void for_each_level(std::uint32_t orders, GridShape shape, double coverage_pct, double coef,
                    F&& f) {
  if (orders < 2 || !(coverage_pct > 0)) return;
  const std::uint32_t n = orders - 1;
  const double c = coverage_pct / 100;
  if (shape == GridShape::Power) {
    if (!std::isfinite(coef) || !(coef > 0)) return;
    const double count = n;
    for (std::uint32_t i = 1; i <= n; ++i) f(c * std::pow(i / count, coef));
    return;
  }
  double sum = 0;
  if (std::abs(coef - 1) < 1e-12) {
    const double gap = c / n;
    for (std::uint32_t j = 0; j < n; ++j) f(sum += gap);
    return;
  }
  const double k = c * (coef - 1) / (integer_power(coef, n) - 1);
  for (std::uint32_t i = 0; i < n; ++i) f(sum += k * integer_power(coef, i));
}

// The smallest distance between neighbouring levels, the first level measured
// from 0, as a fraction of the entry price; a NaN distance is skipped, and a
// grid without levels (or with no finite distance) gives +infinity.
double smallest_step(std::uint32_t orders, GridShape shape, double coverage_pct, double coef);

}  // namespace talvor::engine

namespace talvor::engine {

// Refuses an order count above max_grid_orders with a message the user can act
// on; callers that take `orders` from outside check it before computing.
json::Result<void> check_grid_orders(std::uint64_t orders);

}  // namespace talvor::engine
