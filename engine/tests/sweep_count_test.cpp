// Counting a sweep's combinations: the factors, the minimum-gap cull, its
// boundaries and saturation, the bounded cull, and the command's arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "talvor/engine/dca_grid.hpp"
#include "talvor/engine/sweep.hpp"

namespace json = talvor::json;
using namespace talvor::engine;

namespace {

// Totals and kept counts stop here instead of wrapping.
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// One value on every axis unless a case changes it.
TalvorAxes single() {
  // Fields left unset keep their defaults, and the tests lean on them: no entry axes, an exit by
  // take-profit, and a grid shape that uses log_coef. The combination count of this base is 1, so
  // a case's expected number comes from its own changes.
  TalvorAxes a;
  a.rsi_period = {14, 14, 1};
  a.rsi_entry = {30, 30, 1};
  a.tp_pct = {1, 1, 1};
  a.orders = {5, 5, 1};
  a.coverage_pct = {10, 10, 1};
  a.multiplier_pct = {10, 10, 1};
  a.log_coef = {1, 1, 1};
  return a;
}

// On a refusal the test is marked failed and a default result is returned, so the caller's
// comparison still runs without reading an absent value. Tests that expect a refusal call
// count_grid directly.
SweepCombinations count(const TalvorAxes& a, double min_gap_pct = 0) {
  const auto r = count_grid(a, min_gap_pct);
  EXPECT_TRUE(r.has_value()) << r.error().message;
  return r.value_or(SweepCombinations{});
}

// The take-profit range gives 3. Trailing mode ignores it and multiplies 2 activations by 4
// distances; linking the distance to the activation drops that factor and leaves 2.
TEST(ExitCombinations, PickTheRangesOfTheExitMode) {
  TalvorAxes a = single();
  a.tp_pct = {1, 3, 1};
  a.trail_activation_pct = {1, 2, 1};
  a.trail_distance_pct = {0.5, 2, 0.5};
  EXPECT_EQ(a.exit_combinations(), 3u);
  a.exit_mode = ExitMode::Trailing;
  EXPECT_EQ(a.exit_combinations(), 2u * 4);
  a.trail_linked = true;
  EXPECT_EQ(a.exit_combinations(), 2u);
}

// Axes and a minimum gap in percent, with the expected total, kept and dropped counts in that
// order.
struct Case {
  const char* name;
  TalvorAxes axes;
  double min_gap_pct;
  SweepCombinations expected;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class CountGrid : public testing::TestWithParam<Case> {};

TEST_P(CountGrid, Counts) {
  EXPECT_EQ(count(GetParam().axes, GetParam().min_gap_pct), GetParam().expected);
}

// Changes a fresh copy of the base axes, so cases cannot affect one another.
template <class F>
TalvorAxes with(F change) {
  TalvorAxes a = single();
  change(a);
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountGrid,
    testing::Values(Case{"one_of_each", single(), 0, {1, 1, 0}},
                    Case{"plain_rsi_entry",
                         with([](auto& a) {
                           a.rsi_entry = {20, 30, 5};
                         }),
                         0,
                         {3, 3, 0}},
                    Case{"entry_axes_replace_the_plain_rsi",
                         with([](auto& a) {
                           // The plain range would give 3, but entry axes take its place when
                           // present, and SMA periods 10 to 50 by 10 give 5.
                           a.rsi_entry = {20, 30, 5};
                           a.entry = EntryAxes{};
                           (void)a.entry->push({SmaAxes{{10, 50, 10}}, TfAxis{}});
                         }),
                         0,
                         {5, 5, 0}},
                    Case{"empty_entry_axes_count_one",
                         with([](auto& a) {
                           a.rsi_entry = {20, 30, 5};
                           // Present but empty entry axes still replace the plain range and act as
                           // a factor of one, not zero.
                           a.entry = EntryAxes{};
                         }),
                         0,
                         {1, 1, 0}},
                    Case{"factors_multiply",
                         with([](auto& a) {
                           a.tp_pct = {1, 2, 0.5};          // 3
                           a.multiplier_pct = {0, 30, 10};  // 4
                           a.orders = {5, 6, 1};            // 2
                           a.coverage_pct = {10, 30, 10};   // 3
                           a.log_coef = {1, 1.4, 0.1};      // 5
                         }),
                         0,
                         {3 * 4 * 2 * 3 * 5, 3 * 4 * 2 * 3 * 5, 0}},
                    Case{"power_shape_uses_power_coef",
                         with([](auto& a) {
                           // Five log coefficients are set as a decoy: with the power shape the 3
                           // power coefficients are counted instead.
                           a.log_coef = {1, 1.4, 0.1};
                           a.grid_shape = GridShape::Power;
                           a.power_coef = {1, 2, 0.5};
                         }),
                         0,
                         {3, 3, 0}},
                    Case{"trailing_linked_ignores_distance",
                         with([](auto& a) {
                           a.exit_mode = ExitMode::Trailing;
                           a.trail_linked = true;
                           a.trail_activation_pct = {1, 2, 1};
                           a.trail_distance_pct = {1, 5, 1};
                         }),
                         0,
                         {2, 2, 0}},
                    Case{"empty_range_counts_zero",
                         with([](auto& a) {
                           // A step of zero makes a range empty, and one empty factor brings the
                           // whole product to zero.
                           a.multiplier_pct = {1, 1, 0};
                         }),
                         1,
                         {0, 0, 0}},
                    Case{"empty_grid_skips_the_cull",
                         with([](auto& a) {
                           a.orders = {5, 4, 1};
                         }),
                         1,
                         {0, 0, 0}},
                    Case{"saturates",
                         with([](auto& a) {
                           // Two ranges of 1e18 + 1 values multiply to about 1e36, far beyond 64
                           // bits.
                           a.tp_pct = {0, 1e18, 1};
                           a.multiplier_pct = {0, 1e18, 1};
                         }),
                         0,
                         {saturated, saturated, 0}},
                    Case{"negative_or_nan_gap_keeps_all",
                         with([](auto& a) {
                           // A NaN gap turns the cull off, so the 49 order counts from 2 to 50 are
                           // kept.
                           a.orders = {2, 50, 1};
                         }),
                         std::numeric_limits<double>::quiet_NaN(),
                         {49, 49, 0}},
                    // Orders 2..11 at 10 % coverage with even steps: the smallest step is
                    // 10 / (orders - 1) percent, so a 1.9 % minimum keeps orders 2 to 6.
                    Case{"cull_by_smallest_step",
                         with([](auto& a) {
                           // Six orders give 10 / 5 = 2 %, which passes; seven give 10 / 6, about
                           // 1.67 %, which does not.
                           a.orders = {2, 11, 1};
                         }),
                         1.9,
                         {10, 5, 5}},
                    Case{"cull_multiplies_by_the_other_factors",
                         with([](auto& a) {
                           // The cull looks at the grid alone, so its 5 kept and 5 dropped grids
                           // are each multiplied by 3 exits and 2 entries.
                           a.orders = {2, 11, 1};
                           a.tp_pct = {1, 3, 1};
                           a.rsi_entry = {20, 30, 10};
                         }),
                         1.9,
                         {60, 30, 30}},
                    Case{"grids_without_levels_pass",
                         with([](auto& a) {
                           // With 0 or 1 orders there is no level below the first order, hence no
                           // step that could fall short of even a 50 % gap.
                           a.orders = {0, 1, 1};
                           a.grid_shape = GridShape::Power;
                           a.power_coef = {0, 0, 1};
                         }),
                         50,
                         {2, 2, 0}},
                    Case{"power_coef_zero_has_no_levels",
                         with([](auto& a) {
                           // A power coefficient of 0 leaves the grid without levels and it
                           // passes, while at 1 the steps inside 10 % coverage cannot reach 50 %.
                           a.orders = {10, 10, 1};
                           a.grid_shape = GridShape::Power;
                           a.power_coef = {0, 1, 1};
                         }),
                         50,
                         {2, 1, 1}},
                    Case{"cull_saturates_like_the_total",
                         with([](auto& a) {
                           a.tp_pct = {0, 1e18, 1};
                           a.multiplier_pct = {0, 1e18, 1};
                           // Two orders step 10 % and pass, three step 5 % and fail. Total and
                           // kept both reach the cap, so dropped reads 0, the difference between
                           // them.
                           a.orders = {2, 3, 1};
                         }),
                         6,
                         {saturated, saturated, 0}}),
    [](const auto& c) { return std::string(c.param.name); });

// The comparison with the minimum is inclusive. smallest_step returns a fraction, so it is scaled
// to percent, and the next double above that value is already enough to drop the grid.
TEST(CountGrid, AStepExactlyAtTheMinimumPasses) {
  TalvorAxes a = single();
  a.orders = {3, 3, 1};
  const double step = smallest_step(3, GridShape::Offset, 10, 1) * 100;
  EXPECT_EQ(count(a, step), (SweepCombinations{1, 1, 0}));
  EXPECT_EQ(count(a, std::nextafter(step, 100.0)), (SweepCombinations{1, 0, 1}));
}

TEST(CountGrid, CullRunsUpToTwoMillionGrids) {
  // One order count with one level, as deep as the coverage: a grid passes when
  // its coverage reaches the minimum gap.
  TalvorAxes a = single();
  a.orders = {2, 2, 1};
  a.coverage_pct = {1, 2000, 1};
  a.log_coef = {1, 1000, 1};
  // 2,000 coverages by 1,000 coefficients make exactly two million grids, and coverages 1,001 to
  // 2,000 pass. The half in 1000.5 keeps every coverage clear of the boundary.
  EXPECT_EQ(count(a, 1000.5), (SweepCombinations{2'000'000, 1'000'000, 1'000'000}));
  a.log_coef = {1, 1, 1};
  // One grid more and the cull is skipped: everything is reported as kept, although coverages up
  // to 1,000 fall short of the gap.
  a.coverage_pct = {1, 2'000'001, 1};
  EXPECT_EQ(count(a, 1000.5), (SweepCombinations{2'000'001, 2'000'001, 0}));
}

// The cap of 10,000 orders belongs to the cull. Without a minimum gap the levels are not needed,
// so even four billion orders count as one combination.
TEST(CountGrid, OrderCountsBeyondTheGridCapAreRefusedOnlyWhenCulled) {
  TalvorAxes a = single();
  a.orders = {4e9, 4e9, 1};
  EXPECT_EQ(count(a, 0), (SweepCombinations{1, 1, 0}));
  const auto refused = count_grid(a, 0.1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "слишком много ордеров в сетке: 4000000000, не больше 10000");

  // The upper end alone exceeds the cap, and that refuses the whole range.
  a.orders = {9'990, 10'001, 1};
  EXPECT_FALSE(count_grid(a, 0.1).has_value());
  // The cap itself is allowed: at 10,000 orders the step is 10 / 9,999, about 0.001 %, still above
  // the minimum.
  a.orders = {9'990, 10'000, 1};
  EXPECT_EQ(count(a, 0.0001), (SweepCombinations{11, 11, 0}));
}

// Only grids whose smallest step their ends leave open are computed level by
// level, so only they count towards the work limit.
TEST(CountGrid, CullBeyondTheWorkLimitIsRefused) {
  TalvorAxes a = single();
  a.orders = {10'000, 10'000, 1};  // 9,999 levels per grid
  a.coverage_pct = {1, 200, 1};
  a.log_coef = {1, 101, 1};  // 20,200 grids, each decided at its ends
  // Even the widest coverage gives steps of about 200 / 9,999 = 0.02 %, below 0.1 %, so every grid
  // is dropped.
  EXPECT_EQ(count(a, 0.1), (SweepCombinations{20'200, 0, 20'200}));
  // The same number of grids, but each now costs its 9,999 levels: 20,200 × 9,999 = 201,979,800,
  // just over the limit of 200,000,000.
  a.log_coef = {-100, 0, 1};  // no steady trend: 20,200 grids, 201,979,800 levels
  const auto refused = count_grid(a, 0.1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message,
            "отсев по минимальному шагу сетки слишком долгий: 201979800 уровней сетки, не больше "
            "200000000; сузьте оси ордеров, покрытия или коэффициента");
  EXPECT_EQ(count(a, 0), (SweepCombinations{20'200, 20'200, 0})) << "no cull, no limit";
}

// Fixes the key names and their order, and shows that the braces used throughout these tests mean
// total, kept, dropped.
TEST(CountGrid, ResultIsWrittenWithItsThreeKeys) {
  EXPECT_EQ(json::to_text(SweepCombinations{3, 2, 1}), R"({"total":3,"kept":2,"dropped":1})");
}

}  // namespace
