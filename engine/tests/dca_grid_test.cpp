// DCA grid levels and the first order's cost.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "talvor/engine/dca_grid.hpp"

using namespace talvor::engine;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One grid and the levels expected from it. Levels are fractions while coverage is in percent, so
// coverage 10 puts the last level at 0.1.
struct LevelsCase {
  const char* name;
  std::uint32_t orders;
  GridShape shape;
  double coverage_pct;
  double coef;
  std::vector<double> levels;
  friend void PrintTo(const LevelsCase& c, std::ostream* os) { *os << c.name; }
};

class Levels : public testing::TestWithParam<LevelsCase> {};

TEST_P(Levels, MatchExpected) {
  const auto& c = GetParam();
  const auto read = grid_levels_shaped(c.orders, c.shape, c.coverage_pct, c.coef);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const auto& levels = *read;
  // Stops here on a size mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(levels.size(), c.levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.levels[i], 1e-12) << i;
}

// N orders give N - 1 levels, as the first order has none. In offset_doubling the gaps grow 1 : 2
// : 4, so 7% splits into 1%, 2% and 4% and the levels add up to 0.01, 0.03, 0.07. In power_square
// the first of two levels is (1/2)^2 x 0.1 = 0.025. offset_near_one must match the even grid
// although its coefficient is not exactly 1. A zero, negative or non-finite power coefficient
// gives no levels, and the last row shows that the cap itself is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Levels,
    testing::Values(
        LevelsCase{"no_orders", 0, GridShape::Offset, 10, 1, {}},
        LevelsCase{"one_order", 1, GridShape::Offset, 10, 1, {}},
        LevelsCase{"zero_coverage", 5, GridShape::Offset, 0, 1, {}},
        LevelsCase{"negative_coverage", 5, GridShape::Power, -1, 2, {}},
        LevelsCase{"nan_coverage", 5, GridShape::Offset, nan, 1, {}},
        LevelsCase{"offset_even", 5, GridShape::Offset, 10, 1, {0.025, 0.05, 0.075, 0.1}},
        LevelsCase{
            "offset_near_one", 5, GridShape::Offset, 10, 1 + 1e-13, {0.025, 0.05, 0.075, 0.1}},
        LevelsCase{"offset_doubling", 4, GridShape::Offset, 7, 2, {0.01, 0.03, 0.07}},
        LevelsCase{"power_square", 3, GridShape::Power, 10, 2, {0.025, 0.1}},
        LevelsCase{"power_zero", 3, GridShape::Power, 10, 0, {}},
        LevelsCase{"power_negative", 3, GridShape::Power, 10, -1, {}},
        LevelsCase{"power_nan", 3, GridShape::Power, 10, nan, {}},
        LevelsCase{"power_infinite", 3, GridShape::Power, 10, inf, {}},
        LevelsCase{"at_cap_no_coverage", max_grid_orders, GridShape::Offset, 0, 1, {}}),
    [](const auto& c) { return std::string(c.param.name); });

// Above the cap the grid is an error, whatever else would make it empty: a
// caller must never show such a grid as one without levels.
TEST(Levels, MoreOrdersThanTheCapIsAnError) {
  struct Case {
    std::uint32_t orders;
    GridShape shape;
    double coverage_pct;
    const char* message;
  };
  // The third case has zero coverage, which at the cap gives an empty grid; one order more and the
  // error must win. The messages also pin the count and the limit that are reported.
  for (const Case& c : {
           Case{max_grid_orders + 1, GridShape::Offset, 10,
                "слишком много ордеров в сетке: 10001, не больше 10000"},
           Case{4'000'000'000u, GridShape::Power, 10,
                "слишком много ордеров в сетке: 4000000000, не больше 10000"},
           Case{max_grid_orders + 1, GridShape::Offset, 0,
                "слишком много ордеров в сетке: 10001, не больше 10000"},
       }) {
    const auto levels = grid_levels_shaped(c.orders, c.shape, c.coverage_pct, 1);
    ASSERT_FALSE(levels.has_value()) << c.orders;
    EXPECT_EQ(levels.error().message, c.message);
  }
}

// At the cap the last gap is 1.05^9998 times the first, a factor near 1e212 that a double still
// holds, so the levels must still end at 30%.
TEST(Levels, OffsetLastLevelIsTheCoverage) {
  const auto levels = grid_levels_shaped(max_grid_orders, GridShape::Offset, 30, 1.05).value();
  ASSERT_EQ(levels.size(), max_grid_orders - 1);
  EXPECT_NEAR(levels.back(), 0.3, 1e-9);
}

// Unlike the power shape, where a NaN coefficient empties the grid, the offset shape keeps its
// level count and lets the NaN show in the levels.
TEST(Levels, OffsetNonFiniteCoefPassesThrough) {
  const auto levels = grid_levels_shaped(3, GridShape::Offset, 10, nan).value();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_TRUE(std::isnan(levels[0]));
}

// The check used on its own accepts exactly the cap and refuses with the same text as
// grid_levels_shaped.
TEST(Levels, OrderCountAboveTheCapIsRefusedClearly) {
  EXPECT_TRUE(check_grid_orders(max_grid_orders).has_value());
  const auto refused = check_grid_orders(4'000'000'000u);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "слишком много ордеров в сетке: 4000000000, не больше 10000");
}

struct CostCase {
  std::uint32_t orders;
  double budget;
  double multiplier_pct;
  double cost;
};

// Each order costs (1 + multiplier / 100) times the one before, and all of them sum to the budget.
// Three orders at 100% weigh 1 + 2 + 4 = 7, so 700 gives a first cost of 100; two at 10% weigh
// 2.1, so 210 gives 100 as well. With none or one order, a multiplier of -100 or a NaN one, the
// first order takes the whole budget.
TEST(BaseCost, Cases) {
  const CostCase cases[] = {
      {3, 700, 100, 100},  {0, 700, 100, 700}, {1, 700, 100, 700}, {4, 100, 0, 25},
      {5, 100, -100, 100}, {5, 100, nan, 100}, {2, 210, 10, 100},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(base_cost(c.orders, c.budget, c.multiplier_pct), c.cost, 1e-9)
        << c.orders << " " << c.budget << " " << c.multiplier_pct;
  }
  EXPECT_TRUE(std::isinf(base_cost(3, inf, 100)));
}

}  // namespace

namespace {

// The constant-time decision must agree with computing every level, also for
// thresholds a rounding step away from the grid's smallest step.
TEST(SmallestStep, ShortcutAgreesWithEveryLevelComputed) {
  // The fixed seed repeats the same draws on every run, so a failure can be reproduced.
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> unit(0, 1);
  const double special_coefs[] = {1, 1 + 1e-11, 1 - 1e-11, 1 + 2e-12, -0.5, 0, nan, inf, 1e300};
  int decided = 0;
  for (int round = 0; round < 2000; ++round) {
    const auto orders = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(0, 300)(rng));
    const GridShape shape = round % 2 == 0 ? GridShape::Offset : GridShape::Power;
    const double coverage = round % 50 == 0 ? -1 : 0.01 + unit(rng) * 99;
    // Every seventh round takes the next special coefficient in turn: round 14 gives index 2,
    // which is 1 - 1e-11. The other rounds draw from 0.05 up to 3.05.
    const double coef =
        round % 7 == 0 ? special_coefs[round / 7 % std::size(special_coefs)] : 0.05 + unit(rng) * 3;
    // smallest_step returns a fraction and the thresholds are in percent, hence the factor of 100.
    const double gap = smallest_step(orders, shape, coverage, coef) * 100;
    std::vector<double> thresholds = {0.001, 0.5, 5, 1e-300};
    // An infinite gap means there was no step to measure, so no thresholds can be built around it;
    // the four fixed ones still apply.
    if (std::isfinite(gap) && gap > 0) {
      thresholds.insert(thresholds.end(),
                        {gap, std::nextafter(gap, 0.0), std::nextafter(gap, inf), gap * (1 + 1e-10),
                         gap * (1 - 1e-10), gap * 1.01, gap * 0.99});
    }
    for (double m : thresholds) {
      // The comparison is inclusive: a threshold equal to the gap must pass, and the next double
      // above it must not.
      ASSERT_EQ(smallest_step_reaches(orders, shape, coverage, coef, m), gap >= m)
          << "orders " << orders << " shape " << int(shape) << " coverage " << coverage << " coef "
          << coef << " gap " << gap << " min " << m;
      ++decided;
    }
  }
  // The fixed thresholds alone give 2000 x 4 = 8000 checks, so passing 10,000 proves that at least
  // 286 rounds also added the seven close to the gap.
  EXPECT_GT(decided, 10'000);
}

// The distance from zero to the first level counts as a step, and in offset_doubling's grid it is
// the smallest one. The power grid with coefficient 0.5 has levels near 0.0707 and 0.1, so there
// the second step, about 0.0293, wins. Infinity comes back when no step can be measured: one
// order, an empty grid or only NaN levels.
TEST(SmallestStep, MeasuresFromZeroAndSkipsNan) {
  EXPECT_NEAR(smallest_step(5, GridShape::Offset, 10, 1), 0.025, 1e-15);
  EXPECT_NEAR(smallest_step(4, GridShape::Offset, 7, 2), 0.01, 1e-15);  // first level
  EXPECT_NEAR(smallest_step(3, GridShape::Power, 10, 0.5), 0.1 - std::sqrt(0.5) * 0.1, 1e-15);
  EXPECT_EQ(smallest_step(1, GridShape::Offset, 10, 1), inf);
  EXPECT_EQ(smallest_step(3, GridShape::Power, 10, 0), inf);
  EXPECT_EQ(smallest_step(3, GridShape::Offset, 10, nan), inf);
  // Not capped like grid_levels_shaped: the cull's caller bounds the work.
  EXPECT_NEAR(smallest_step(max_grid_orders + 5, GridShape::Offset, 10, 1),
              0.1 / (max_grid_orders + 4), 1e-15);
}

}  // namespace
