#include "talvor/engine/dca_grid.hpp"

#include <cmath>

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

namespace {

void offset_levels(std::vector<double>& levels, std::uint32_t n, double c, double coef) {
  double sum = 0;
  if (std::abs(coef - 1) < 1e-12) {
    const double gap = c / n;
    for (std::uint32_t j = 0; j < n; ++j) levels.push_back(sum += gap);
    return;
  }
  const double k = c * (coef - 1) / (integer_power(coef, n) - 1);
  for (std::uint32_t i = 0; i < n; ++i) levels.push_back(sum += k * integer_power(coef, i));
}

void power_levels(std::vector<double>& levels, std::uint32_t n, double c, double coef) {
  if (!std::isfinite(coef) || !(coef > 0)) return;
  const double count = n;
  for (std::uint32_t i = 1; i <= n; ++i) levels.push_back(c * std::pow(i / count, coef));
}

}  // namespace

std::vector<double> grid_levels_shaped(std::uint32_t orders, GridShape shape, double coverage_pct,
                                       double coef) {
  std::vector<double> levels;
  if (orders < 2 || !(coverage_pct > 0) || orders > max_grid_orders) return levels;
  const std::uint32_t n = orders - 1;
  const double c = coverage_pct / 100;
  levels.reserve(n);
  if (shape == GridShape::Offset) {
    offset_levels(levels, n, c, coef);
  } else {
    power_levels(levels, n, c, coef);
  }
  return levels;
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
