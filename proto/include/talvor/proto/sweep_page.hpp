/*
 * Describes the pages of two kinds of sweep, each as a row type and a page type, with the Record
 * tables that map them to JSON. A row first gives the parameters of one combination and then the
 * results of its backtest, so it can be shown or run again without looking up the job. The
 * korrivane row is the exception: it names its profit targets by an index that only the page
 * around it can resolve. The tables also fix which results are written as null and which are left
 * out, so changing `optional`, `defaulted` or `omit_if_none` on an entry changes the wire format.
 */
#pragma once
// One page of a sweep's result rows, sorted and filtered by the server: per row
// the parameter combination and what its backtest gave.

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/engine/entry.hpp"
#include "talvor/engine/heikin_ashi.hpp"
#include "talvor/engine/korrivane.hpp"
#include "talvor/engine/ma.hpp"
#include "talvor/engine/sim.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::proto {

// A talvor row. Results 25 to 31 are written as null when absent, 32 to 39 are
// left out; which of them a sweep fills depends on its row-rule version, and
// the holdout fields only on the best rows of a sweep with a holdout.
struct SweepRowView {
  // The parameters of the combination start here and run through `adx_threshold`; the results
  // begin with `net_profit`.
  std::uint32_t rsi_period = 0;
  double rsi_entry = 0;
  // Left out of the object when empty, unlike the parameters around it, which are plain values and
  // are written for every row.
  std::optional<engine::EntryFilters> entry;
  double tp_pct = 0;
  // This, the two trail values and `exit_base` may be missing from a row; it then reads as a fixed
  // exit with both trail values at 0.
  engine::ExitMode exit_mode = engine::ExitMode::Fixed;
  double trail_activation_pct = 0;
  double trail_distance_pct = 0;
  engine::ExitBase exit_base = engine::ExitBase::Average;
  std::uint32_t orders = 0;
  double coverage_pct = 0;
  double multiplier_pct = 0;
  double log_coef = 0;
  engine::GridShape grid_shape = engine::GridShape::Offset;
  double power_coef = 0;
  std::uint32_t adx_period = 0;
  double adx_threshold = 0;
  double net_profit = 0;
  double total_return_pct = 0;
  std::uint32_t closed_trades = 0;
  std::uint32_t trades_filter_passed = 0;
  double win_rate_pct = 0;
  double profit_factor = 0;
  double max_drawdown_pct = 0;
  double recovery_factor = 0;
  // The optional results start here. Sorting or colouring by one of them needs a rule for rows
  // where it is empty, and that rule should not treat empty as 0.
  std::optional<double> max_trade_days;
  // The four holdout results are separate optionals, so test the one that is used and do not infer
  // it from another.
  std::optional<double> oos_return_pct;
  std::optional<double> oos_net_profit;
  std::optional<std::uint32_t> oos_closed_trades;
  std::optional<double> oos_max_drawdown_pct;
  std::optional<double> open_trade_days;
  std::optional<double> open_trade_pnl_pct;
  // Has three states: absent, false and true. A bare if (row.liquidated) asks only whether a value
  // is there and also passes when that value is false; compare with true, as in row.liquidated ==
  // true.
  std::optional<bool> liquidated;
  std::optional<std::int64_t> liq_ts_ms;
  std::optional<double> min_liq_dist_pct;
  std::optional<bool> oos_liquidated;
  std::optional<std::uint32_t> margin_skips;
  std::optional<std::uint32_t> grid_cut;
  std::optional<std::uint32_t> lot_skips;
  std::optional<std::uint32_t> lot_cut;
  // An absent result and a zero one are different here: a row without `lot_skips` is unequal to
  // the same row with `lot_skips` at 0.
  friend bool operator==(const SweepRowView&, const SweepRowView&) = default;
};

struct SweepPage {
  // One page only, so its size is not the number of matches; `filtered` is. With 50 rows to a page
  // and `filtered` at 120, there are three pages and the last has 20 rows.
  std::vector<SweepRowView> rows;
  std::int64_t filtered = 0;  // rows of the job that pass the query's filters
  // Can grow between two requests while the sweep runs, and `filtered` with it, so a page count
  // worked out from an earlier page may be out of date.
  std::int64_t total = 0;     // rows of the job in all, so far while it runs
  friend bool operator==(const SweepPage&, const SweepPage&) = default;
};

// A korrivane row; `target_set` names its profit targets by position in the
// page's `target_sets`.
struct KorrivaneRowView {
  // The parameters run from here through `first_entry`; the results begin with `net_profit`.
  std::uint32_t sma_period = 0;
  engine::LineType line_type = engine::LineType::Sma;
  double band_pct = 0;
  double stop_pct = 0;
  engine::Sides sides = engine::Sides::Both;
  engine::CandleType candle_type = engine::CandleType::Japanese;
  // Counts from 0, so 2 means the third list in `target_sets`. The row is read on its own without
  // a look at that list, so the code that resolves the index must first check that it is below
  // target_sets.size(). A row kept apart from its page loses the meaning of this number.
  std::uint32_t target_set = 0;
  engine::FirstEntry first_entry = engine::FirstEntry::AnySignal;
  double net_profit = 0;
  double total_return_pct = 0;
  std::uint32_t closed_trades = 0;
  double win_rate_pct = 0;
  double profit_factor = 0;
  double max_drawdown_pct = 0;
  double recovery_factor = 0;
  std::optional<double> oos_return_pct;
  std::optional<double> oos_net_profit;
  std::optional<std::uint32_t> oos_closed_trades;
  std::optional<double> oos_max_drawdown_pct;
  // Three states, as in SweepRowView: absent is not the same as false.
  std::optional<bool> liquidated;
  std::optional<std::int64_t> liq_ts_ms;
  std::optional<double> min_liq_dist_pct;
  std::optional<bool> oos_liquidated;
  std::optional<std::uint32_t> margin_skips;
  std::optional<std::uint32_t> lot_skips;
  std::optional<std::uint32_t> targets_cut;
  friend bool operator==(const KorrivaneRowView&, const KorrivaneRowView&) = default;
};

struct KorrivaneSweepPage {
  std::vector<KorrivaneRowView> rows;
  std::int64_t filtered = 0;
  std::int64_t total = 0;
  // One list of steps per set, stored once for the page and shared by the rows that name it. The
  // order matters, since rows refer to a set by position: sorting the lists or removing one would
  // give rows the wrong targets.
  std::vector<std::vector<engine::TakeProfitStep>> target_sets;
  friend bool operator==(const KorrivaneSweepPage&, const KorrivaneSweepPage&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

// The array form needs 29 values, through `oos_max_drawdown_pct`.
template <>
struct Record<proto::SweepRowView> {
  using T = proto::SweepRowView;
  static constexpr std::string_view name = "SweepRowView";
  // The keys double as the field names that a RowsRange filters by, so renaming one also breaks
  // the filters that use it. `entry` is left out of an object when empty but must hold its place
  // in an array, because required values follow it. New results belong at the end, as defaulted
  // entries, so that shorter arrays still read.
  static constexpr auto fields =
      std::tuple{required("rsi_period", &T::rsi_period),
                 required("rsi_entry", &T::rsi_entry),
                 optional("entry", &T::entry).omit_if_none(),
                 required("tp_pct", &T::tp_pct),
                 defaulted("exit_mode", &T::exit_mode),
                 defaulted("trail_activation_pct", &T::trail_activation_pct),
                 defaulted("trail_distance_pct", &T::trail_distance_pct),
                 defaulted("exit_base", &T::exit_base),
                 required("orders", &T::orders),
                 required("coverage_pct", &T::coverage_pct),
                 required("multiplier_pct", &T::multiplier_pct),
                 required("log_coef", &T::log_coef),
                 defaulted("grid_shape", &T::grid_shape),
                 defaulted("power_coef", &T::power_coef),
                 required("adx_period", &T::adx_period),
                 required("adx_threshold", &T::adx_threshold),
                 required("net_profit", &T::net_profit),
                 required("total_return_pct", &T::total_return_pct),
                 required("closed_trades", &T::closed_trades),
                 required("trades_filter_passed", &T::trades_filter_passed),
                 required("win_rate_pct", &T::win_rate_pct),
                 required("profit_factor", &T::profit_factor),
                 required("max_drawdown_pct", &T::max_drawdown_pct),
                 required("recovery_factor", &T::recovery_factor),
                 optional("max_trade_days", &T::max_trade_days),
                 optional("oos_return_pct", &T::oos_return_pct),
                 optional("oos_net_profit", &T::oos_net_profit),
                 optional("oos_closed_trades", &T::oos_closed_trades),
                 optional("oos_max_drawdown_pct", &T::oos_max_drawdown_pct),
                 defaulted("open_trade_days", &T::open_trade_days),
                 defaulted("open_trade_pnl_pct", &T::open_trade_pnl_pct),
                 defaulted("liquidated", &T::liquidated).omit_if_none(),
                 defaulted("liq_ts_ms", &T::liq_ts_ms).omit_if_none(),
                 defaulted("min_liq_dist_pct", &T::min_liq_dist_pct).omit_if_none(),
                 defaulted("oos_liquidated", &T::oos_liquidated).omit_if_none(),
                 defaulted("margin_skips", &T::margin_skips).omit_if_none(),
                 defaulted("grid_cut", &T::grid_cut).omit_if_none(),
                 defaulted("lot_skips", &T::lot_skips).omit_if_none(),
                 defaulted("lot_cut", &T::lot_cut).omit_if_none()};
};

template <>
struct Record<proto::SweepPage> {
  using T = proto::SweepPage;
  static constexpr std::string_view name = "SweepPage";
  // All three are required: a page without matches still sends an empty `rows` and both counts.
  static constexpr auto fields = std::tuple{
      required("rows", &T::rows), required("filtered", &T::filtered), required("total", &T::total)};
};

// The array form needs 15 values, through `recovery_factor`.
template <>
struct Record<proto::KorrivaneRowView> {
  using T = proto::KorrivaneRowView;
  static constexpr std::string_view name = "KorrivaneRowView";
  // `line_type` and `first_entry` may be missing from an object but not from an array, because
  // required values come after them. The four holdout results are written as null when absent, and
  // the seven entries from `liquidated` on are left out. Unlike in SweepRowView the holdout
  // results are defaulted, which is why an array may stop before them.
  static constexpr auto fields =
      std::tuple{required("sma_period", &T::sma_period),
                 defaulted("line_type", &T::line_type),
                 required("band_pct", &T::band_pct),
                 required("stop_pct", &T::stop_pct),
                 required("sides", &T::sides),
                 required("candle_type", &T::candle_type),
                 required("target_set", &T::target_set),
                 defaulted("first_entry", &T::first_entry),
                 required("net_profit", &T::net_profit),
                 required("total_return_pct", &T::total_return_pct),
                 required("closed_trades", &T::closed_trades),
                 required("win_rate_pct", &T::win_rate_pct),
                 required("profit_factor", &T::profit_factor),
                 required("max_drawdown_pct", &T::max_drawdown_pct),
                 required("recovery_factor", &T::recovery_factor),
                 defaulted("oos_return_pct", &T::oos_return_pct),
                 defaulted("oos_net_profit", &T::oos_net_profit),
                 defaulted("oos_closed_trades", &T::oos_closed_trades),
                 defaulted("oos_max_drawdown_pct", &T::oos_max_drawdown_pct),
                 defaulted("liquidated", &T::liquidated).omit_if_none(),
                 defaulted("liq_ts_ms", &T::liq_ts_ms).omit_if_none(),
                 defaulted("min_liq_dist_pct", &T::min_liq_dist_pct).omit_if_none(),
                 defaulted("oos_liquidated", &T::oos_liquidated).omit_if_none(),
                 defaulted("margin_skips", &T::margin_skips).omit_if_none(),
                 defaulted("lot_skips", &T::lot_skips).omit_if_none(),
                 defaulted("targets_cut", &T::targets_cut).omit_if_none()};
};

template <>
struct Record<proto::KorrivaneSweepPage> {
  using T = proto::KorrivaneSweepPage;
  static constexpr std::string_view name = "KorrivaneSweepPage";
  // `target_sets` comes last, so when a page is read in this order its rows are complete before
  // the lists they refer to; an index can be checked only once the whole page has been read. The
  // key is required even when the page has no rows.
  static constexpr auto fields =
      std::tuple{required("rows", &T::rows), required("filtered", &T::filtered),
                 required("total", &T::total), required("target_sets", &T::target_sets)};
};

}  // namespace talvor::json
