#include "talvor/engine/dca_grid.hpp"

#include <cmath>
#include <limits>

namespace talvor::engine {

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

std::vector<double> grid_levels_shaped(std::uint32_t orders, GridShape shape, double coverage_pct,
                                       double coef) {
  std::vector<double> levels;
  if (orders < 2 || !(coverage_pct > 0) || orders > max_grid_orders) return levels;
  levels.reserve(orders - 1);
  for_each_level(orders, shape, coverage_pct, coef, [&](double level) { levels.push_back(level); });
  return levels;
}

double smallest_step(std::uint32_t orders, GridShape shape, double coverage_pct, double coef) {
  double smallest = std::numeric_limits<double>::infinity();
  double previous = 0;
  for_each_level(orders, shape, coverage_pct, coef, [&](double level) {
    const double step = level - previous;
    if (step < smallest) smallest = step;  // false for NaN, which is skipped
    previous = level;
  });
  return std::isfinite(smallest) ? smallest : std::numeric_limits<double>::infinity();
}

double base_cost(std::uint32_t orders, double budget, double multiplier_pct) {
  const double r = multiplier_pct / 100 + 1;
  const double m = r - 1;
  const std::uint32_t count = orders < 1 ? 1 : orders;
  double sum = std::abs(m) < 1e-12 ? static_cast<double>(count) : (integer_power(r, count) - 1) / m;
  if (std::isnan(sum) || sum < 1) sum = 1;
  return budget / sum;
}

}  // namespace talvor::engine

namespace talvor::engine {

json::Result<void> check_grid_orders(std::uint64_t orders) {
  if (orders <= max_grid_orders) return {};
  return json::fail("слишком много ордеров в сетке: " + std::to_string(orders) + ", не больше " +
                    std::to_string(max_grid_orders));
}

}  // namespace talvor::engine
