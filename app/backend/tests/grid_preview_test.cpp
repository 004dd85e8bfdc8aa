// The DCA grid preview: costs, level prices and quantities against the lot
// rules, and the sums of what the grid really uses.
#include <gtest/gtest.h>

#include <cmath>

#include "talvor/backend/commands/grid_preview.hpp"
#include "talvor/engine/dca_grid.hpp"

using namespace talvor::backend::commands;
using talvor::engine::GridShape;

namespace {

GridPreviewInput spot_grid() {
  GridPreviewInput in;
  in.margin = 100;
  in.leverage = 10;
  in.orders = 3;
  in.coverage_pct = 10;
  in.multiplier_pct = 100;  // each level costs twice the one before
  in.log_coef = 1;          // evenly spaced levels
  in.spot = true;
  return in;
}

PreviewLotRules rules_at(double price) {
  return PreviewLotRules{price, 0.01, 0.5, 0.1, 5.0};
}

TEST(GridPreview, WorkedExampleWithRules) {
  GridPreviewInput in = spot_grid();
  in.rules = rules_at(100);
  const GridPreview p = compute_grid_preview(in).value();
  EXPECT_NEAR(p.base_cost, 100.0 / 7, 1e-12);
  EXPECT_NEAR(*p.base_qty, 1.42, 1e-12);  // 10 × 14.2857 / 100, floored to 0.01
  EXPECT_TRUE(p.base_placeable);
  ASSERT_EQ(p.levels.size(), 2u);
  EXPECT_NEAR(p.levels[0].drawdown_pct, 5, 1e-12);
  EXPECT_NEAR(p.levels[0].cost, 200.0 / 7, 1e-12);
  EXPECT_EQ(*p.levels[0].price, 95);
  EXPECT_NEAR(*p.levels[0].qty, 3.0, 1e-12);
  EXPECT_NEAR(p.levels[1].cost, 400.0 / 7, 1e-12);
  EXPECT_EQ(*p.levels[1].price, 90);
  EXPECT_NEAR(*p.levels[1].qty, 6.34, 1e-12);
  EXPECT_TRUE(p.levels[1].placeable);
  EXPECT_NEAR(p.total, 100, 1e-9);
  EXPECT_EQ(p.reserve, 0);
  EXPECT_NEAR(p.effective, 100, 1e-9);
}

TEST(GridPreview, WithoutRulesEverythingIsPlaceableAndUnpriced) {
  const GridPreview p = compute_grid_preview(spot_grid()).value();
  EXPECT_FALSE(p.base_qty);
  EXPECT_TRUE(p.base_placeable);
  for (const GridLevel& level : p.levels) {
    EXPECT_FALSE(level.price);
    EXPECT_FALSE(level.qty);
    EXPECT_TRUE(level.placeable);
  }
  EXPECT_EQ(p.effective, p.total);
}

TEST(GridPreview, LeveragedGridHoldsBackTheFees) {
  GridPreviewInput in = spot_grid();
  in.spot = false;
  const GridPreview p = compute_grid_preview(in).value();
  EXPECT_NEAR(p.total, 100 / 1.01045, 1e-9);
  EXPECT_NEAR(p.reserve, 100 - 100 / 1.01045, 1e-9);
}

TEST(GridPreview, LeverageBelowOneCountsAsOne) {
  GridPreviewInput one = spot_grid();
  one.spot = false;
  one.leverage = 1;
  one.rules = rules_at(100);
  const std::string expected = talvor::json::to_text(compute_grid_preview(one).value());
  for (double leverage : {0.5, 0.0, -3.0}) {
    GridPreviewInput in = one;
    in.leverage = leverage;
    EXPECT_EQ(talvor::json::to_text(compute_grid_preview(in).value()), expected) << leverage;
  }
}

struct NoLevelsCase {
  const char* name;
  std::uint32_t orders;
  double coverage_pct;
  GridShape shape;
  friend void PrintTo(const NoLevelsCase& c, std::ostream* os) { *os << c.name; }
};

class NoLevels : public testing::TestWithParam<NoLevelsCase> {};

TEST_P(NoLevels, TotalIsTheFirstOrder) {
  GridPreviewInput in = spot_grid();
  in.orders = GetParam().orders;
  in.coverage_pct = GetParam().coverage_pct;
  in.grid_shape = GetParam().shape;  // the power shape without powerCoef has coefficient 0
  const GridPreview p = compute_grid_preview(in).value();
  EXPECT_TRUE(p.levels.empty());
  EXPECT_EQ(p.total, p.base_cost);
  EXPECT_EQ(p.effective, p.base_cost);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoLevels,
    testing::Values(NoLevelsCase{"one_order", 1, 10, GridShape::Offset},
                    NoLevelsCase{"no_orders", 0, 10, GridShape::Offset},
                    NoLevelsCase{"zero_coverage", 5, 0, GridShape::Offset},
                    NoLevelsCase{"negative_coverage", 5, -2, GridShape::Offset},
                    NoLevelsCase{"power_without_coef", 5, 10, GridShape::Power}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(GridPreview, OneOrderThatIsNotPlaceableLeavesNothingEffective) {
  GridPreviewInput in = spot_grid();
  in.orders = 1;
  in.rules = PreviewLotRules{100, 0.01, 0.5, 1000, std::nullopt};  // minimum far above
  const GridPreview p = compute_grid_preview(in).value();
  EXPECT_FALSE(p.base_placeable);
  EXPECT_EQ(p.effective, 0);
  EXPECT_EQ(p.total, p.base_cost);
}

TEST(GridPreview, QuantityJustUnderAStepKeepsTheStep) {
  // 0.0029999999999 of a 0.001 step is 0.003, not 0.002.
  GridPreviewInput in = spot_grid();
  in.orders = 1;
  in.leverage = 1;
  in.margin = 0.29999999999;
  in.rules = PreviewLotRules{100, 0.001, 0.5, 0.001, std::nullopt};
  EXPECT_NEAR(*compute_grid_preview(in).value().base_qty, 0.003, 1e-15);
}

TEST(GridPreview, HalfwayLevelPriceGoesAwayFromZero) {
  GridPreviewInput in = spot_grid();
  in.orders = 2;
  in.coverage_pct = 10;
  in.rules = PreviewLotRules{105, 0.01, 1, 0.01, std::nullopt};  // 0.9 × 105 = 94.5
  EXPECT_EQ(*compute_grid_preview(in).value().levels[0].price, 95);
}

TEST(GridPreview, NoMinimumNotionalLeavesOnlyTheQuantityTests) {
  GridPreviewInput in = spot_grid();
  in.rules = PreviewLotRules{100, 0.01, 0.5, 0.1, std::nullopt};
  const GridPreview with_none = compute_grid_preview(in).value();
  in.rules->min_notional = 1e9;
  const GridPreview with_huge = compute_grid_preview(in).value();
  EXPECT_TRUE(with_none.base_placeable);
  EXPECT_FALSE(with_huge.base_placeable);
  EXPECT_EQ(with_huge.effective, 0);
}

TEST(GridPreview, ZeroPriceMakesNothingPlaceable) {
  GridPreviewInput in = spot_grid();
  in.rules = PreviewLotRules{0, 0.01, 0.5, 0.1, std::nullopt};
  const GridPreview p = compute_grid_preview(in).value();
  EXPECT_EQ(*p.base_qty, 0);
  EXPECT_FALSE(p.base_placeable);
  for (const GridLevel& level : p.levels) {
    EXPECT_EQ(*level.price, 0);
    EXPECT_EQ(*level.qty, 0);
    EXPECT_FALSE(level.placeable);
  }
  EXPECT_EQ(p.effective, 0);
}

TEST(GridPreview, InfiniteQuantityIsNeverPlaceable) {
  // A coverage of 100 % puts the deepest level at price 0; without a quantity
  // step its quantity stays unrounded, cost / 0, which no exchange accepts.
  GridPreviewInput in = spot_grid();
  in.orders = 2;
  in.coverage_pct = 100;
  in.rules = PreviewLotRules{100, 0, 0, 0.1, std::nullopt};
  const GridPreview p = compute_grid_preview(in).value();
  ASSERT_EQ(p.levels.size(), 1u);
  EXPECT_TRUE(std::isinf(*p.levels[0].qty));
  EXPECT_FALSE(p.levels[0].placeable);
  EXPECT_EQ(p.effective, p.base_cost);
  EXPECT_NE(talvor::json::to_text(p).find(R"("qty":null,"placeable":false)"), std::string::npos);
}

TEST(GridPreview, NegativeMarginCostsNothingBeyondTheFirstOrder) {
  GridPreviewInput in = spot_grid();
  in.margin = -100;
  const GridPreview p = compute_grid_preview(in).value();
  EXPECT_LT(p.base_cost, 0);
  for (const GridLevel& level : p.levels) EXPECT_EQ(level.cost, 0);
  EXPECT_EQ(p.total, p.base_cost);
  EXPECT_EQ(p.reserve, 0);
}

TEST(GridPreview, MoreOrdersThanTheCapIsAnErrorNotAnEmptyGrid) {
  GridPreviewInput in = spot_grid();
  in.orders = talvor::engine::max_grid_orders + 1;
  const auto p = compute_grid_preview(in);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().message, "слишком много ордеров в сетке: 10001, не больше 10000");
}

}  // namespace
