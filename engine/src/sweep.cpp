#include "talvor/engine/sweep.hpp"

#include <cmath>
#include <vector>

#include "talvor/engine/dca_grid.hpp"
#include "talvor/engine/entry_walk.hpp"

namespace talvor::engine {

namespace {

// Without entry axes the entry is one rsi axis of the plain RSI ranges.
EntryAxes entry_of(const TalvorAxes& axes) {
  if (axes.entry) return *axes.entry;
  EntryAxes plain;
  (void)plain.push({RsiAxes{axes.rsi_period, axes.rsi_entry}, TfAxis{}});
  return plain;
}

// An orders value rounded half away from zero into 0 .. 2^32 - 1.
std::uint32_t whole_orders(double v) {
  const double r = std::round(v);
  if (!(r > 0)) return 0;
  if (r >= 4294967295.0) return 4294967295U;
  return static_cast<std::uint32_t>(r);
}

// The levels of the grids that the ends of the grid leave open, which the cull
// computes one by one; a grid decided at its ends costs nothing, however many
// orders it has.
std::uint64_t levels_left_open(const std::vector<std::uint32_t>& orders,
                               const std::vector<double>& coefs,
                               const std::vector<double>& coverages, GridShape shape,
                               double min_gap_pct) {
  std::uint64_t levels = 0;  // at most 2,000,000 grids x 9,999 levels: no overflow
  for (std::uint32_t o : orders) {
    for (double c : coefs) {
      const StepCheck check(o, shape, c);
      for (double coverage : coverages) {
        if (!check.decided_at_the_ends(coverage, min_gap_pct)) levels += o - 1;
      }
    }
  }
  return levels;
}

// Refuses a cull that would compute more than max_culled_levels levels one by
// one. Counting them takes a pass over every grid, so it is made only when all
// the grids together hold more levels than that.
json::Result<void> check_cull_work(const std::vector<std::uint32_t>& orders,
                                   const std::vector<double>& coefs,
                                   const std::vector<double>& coverages, GridShape shape,
                                   double min_gap_pct) {
  std::uint64_t all_levels = 0;
  for (std::uint32_t o : orders) {
    TALVOR_TRY(check_grid_orders(o));
    all_levels += o > 1 ? o - 1 : 0;  // at most 2,000,000 x 10,000: no overflow
  }
  all_levels = saturating_mul(all_levels, coverages.size() * coefs.size());
  if (all_levels <= max_culled_levels) return {};
  const std::uint64_t levels = levels_left_open(orders, coefs, coverages, shape, min_gap_pct);
  if (levels <= max_culled_levels) return {};
  return json::fail("отсев по минимальному шагу сетки слишком долгий: " + std::to_string(levels) +
                    " уровней сетки, не больше " + std::to_string(max_culled_levels) +
                    "; сузьте оси ордеров, покрытия или коэффициента");
}

}  // namespace

json::Result<SweepCombinations> count_grid(const TalvorAxes& axes, double min_gap_pct) {
  const std::uint64_t entry = entry_walk::count(entry_of(axes));
  const std::uint64_t others =
      saturating_mul(axes.exit_combinations(), axes.multiplier_pct.count());
  const ParamRange& coef = axes.grid_shape == GridShape::Power ? axes.power_coef : axes.log_coef;
  const std::uint64_t grids =
      saturating_mul(saturating_mul(axes.orders.count(), axes.coverage_pct.count()), coef.count());
  const std::uint64_t total = saturating_mul(saturating_mul(entry, others), grids);

  if (!(min_gap_pct > 0) || grids > max_culled_grids) return SweepCombinations{total, total, 0};
  if (grids == 0) return SweepCombinations{};

  std::vector<std::uint32_t> orders;
  for (double v : axes.orders.enumerate()) orders.push_back(whole_orders(v));
  const auto coverages = axes.coverage_pct.enumerate();
  const auto coefs = coef.enumerate();
  TALVOR_TRY(check_cull_work(orders, coefs, coverages, axes.grid_shape, min_gap_pct));

  // Every grid is tried once. The coverage innermost lets each order count and
  // coefficient prepare its check once.
  std::uint64_t passing = 0;
  for (std::uint32_t o : orders) {
    for (double c : coefs) {
      const StepCheck check(o, axes.grid_shape, c);
      for (double coverage : coverages) passing += check.reaches(coverage, min_gap_pct) ? 1 : 0;
    }
  }
  const std::uint64_t kept = saturating_mul(saturating_mul(entry, others), passing);
  return SweepCombinations{total, kept, total - kept};
}

}  // namespace talvor::engine
