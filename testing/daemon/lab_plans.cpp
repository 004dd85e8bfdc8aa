/*
 * Works out the whole result of a sweep, calculator or report job when the job is planned, without
 * simulating any market. Each plan function checks the request first and returns early with a
 * failure set, or seeds a Dice from the request's text and fills the product from its draws. The
 * work starts at step 0, and for sweeps rows_made translates the current step into how many of the
 * prepared rows exist so far. Because the draws form one sequence, adding, removing or reordering
 * a draw changes the values that follow it for the same request.
 */
#include "lab_plans.hpp"

#include "row_entries.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "talvor/engine/dca_grid.hpp"

namespace talvor::standin {
namespace {

// Steps of a run after the one that starts it: a sweep's simulation reports
// ten shares of its grid, a calculator analyses in two, a report in three.
constexpr std::uint32_t kSweepSteps = 11;
// The starting step is included, so the two analysis steps make three and the three report steps
// below make four.
constexpr std::uint32_t kCalcSteps = 3;
constexpr std::uint32_t kReportSteps = 4;

// Scrambles all 64 bits by shifts and wrapping multiplications, so neighbouring inputs give
// unrelated outputs. The addition comes first so that a zero input does not stay zero.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The request's text as a seed: the same request gives the same rows.
std::uint64_t seed_of(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    // The cast keeps bytes above 0x7F, as in Cyrillic UTF-8 text, from being sign-extended where
    // char is signed, which would make the seed depend on the platform.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Uniform numbers in [0, 1), one stream per seed.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  double next() {
    state_ = mix(state_);
    // Dropping 11 bits leaves 53, as many as a double holds exactly, and scaling by 2^-53 keeps
    // the result below 1.
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }
  double between(double low, double high) { return low + (high - low) * next(); }

 private:
  std::uint64_t state_;
};

// Rounds to two decimals, halves away from zero: 12.346 becomes 12.35. It serves percentages and
// shares as well as money.
double cents(double v) {
  return std::round(v * 100) / 100;
}

// Counts whole bars only, so ninety minutes of hourly bars give 1. An empty or reversed span gives
// 0 instead of a negative number turned into a huge unsigned one.
std::uint64_t bars_of(std::int64_t from_ms, std::int64_t to_ms, engine::Timeframe tf) {
  if (to_ms <= from_ms) return 0;
  return static_cast<std::uint64_t>((to_ms - from_ms) / interval_ms(tf));
}

// The refusal of a run on `symbol` over `bars` bars, when it cannot be made.
std::optional<proto::Refusal> history_refusal(const DaemonState& state, const std::string& symbol,
                                              std::uint64_t bars) {
  if (state.find_instrument(symbol) == nullptr) {
    return proto::Refusal(proto::ErrorCode::BacktestSymbolNotListed,
                          "источник истории не торгует " + symbol)
        .with("symbol", symbol);
  }
  if (bars < kMinBars) {
    return proto::Refusal(proto::ErrorCode::HistoryTooShort, "слишком короткая история")
        .with("bars", bars);
  }
  return std::nullopt;
}

// Expects a product built with saturating multiplication: a plain product could wrap around to a
// small number and slip under the limit.
std::optional<proto::Refusal> grid_refusal(std::uint64_t combinations) {
  if (combinations == 0) {
    return proto::Refusal(proto::ErrorCode::GridEmpty, "сетка параметров пуста");
  }
  if (combinations > kMaxSweepCombinations) {
    return proto::Refusal(proto::ErrorCode::GridTooMany, "слишком много комбинаций")
        .with("count", combinations)
        .with("max", kMaxSweepCombinations);
  }
  return std::nullopt;
}

// Index i of a grid whose axes have the given sizes, as one position per axis.
std::vector<std::size_t> positions(std::size_t index, const std::vector<std::size_t>& sizes) {
  std::vector<std::size_t> out(sizes.size());
  for (std::size_t a = sizes.size(); a-- > 0;) {
    out[a] = index % sizes[a];
    index /= sizes[a];
  }
  return out;
}

// What a backtest of one combination gave, believable for a DCA strategy:
// mostly winning trades, returns from a loss to a multiple, a drawdown that
// grows with the return.
struct Metrics {
  double net_profit, total_return_pct, win_rate_pct, profit_factor, max_drawdown_pct,
      recovery_factor, max_trade_days;
  std::uint32_t closed_trades;
};

// Takes five draws per call, in the order return, trades, win rate, drawdown, longest trade. The
// other figures are derived so that they agree: capital 1000, a return of 50 and a drawdown draw
// of 10 give a net profit of 500, a drawdown of 10 + 15 = 25, a profit factor of 1 + 50 / 50 = 2
// and a recovery factor of 2.
Metrics metrics(Dice& dice, double capital, std::uint64_t bars) {
  Metrics m{};
  m.total_return_pct = cents(dice.between(-45, 130));
  m.net_profit = cents(capital * m.total_return_pct / 100);
  // The count grows with the square root of the history: 10000 bars give between 8 and 160 trades.
  m.closed_trades = static_cast<std::uint32_t>(dice.between(0.02, 0.4) * std::sqrt(bars) * 4);
  m.win_rate_pct = cents(dice.between(52, 99));
  // The drawdown is at least 2, so the two divisions by it below cannot hit zero.
  m.max_drawdown_pct = cents(dice.between(2, 20) + std::abs(m.total_return_pct) * 0.3);
  m.profit_factor = cents(m.total_return_pct > 0 ? 1 + m.total_return_pct / (m.max_drawdown_pct * 2)
                                                 : std::max(0.05, 1 + m.total_return_pct / 60));
  m.recovery_factor = cents(m.total_return_pct / m.max_drawdown_pct);
  m.max_trade_days = cents(dice.between(0.2, 40));
  return m;
}

}  // namespace

// Rounds down, and the last step returns the full total. With 11 steps and 1000 rows, step 4 has
// three shares done and gives 300, step 10 gives 900 and step 11 gives 1000. Work of one step or
// fewer is answered first, because steps - 1 would be no usable divisor.
std::size_t rows_made(const JobWork& work, std::size_t total) {
  if (work.steps <= 1 || work.step >= work.steps) return work.step >= work.steps ? total : 0;
  // Step 1 loads the history; the steps after it simulate equal shares.
  const std::size_t simulated = work.step <= 1 ? 0 : work.step - 1;
  return total * simulated / (work.steps - 1);
}

JobWork plan_talvor_sweep(const DaemonState& state, const proto::SweepRequest& request,
                          std::string_view text) {
  JobWork work{.step = 0, .steps = kSweepSteps, .product = TalvorRows{}, .failure = {}};
  const auto& axes = request.axes;
  // The order here fixes the meaning of values[0] to values[6] in the row loop, so a new or moved
  // axis must be changed in both places.
  const std::vector<engine::ParamRange> ranges = {
      axes.rsi_period,   axes.rsi_entry,      axes.tp_pct,  axes.orders,
      axes.coverage_pct, axes.multiplier_pct, axes.log_coef};
  std::uint64_t combinations = 1;
  for (const auto& range : ranges)
    combinations = engine::saturating_mul(combinations, range.count());
  const std::uint64_t bars = bars_of(request.from_ms, request.to_ms, request.interval);
  // Refusals are settled before any axis is listed, so an oversized grid is never expanded in
  // memory.
  work.failure = history_refusal(state, request.symbol, bars);
  if (!work.failure) work.failure = grid_refusal(combinations);
  if (work.failure) return work;

  std::vector<std::vector<double>> values;
  std::vector<std::size_t> sizes;
  for (const auto& range : ranges) {
    values.push_back(range.enumerate());
    sizes.push_back(values.back().size());
  }
  const double capital = request.deposit.value_or(request.margin);
  Dice dice(seed_of(text));
  auto& rows = std::get<TalvorRows>(work.product).rows;
  // A grid larger than kMaxSweepRows yields only its first combinations. As the last axis changes
  // fastest, such a cut drops the later values of the leading axes first.
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(combinations, kMaxSweepRows));
  rows.reserve(count);
  const auto entries = RowEntries::of(axes.entry);
  // The trailing exit's axes, like the power's, take their values in turn.
  const bool trailing = axes.exit_mode == engine::ExitMode::Trailing;
  const std::vector<double> activations =
      trailing ? axes.trail_activation_pct.enumerate() : std::vector<double>{};
  // A linked distance has no axis of its own, so the list stays empty and the rows keep the
  // field's default.
  const std::vector<double> distances =
      trailing && !axes.trail_linked ? axes.trail_distance_pct.enumerate() : std::vector<double>{};
  const std::vector<double> powers = axes.grid_shape == engine::GridShape::Power
                                         ? axes.power_coef.enumerate()
                                         : std::vector<double>{};
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = positions(i, sizes);
    const Metrics m = metrics(dice, capital, bars);
    proto::SweepRowView row;
    row.rsi_period = static_cast<std::uint32_t>(values[0][at[0]]);
    row.rsi_entry = values[1][at[1]];
    row.tp_pct = values[2][at[2]];
    row.orders = static_cast<std::uint32_t>(values[3][at[3]]);
    row.coverage_pct = values[4][at[4]];
    row.multiplier_pct = values[5][at[5]];
    row.log_coef = values[6][at[6]];
    row.grid_shape = axes.grid_shape;
    // The power shape's exponent takes its axis's values in turn, so a row
    // carries a grid the interface can save and trade.
    if (!powers.empty()) row.power_coef = powers[i % powers.size()];
    if (entries) row.entry = entries->row(i);
    row.exit_mode = axes.exit_mode;
    row.exit_base = axes.exit_base;
    if (!activations.empty()) row.trail_activation_pct = activations[i % activations.size()];
    // Halving the index keeps the distance from moving in step with the activation. With two
    // values each, rows 0 to 3 take activations 0, 1, 0, 1 and distances 0, 0, 1, 1, which covers
    // all four pairs.
    if (!distances.empty()) row.trail_distance_pct = distances[(i / 2) % distances.size()];
    row.adx_period = request.adx_period;
    row.adx_threshold = request.adx_threshold;
    row.net_profit = m.net_profit;
    row.total_return_pct = m.total_return_pct;
    row.closed_trades = m.closed_trades;
    // The request's value works as an upper limit on the longest trade, and zero or less turns it
    // off. A row over the limit records 0 passed trades, which is what the "only passed" filter
    // compares with closed_trades.
    const bool passed = request.min_trade_days <= 0 || m.max_trade_days <= request.min_trade_days;
    row.trades_filter_passed = passed ? m.closed_trades : 0;
    row.win_rate_pct = m.win_rate_pct;
    row.profit_factor = m.profit_factor;
    row.max_drawdown_pct = m.max_drawdown_pct;
    row.recovery_factor = m.recovery_factor;
    row.max_trade_days = m.max_trade_days;
    if (request.oos_pct > 0) {
      // The out-of-sample return is a fraction of the main one and may change sign: a return of 40
      // gives between -8 and 20. The trade count is a plain share, so 80 trades at 25 percent give
      // 20.
      row.oos_return_pct = cents(m.total_return_pct * dice.between(-0.2, 0.5));
      row.oos_net_profit = cents(capital * *row.oos_return_pct / 100);
      row.oos_closed_trades = static_cast<std::uint32_t>(m.closed_trades * request.oos_pct / 100);
      row.oos_max_drawdown_pct = cents(m.max_drawdown_pct * dice.between(0.3, 1.2));
    }
    row.open_trade_days = cents(dice.between(0, 5));
    row.open_trade_pnl_pct = cents(dice.between(-8, 2));
    row.liquidated = m.max_drawdown_pct > 50;
    row.min_liq_dist_pct = cents(dice.between(5, 60));
    // Counted only by the rules that count them: the margin check from rules
    // 4, the exchange's lot rules when the request carries them.
    if (request.row_rules >= 4) {
      // These counters follow the row's index rather than the dice, so switching them on does not
      // shift the draws of later rows.
      row.margin_skips = i % 5 == 0 ? 2 : 0;
      row.grid_cut = i % 5 == 0 ? 1 : 0;
    }
    if (request.lot) {
      row.lot_skips = i % 7 == 0 ? 1 : 0;
      row.lot_cut = 0;
    }
    rows.push_back(std::move(row));
  }
  return work;
}

JobWork plan_korrivane_sweep(const DaemonState& state, const proto::KorrivaneSweepRequest& request,
                             std::string_view text) {
  JobWork work{.step = 0, .steps = kSweepSteps, .product = KorrivaneRows{}, .failure = {}};
  const auto& axes = request.axes;
  // A list axis left empty takes its one default value.
  auto or_one = [](std::size_t n) { return std::max<std::uint64_t>(n, 1); };
  const std::vector<std::uint64_t> counts = {axes.sma_period.count(),
                                             axes.band_pct.count(),
                                             axes.stop_pct.count(),
                                             or_one(axes.sides.size()),
                                             or_one(axes.candle_types.size()),
                                             or_one(axes.line_types.size()),
                                             or_one(axes.target_sets.size())};
  std::uint64_t combinations = 1;
  for (std::uint64_t n : counts) combinations = engine::saturating_mul(combinations, n);
  const std::uint64_t bars = bars_of(request.from_ms, request.to_ms, request.interval);
  work.failure = history_refusal(state, request.symbol, bars);
  if (!work.failure) work.failure = grid_refusal(combinations);
  if (work.failure) return work;

  // Within the limit of combinations, so every axis is small enough to list.
  const std::vector<std::size_t> sizes(counts.begin(), counts.end());
  const auto sma = axes.sma_period.enumerate();
  const auto band = axes.band_pct.enumerate();
  const auto stop = axes.stop_pct.enumerate();
  auto& made = std::get<KorrivaneRows>(work.product);
  made.target_sets = axes.target_sets;
  const double capital = request.deposit.value_or(request.margin);
  Dice dice(seed_of(text));
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(combinations, kMaxSweepRows));
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = positions(i, sizes);
    const Metrics m = metrics(dice, capital, bars);
    proto::KorrivaneRowView row;
    row.sma_period = static_cast<std::uint32_t>(sma[at[0]]);
    row.band_pct = band[at[1]];
    row.stop_pct = stop[at[2]];
    if (!axes.sides.empty()) row.sides = axes.sides[at[3]];
    if (!axes.candle_types.empty()) row.candle_type = axes.candle_types[at[4]];
    if (!axes.line_types.empty()) row.line_type = axes.line_types[at[5]];
    // An index into made.target_sets, or 0 when the request listed none, in which case that list
    // is empty too.
    row.target_set = static_cast<std::uint32_t>(at[6]);
    row.first_entry = axes.first_entry;
    row.net_profit = m.net_profit;
    row.total_return_pct = m.total_return_pct;
    row.closed_trades = m.closed_trades;
    // Brings the drawn range of 52 to 99 down to about 31 to 59.
    row.win_rate_pct = cents(m.win_rate_pct * 0.6);  // a trend follower wins less often
    row.profit_factor = m.profit_factor;
    row.max_drawdown_pct = m.max_drawdown_pct;
    row.recovery_factor = m.recovery_factor;
    if (request.oos_pct > 0) {
      row.oos_return_pct = cents(m.total_return_pct * dice.between(-0.2, 0.5));
      row.oos_net_profit = cents(capital * *row.oos_return_pct / 100);
      row.oos_closed_trades = static_cast<std::uint32_t>(m.closed_trades * request.oos_pct / 100);
      row.oos_max_drawdown_pct = cents(m.max_drawdown_pct * dice.between(0.3, 1.2));
    }
    made.rows.push_back(std::move(row));
  }
  return work;
}

namespace {

// How deep the market went against the entries, level by level: the share of
// cycles that went deeper falls off towards the deepest drop.
std::vector<engine::DepthShare> depth_levels(double deepest, std::uint64_t points) {
  std::vector<engine::DepthShare> out;
  for (double depth = 5; depth < deepest; depth += 5) {
    const double share = cents(std::pow(1 - depth / deepest, 2));
    out.push_back({depth, share, static_cast<std::uint64_t>(share * static_cast<double>(points)),
                   static_cast<std::uint64_t>(share * 60) + 1});
  }
  return out;
}

// The plan's grid as the server lays it out for the budget: the entry order,
// then the averaging orders down to the coverage, each costing the multiplier
// more than the one before, with the rise each needs to reach the take.
std::vector<engine::Rung> ladder_of(const engine::CalcResult& plan, double budget) {
  const auto depths = engine::grid_levels_shaped(plan.orders, engine::GridShape::Power,
                                                 plan.coverage_pct, plan.power_coef);
  // A shape that cannot be laid out gives an empty ladder, not a refusal.
  if (!depths) return {};
  // The leading zero stands for the entry order, so the loop treats it like the averaging orders.
  std::vector<double> levels{0};
  levels.insert(levels.end(), depths->begin(), depths->end());
  double cost = engine::base_cost(plan.orders, budget, plan.multiplier_pct);
  double spent = 0;
  double qty = 0;
  std::vector<engine::Rung> out;
  for (const double depth : levels) {
    const double price = 1 - depth;
    spent += cost;
    qty += cost / price;
    const double avg = spent / qty;
    out.push_back({depth * 100, price, cost, avg, (avg * (1 + plan.tp_pct / 100) / price - 1) * 100,
                   spent / budget, true});
    cost *= 1 + plan.multiplier_pct / 100;
  }
  return out;
}

// A shallower and a deeper grid beside the plan's, and what a close at the
// bottom of each would cost.
std::vector<engine::CoverageRow> coverage_rows(const engine::CalcResult& plan, double budget) {
  std::vector<engine::CoverageRow> out;
  for (const double step : {-10.0, 0.0, 10.0}) {
    const double coverage = plan.coverage_pct + step;
    if (coverage <= 0) continue;
    out.push_back({coverage, cents(std::max(0.0, plan.share_beyond - step / 200)),
                   1 - coverage / 300, cents(coverage / 3), cents(budget * coverage / 100 * 0.9),
                   cents(coverage / plan.tp_pct), step > 0});
  }
  return out;
}

// Counts both ends, so `to` must not be below `from`. The small addition makes up for rounding:
// (1.2 - 0.8) / 0.1 lands just under 4 and would otherwise lose a value, giving 4 instead of 5.
std::uint64_t values_of(double from, double to, double step) {
  return static_cast<std::uint64_t>(std::floor((to - from) / step + 1e-9)) + 1;
}

// The ranges around the plan a sweep of it starts from.
engine::AxesWindow axes_around(const engine::CalcResult& plan) {
  engine::AxesWindow axes;
  axes.coverage = {cents(std::max(5.0, plan.coverage_pct - 5)), cents(plan.coverage_pct + 5)};
  axes.orders = {std::max<std::uint32_t>(plan.orders, 4) - 2, plan.orders + 2};
  axes.multiplier = {cents(std::max(0.0, plan.multiplier_pct - 5)), cents(plan.multiplier_pct + 5)};
  axes.power = {0.8, 1.2};
  axes.tp = {cents(std::max(0.1, plan.tp_pct - 0.5)), cents(plan.tp_pct + 0.5)};
  axes.combinations = values_of(axes.coverage.first, axes.coverage.second, 5) *
                      (axes.orders.second - axes.orders.first + 1) *
                      values_of(axes.multiplier.first, axes.multiplier.second, 5) *
                      values_of(axes.power.first, axes.power.second, 0.1) *
                      values_of(axes.tp.first, axes.tp.second, 0.1);
  return axes;
}

}  // namespace

JobWork plan_calc(const DaemonState& state, const proto::CalcJobRequest& request,
                  std::string_view text) {
  JobWork work{.step = 0, .steps = kCalcSteps, .product = proto::CalcOutcome{}, .failure = {}};
  auto& outcome = std::get<proto::CalcOutcome>(work.product);
  const std::uint64_t bars = bars_of(request.from_ms, request.to_ms, request.interval);
  // Only an unlisted symbol fails the job itself. A short history must not go through
  // history_refusal here, because the calculator reports it as an outcome.
  if (state.find_instrument(request.symbol) == nullptr) {
    work.failure = history_refusal(state, request.symbol, bars);
    return work;
  }
  // The analysis' own refusals are its outcome, not a failed job.
  const double least_budget = 5 * std::max<std::uint32_t>(request.max_orders, 1);
  // The first matching case wins, so the order matters: a request with entry filters on a history
  // under twice the minimum is told there are no entries, not that there are too few points.
  if (bars < kMinBars) {
    outcome = proto::CalcRefusal(proto::NotEnoughHistory{bars, kMinBars});
  } else if (request.margin < least_budget) {
    outcome = proto::CalcRefusal(proto::BudgetTooSmall{least_budget});
  } else if (request.min_gap_pct * request.max_orders > 100) {
    outcome = proto::CalcRefusal(proto::GridTooDense{});
  } else if (request.entry && bars < 5 * kMinBars) {
    // Entry filters over a short history find no bar that meets them all.
    outcome = proto::CalcRefusal(proto::NoEntries{});
  } else if (bars < 2 * kMinBars) {
    outcome = proto::CalcRefusal(proto::TooFewPoints{bars / 40});
  } else {
    Dice dice(seed_of(text));
    // The values are positional and must follow the field order of CalcJobResult.
    proto::CalcJobResult result{request.symbol,
                                request.interval,
                                request.from_ms,
                                request.to_ms,
                                bars,
                                bars / 10,
                                bars / 4,
                                {},
                                1,
                                request.entry};
    // Every take draws its own history figures, and those below 3 also draw a plan. The widest
    // take is refused by design but keeps its excursions, so one result holds both kinds of
    // variant.
    for (double tp : {0.5, 1.0, 1.5, 2.0, 3.0}) {
      proto::TakeVariant take;
      take.tp_pct = tp;
      take.closed_share = cents(1 - tp * dice.between(0.01, 0.05));
      take.median_bars = static_cast<std::uint64_t>(tp * dice.between(10, 30));
      // The percentiles are multiples of the median, which keeps them in rising order below
      // max_bars. The median itself is at least 5, from a take of 0.5 and a draw of 10.
      take.life = {{50, take.median_bars}, {90, take.median_bars * 4}, {99, take.median_bars * 12}};
      take.max_bars = take.median_bars * 20;
      take.excursions.points = result.entry_points;
      take.excursions.horizon_bars = result.cap_bars;
      const double deepest = cents(dice.between(15, 45));
      take.excursions.percentile = {
          {50, cents(deepest / 6)}, {90, cents(deepest / 2)}, {99, cents(deepest * 0.9)}};
      take.excursions.max_depth_pct = deepest;
      take.excursions.depth = depth_levels(deepest, result.entry_points);
      if (tp >= 3) {
        take.refusal = proto::CalcRefusal(proto::GridTooDense{});
      } else {
        engine::CalcResult plan;
        // The same figure as the 99th percentile above, so the grid reaches down to all but the
        // rarest drops.
        plan.coverage_pct = cents(deepest * 0.9);
        plan.orders = std::max<std::uint32_t>(request.max_orders, 1);
        plan.multiplier_pct = cents(dice.between(5, 40));
        plan.tp_pct = tp;
        plan.share_beyond = cents(dice.between(0, 0.05));
        plan.rebound_needed_pct = cents(plan.coverage_pct / 3);
        plan.power_coef = 1;
        // The three helpers read the plan's coverage, orders, multiplier, take, power and share
        // beyond, so those fields must be set before this point.
        plan.ladder = ladder_of(plan, request.margin);
        plan.coverage_table = coverage_rows(plan, request.margin);
        plan.axes = axes_around(plan);
        take.plan = plan;
      }
      result.takes.push_back(std::move(take));
    }
    outcome = std::move(result);
  }
  return work;
}

ReportWork plan_report(const DaemonState& state, std::uint64_t id,
                       const proto::ReportRequest& request, std::string_view text) {
  ReportWork work{.id = id,
                  .step = 0,
                  .steps = kReportSteps,
                  .status = proto::ReportRunning{"в очереди", "queued", 0},
                  .payload = {},
                  .failure = {}};
  const auto& config = request.config;
  const std::uint64_t bars = bars_of(request.from_ms, request.to_ms, config.interval);
  work.failure = history_refusal(state, config.symbol, bars);
  // An earlier refusal is kept. The capital has to be positive because the returns below divide by
  // it.
  if (!work.failure && request.deposit.value_or(config.margin) <= 0) {
    work.failure =
        proto::Refusal::detail(proto::ErrorCode::Refused, "депозит должен быть больше нуля");
  }
  if (work.failure) return work;

  Dice dice(seed_of(text));
  const double capital = request.deposit.value_or(config.margin);
  const double price = state.price_of(config.symbol);
  const std::int64_t step = interval_ms(config.interval);
  proto::ReportPayload report;
  report.symbol = config.symbol;
  report.interval = config.interval;
  report.from_ms = request.from_ms;
  report.to_ms = request.to_ms;
  // Rounds the start down to a bar boundary: 10:25 on hourly bars becomes 10:00.
  report.first_bar_ms = request.from_ms - request.from_ms % step;
  report.last_bar_ms = report.first_bar_ms + static_cast<std::int64_t>(bars - 1) * step;
  report.bars = static_cast<std::uint32_t>(bars);
  // One trade every forty bars or so, each a few bars to a few hundred long.
  const std::uint64_t trades = std::clamp<std::uint64_t>(bars / 40, 1, 2000);
  const std::int64_t span =
      (report.last_bar_ms - report.first_bar_ms) / static_cast<std::int64_t>(trades);
  double equity = capital;
  double peak = capital;
  double worst = 0;
  for (std::uint64_t i = 0; i < trades; ++i) {
    engine::DetailedTrade t;
    t.idx = static_cast<std::uint32_t>(i);
    t.entry_ts_ms = report.first_bar_ms + static_cast<std::int64_t>(i) * span;
    // A trade lasts at most nine tenths of its slot, so it closes before the next one opens and
    // equity can be added up in order.
    t.exit_ts_ms = t.entry_ts_ms +
                   static_cast<std::int64_t>(dice.between(0.1, 0.9) * static_cast<double>(span));
    // Prices swing by a quarter around the symbol's current price, one full wave every 97 trades.
    const double wave = std::sin(static_cast<double>(i) * 2 * std::numbers::pi / 97);
    t.first_price = cents(price * (1 + 0.25 * wave));
    // The draw stays below the upper bound, so the sum runs from 1 to config.orders, with a
    // configured 0 treated as 1.
    t.orders_filled = 1 + static_cast<std::uint32_t>(dice.between(0, std::max(config.orders, 1u)));
    t.entry_price = cents(t.first_price * (1 - 0.01 * (t.orders_filled - 1)));
    const bool win = dice.next() < 0.85;
    // A loss takes one more draw than a win, so the outcome of one trade also affects the random
    // values of those after it.
    const double move = win ? config.tp_pct : -dice.between(2, 12);
    t.exit_price = cents(t.entry_price * (1 + move / 100));
    // The position is a quarter of the starting capital times the leverage, with leverage below 1
    // counted as 1. It does not grow with equity, so results do not compound.
    t.qty = capital * std::max(config.leverage, 1.0) / 4 / t.entry_price;
    t.first_qty = t.qty / t.orders_filled;
    t.gross_pnl = (t.exit_price - t.entry_price) * t.qty;
    t.entry_fee = t.entry_price * t.qty * 0.00055;
    t.exit_fee = t.exit_price * t.qty * 0.00055;
    t.net_pnl = t.gross_pnl - t.entry_fee - t.exit_fee;
    equity += t.net_pnl;
    t.equity_after = equity;
    t.peak_cash = capital / 4 * t.orders_filled;
    t.cycle_budget = capital;
    t.exit_reason = win ? engine::ExitReason::Tp : engine::ExitReason::TpAtClose;
    // The peak is raised before the drawdown is taken, so a new high gives 0 and the value is
    // never negative. A peak of 1200 with equity at 1080 gives 10 percent.
    peak = std::max(peak, equity);
    const double drawdown = peak > 0 ? (peak - equity) / peak * 100 : 0;
    worst = std::max(worst, drawdown);
    report.equity.push_back({t.exit_ts_ms, equity, drawdown});
    // The entry order is not an addition, so a trade with one filled order adds nothing. Three
    // orders from a first price of 100 give additions at 99 and 98, one and two bars after the
    // entry.
    for (std::uint32_t k = 1; k < t.orders_filled; ++k) {
      report.grid_adds.push_back({t.entry_ts_ms + k * step, cents(t.first_price * (1 - 0.01 * k)),
                                  t.first_qty, t.idx, std::nullopt});
    }
    report.trades.push_back(std::move(t));
  }
  auto& summary = report.summary;
  summary.days = static_cast<double>(bars) * static_cast<double>(step) / 86'400'000.0;
  // Periods shorter than thirty days count as one month, so a short run is not scaled up: 5
  // percent in ten days stays 5, while 30 percent in ninety days becomes 10.
  summary.return_pct_per_month =
      cents((equity - capital) / capital * 100 / std::max(summary.days / 30, 1.0));
  summary.orders = config.orders;
  summary.trades_total = static_cast<std::uint32_t>(trades);
  summary.peak_load_pct = cents(dice.between(20, 95));
  summary.deposit = request.deposit;
  engine::SweepRow row;
  row.tp_pct = config.tp_pct;
  row.orders = config.orders;
  row.net_profit = equity - capital;
  row.total_return_pct = (equity - capital) / capital * 100;
  row.closed_trades = static_cast<std::uint32_t>(trades);
  // The deepest drawdown seen at any trade's close; moves inside a trade are not part of it.
  row.max_drawdown_pct = worst;
  row.final_equity = equity;
  summary.row = row;
  work.payload = std::move(report);
  return work;
}

}  // namespace talvor::standin
