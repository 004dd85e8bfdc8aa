// The sweep-combination count follows every keystroke of the sweep form, so it
// must stay well under a frame. Measured here on the form's defaults, on the
// largest axes the form accepts, on a saturating count, and on a cull at the
// work limit (the slowest count that is not refused).
#include <benchmark/benchmark.h>

#include "talvor/engine/sweep.hpp"

namespace {

using namespace talvor::engine;

FilterAxes card(CondAxes cond, std::uint16_t tfs = 1) {
  return {std::move(cond), TfAxis{tfs}};
}

// The sweep form as it opens: one SMA card, the power shape, a 0.001 % gap.
TalvorAxes default_form() {
  TalvorAxes a;
  a.rsi_period = {14, 14, 1};
  a.rsi_entry = {20, 40, 1};
  a.tp_pct = {0.5, 3, 0.1};
  a.orders = {8, 14, 1};
  a.coverage_pct = {25, 35, 5};
  a.multiplier_pct = {15, 60, 5};
  a.log_coef = {1, 2, 0.1};
  a.grid_shape = GridShape::Power;
  a.power_coef = {1, 2.5, 0.1};
  a.exit_base = ExitBase::Breakeven;
  a.entry = EntryAxes{};
  (void)a.entry->push(card(SmaAxes{{10, 100, 10}}));
  return a;
}

// The most the form lets a user ask for: six filter cards (its limit), four of
// one kind overlapping on their periods and timeframes so the walk has a group
// of distinct axes to count, every order count the form allows (1 to 100), and
// fine coverage and power axes.
TalvorAxes largest_form() {
  TalvorAxes a = default_form();
  a.orders = {1, 100, 1};
  a.coverage_pct = {5, 95, 5};
  a.power_coef = {0.1, 2.9, 0.1};
  a.entry = EntryAxes{};
  const std::uint16_t tfs = 1 | 16 | 64 | 256;  // the coin's, "15", "60", "240"
  (void)a.entry->push(card(RsiAxes{{7, 28, 1}, {10, 50, 1}}, tfs));
  (void)a.entry->push(card(RsiAxes{{14, 35, 1}, {15, 45, 1}}, tfs));
  (void)a.entry->push(card(RsiAxes{{10, 30, 2}, {20, 40, 0.5}}, 1 | 16));
  (void)a.entry->push(card(RsiAxes{{14, 14, 1}, {20, 40, 1}}, 1));
  (void)a.entry->push(card(StochAxes{{14, 14, 1}, {3, 3, 1}, {10, 30, 5}}, tfs));
  (void)a.entry->push(card(DumpAxes{{1, 15, 1}}, 1023));
  return a;
}

// Counts far beyond 2^64 - 1, with the cull skipped for a grid space too large.
TalvorAxes saturating() {
  TalvorAxes a = largest_form();
  a.tp_pct = {0, 1e15, 1};
  a.multiplier_pct = {0, 1e15, 1};
  a.coverage_pct = {0.01, 99, 0.01};
  return a;
}

// The slowest cull that is not refused: 20,000 grids of 10,000 orders, just
// inside the work limit, whose negative offset coefficients give steps without
// a steady trend, so every level of every grid is computed.
TalvorAxes cull_at_the_limit() {
  TalvorAxes a = default_form();
  a.grid_shape = GridShape::Offset;
  a.orders = {10'000, 10'000, 1};
  a.coverage_pct = {1, 200, 1};
  a.log_coef = {-100, -1, 1};
  return a;
}

// As many levels as the limit above and more, but every grid is decided at its
// ends (offset coefficients of 1 and above): the cull computes no level.
TalvorAxes many_orders_decided_at_the_ends() {
  TalvorAxes a = cull_at_the_limit();
  a.log_coef = {1, 101, 1};
  return a;
}

// The heaviest entry count the axes allow: eight distinct overlapping rsi axes
// (eight slots, the capacity) on every timeframe with 10,000 values per range,
// the most the walk takes before it counts by the plain product.
TalvorAxes heaviest_entry_walk() {
  TalvorAxes a = default_form();
  a.entry = EntryAxes{};
  for (int i = 0; i < 8; ++i) {
    const double shift = i * 10;
    (void)a.entry->push(
        card(RsiAxes{{1 + shift, 10'000 + shift, 1}, {1 + shift, 10'000 + shift, 1}}, 1023));
  }
  return a;
}

void run(benchmark::State& state, const TalvorAxes& axes, double min_gap_pct) {
  for (auto _ : state) {
    auto r = count_grid(axes, min_gap_pct);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_CountGrid_DefaultForm(benchmark::State& s) {
  run(s, default_form(), 0.001);
}
void BM_CountGrid_LargestForm(benchmark::State& s) {
  run(s, largest_form(), 0.001);
}
void BM_CountGrid_LargestFormNoCull(benchmark::State& s) {
  run(s, largest_form(), 0);
}
void BM_CountGrid_Saturating(benchmark::State& s) {
  run(s, saturating(), 0.001);
}
void BM_CountGrid_CullAtTheWorkLimit(benchmark::State& s) {
  run(s, cull_at_the_limit(), 0.001);
}
void BM_CountGrid_ManyOrdersDecidedAtTheEnds(benchmark::State& s) {
  run(s, many_orders_decided_at_the_ends(), 0.1);
}

void BM_CountGrid_HeaviestEntryWalk(benchmark::State& s) {
  run(s, heaviest_entry_walk(), 0);
}

BENCHMARK(BM_CountGrid_DefaultForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountGrid_LargestForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountGrid_LargestFormNoCull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountGrid_Saturating)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountGrid_CullAtTheWorkLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountGrid_ManyOrdersDecidedAtTheEnds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountGrid_HeaviestEntryWalk)->Unit(benchmark::kMillisecond);

}  // namespace
