/*
 * Pairs each plain value struct with a Record specialisation that ties its JSON keys to its
 * members through member pointers. The structs hold no logic and check nothing; the codec works
 * from the `fields` tuples alone. A member added to a struct therefore also needs an entry in its
 * tuple, or it is neither read nor written and keeps its initial value. Trades and grid fills are
 * separate records joined by the trade's index. Equality is memberwise, so a member missing from
 * the tuple can show up as a difference after a round trip.
 */
#pragma once
// What the server's simulation of the Talvor strategy reports: one combination's
// parameters and metrics (SweepRow), its closed trades, grid fills, equity
// curve, skipped entries and the position still open at the end. The desktop
// computes none of it; it reads these records and writes them again.

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "talvor/engine/entry.hpp"
#include "talvor/engine/sim.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::engine {

// One flat record holds both halves: the parameters run from `rsi_period` to `exit_base`, the
// results from `net_profit` on. Members stand in the same order as the entries of the Record's
// tuple below; keep the two in step, as the array form goes by position.
struct SweepRow {
  std::uint32_t rsi_period = 0;
  double rsi_entry = 0;
  double tp_pct = 0;
  std::uint32_t orders = 0;
  double coverage_pct = 0;
  double multiplier_pct = 0;
  double log_coef = 0;
  GridShape grid_shape = GridShape::Offset;
  double power_coef = 0;
  std::uint32_t adx_period = 0;
  double adx_threshold = 0;
  // No value is a state of its own, distinct from a set of filters that holds only initial values.
  std::optional<EntryFilters> entry;
  ExitMode exit_mode = ExitMode::Fixed;
  double trail_activation_pct = 0;
  double trail_distance_pct = 0;
  ExitBase exit_base = ExitBase::Average;
  double net_profit = 0;
  double total_return_pct = 0;
  std::uint32_t closed_trades = 0;
  std::uint32_t trades_filter_passed = 0;
  double win_rate_pct = 0;
  double gross_profit = 0;
  double gross_loss = 0;
  double profit_factor = 0;
  double max_drawdown = 0;
  double max_drawdown_pct = 0;
  double recovery_factor = 0;
  double final_equity = 0;  // less net_profit: the starting capital
  double pnl_std_dev = 0;
  double max_trade_days = 0;
  double open_trade_days = 0;
  double open_trade_pnl_pct = 0;
  bool liquidated = false;
  // Optional, so that "no such moment" isn't confused with a timestamp of 0; the price and the
  // distance below follow the same rule.
  std::optional<std::int64_t> liq_ts_ms;
  std::optional<double> liq_price;
  std::optional<double> min_liq_dist_pct;
  std::uint32_t margin_skips = 0;
  std::uint32_t grid_cut = 0;
  std::uint32_t lot_skips = 0;
  std::uint32_t lot_cut = 0;
  // Doubles are compared exactly, without a tolerance, and a NaN in one of them makes a row
  // unequal even to itself. Two optionals without a value count as equal.
  friend bool operator==(const SweepRow&, const SweepRow&) = default;
};

// One closed trade: one cycle of entry, grid fills and exit.
struct DetailedTrade {
  std::uint32_t idx = 0;
  // 64 bits are needed: a 32-bit count of milliseconds runs out after about 49.7 days.
  std::int64_t entry_ts_ms = 0;
  double entry_price = 0;  // average over the first order and the filled grid orders
  std::int64_t exit_ts_ms = 0;
  double exit_price = 0;
  double qty = 0;
  double gross_pnl = 0;
  double entry_fee = 0;
  double exit_fee = 0;
  double funding_fee = 0;
  double liq_loss = 0;
  double net_pnl = 0;
  double equity_after = 0;
  double first_price = 0;
  double first_qty = 0;
  std::uint32_t orders_filled = 0;
  double peak_cash = 0;
  double cycle_budget = 0;
  ExitReason exit_reason = ExitReason::Tp;
  // Without a value no liquidation price is known for the entry; 0 would read as a price.
  std::optional<double> liq_at_entry;
  std::uint32_t orders_placed = 0;  // 0: the whole grid was placed
  friend bool operator==(const DetailedTrade&, const DetailedTrade&) = default;
};

// The position still open when the period ended, valued at its end.
struct OpenPositionAtEnd {
  // The `end_` members stand where a closed trade has its `exit_` ones. No exit took place, so
  // there is no exit reason and the exit fee is an estimate.
  std::int64_t entry_ts_ms = 0;
  double entry_price = 0;
  std::int64_t end_ts_ms = 0;
  double end_price = 0;
  double qty = 0;
  double floating_pnl = 0;
  double funding_fee = 0;
  double entry_fee = 0;
  double exit_fee_estimate = 0;
  std::uint32_t idx = 0;
  double first_price = 0;
  double first_qty = 0;
  std::uint32_t orders_filled = 0;
  double peak_cash = 0;
  double cycle_budget = 0;
  std::optional<double> liq_at_entry;
  std::optional<double> liq_at_end;
  std::uint32_t orders_placed = 0;
  friend bool operator==(const OpenPositionAtEnd&, const OpenPositionAtEnd&) = default;
};

// One grid order filled within a trade, which it names by `trade_idx`.
struct GridFill {
  std::int64_t ts_ms = 0;
  double price = 0;
  double qty = 0;
  // Matches `DetailedTrade::idx`. A record without this key gets 0, which can't be told from a
  // real index of 0.
  std::uint32_t trade_idx = 0;
  std::optional<double> liq_after;
  friend bool operator==(const GridFill&, const GridFill&) = default;
};

struct EquityPoint {
  std::int64_t ts_ms = 0;
  double equity = 0;
  double drawdown_pct = 0;
  friend bool operator==(const EquityPoint&, const EquityPoint&) = default;
};

struct SkippedSignal {
  std::int64_t ts_ms = 0;
  double exec_price = 0;
  double committed_cash = 0;
  // The initial value matters only for a row built in code: the key is required on reading, so a
  // missing reason isn't taken for this one.
  SkipReason reason = SkipReason::ChopFilter;
  friend bool operator==(const SkippedSignal&, const SkippedSignal&) = default;
};

}  // namespace talvor::engine

namespace talvor::json {

// The array form needs 29 values, through `pnl_std_dev`.
template <>
struct Record<engine::SweepRow> {
  using T = engine::SweepRow;
  static constexpr std::string_view name = "SweepRow";
  // The order is part of the format, because the array form is read by position. `pnl_std_dev` is
  // the 29th entry and the last required one; the 11 after it are defaulted, so a shorter array
  // can stop there. Defaulted entries further up, such as `grid_shape` in 8th place, still take up
  // a slot. A new field belongs at the end and must be defaulted: put in the middle, it would
  // shift each later value onto the wrong member, and a required one at the end would turn away
  // the shorter arrays.
  static constexpr auto fields =
      std::tuple{required("rsi_period", &T::rsi_period),
                 required("rsi_entry", &T::rsi_entry),
                 required("tp_pct", &T::tp_pct),
                 required("orders", &T::orders),
                 required("coverage_pct", &T::coverage_pct),
                 required("multiplier_pct", &T::multiplier_pct),
                 required("log_coef", &T::log_coef),
                 defaulted("grid_shape", &T::grid_shape),
                 defaulted("power_coef", &T::power_coef),
                 required("adx_period", &T::adx_period),
                 required("adx_threshold", &T::adx_threshold),
                 optional("entry", &T::entry).omit_if_none(),
                 defaulted("exit_mode", &T::exit_mode),
                 defaulted("trail_activation_pct", &T::trail_activation_pct),
                 defaulted("trail_distance_pct", &T::trail_distance_pct),
                 defaulted("exit_base", &T::exit_base),
                 required("net_profit", &T::net_profit),
                 required("total_return_pct", &T::total_return_pct),
                 required("closed_trades", &T::closed_trades),
                 required("trades_filter_passed", &T::trades_filter_passed),
                 required("win_rate_pct", &T::win_rate_pct),
                 required("gross_profit", &T::gross_profit),
                 required("gross_loss", &T::gross_loss),
                 required("profit_factor", &T::profit_factor),
                 required("max_drawdown", &T::max_drawdown),
                 required("max_drawdown_pct", &T::max_drawdown_pct),
                 required("recovery_factor", &T::recovery_factor),
                 required("final_equity", &T::final_equity),
                 required("pnl_std_dev", &T::pnl_std_dev),
                 defaulted("max_trade_days", &T::max_trade_days),
                 defaulted("open_trade_days", &T::open_trade_days),
                 defaulted("open_trade_pnl_pct", &T::open_trade_pnl_pct),
                 defaulted("liquidated", &T::liquidated),
                 defaulted("liq_ts_ms", &T::liq_ts_ms).omit_if_none(),
                 defaulted("liq_price", &T::liq_price).omit_if_none(),
                 defaulted("min_liq_dist_pct", &T::min_liq_dist_pct).omit_if_none(),
                 defaulted("margin_skips", &T::margin_skips),
                 defaulted("grid_cut", &T::grid_cut),
                 defaulted("lot_skips", &T::lot_skips),
                 defaulted("lot_cut", &T::lot_cut)};
};

// An explicit specialisation must be declared before its first use would instantiate the primary
// template. Keeping it beside the struct means that code which sees the type also sees its
// mapping.
template <>
struct Record<engine::DetailedTrade> {
  using T = engine::DetailedTrade;
  static constexpr std::string_view name = "DetailedTrade";
  // `equity_after`, the 13th entry, is the last required one. A record without `orders_placed`
  // gets 0, which already means that the whole grid was placed, so the older meaning needs no
  // special case.
  static constexpr auto fields =
      std::tuple{required("idx", &T::idx),
                 required("entry_ts_ms", &T::entry_ts_ms),
                 required("entry_price", &T::entry_price),
                 required("exit_ts_ms", &T::exit_ts_ms),
                 required("exit_price", &T::exit_price),
                 required("qty", &T::qty),
                 required("gross_pnl", &T::gross_pnl),
                 required("entry_fee", &T::entry_fee),
                 required("exit_fee", &T::exit_fee),
                 defaulted("funding_fee", &T::funding_fee),
                 defaulted("liq_loss", &T::liq_loss),
                 required("net_pnl", &T::net_pnl),
                 required("equity_after", &T::equity_after),
                 defaulted("first_price", &T::first_price),
                 defaulted("first_qty", &T::first_qty),
                 defaulted("orders_filled", &T::orders_filled),
                 defaulted("peak_cash", &T::peak_cash),
                 defaulted("cycle_budget", &T::cycle_budget),
                 defaulted("exit_reason", &T::exit_reason),
                 defaulted("liq_at_entry", &T::liq_at_entry).omit_if_none(),
                 defaulted("orders_placed", &T::orders_placed)};
};

template <>
struct Record<engine::OpenPositionAtEnd> {
  using T = engine::OpenPositionAtEnd;
  static constexpr std::string_view name = "OpenPositionAtEnd";
  // `funding_fee` is defaulted although required keys follow it, so an object may leave it out
  // while both fees after it must be present. From `idx` on, nothing is required.
  static constexpr auto fields =
      std::tuple{required("entry_ts_ms", &T::entry_ts_ms),
                 required("entry_price", &T::entry_price),
                 required("end_ts_ms", &T::end_ts_ms),
                 required("end_price", &T::end_price),
                 required("qty", &T::qty),
                 required("floating_pnl", &T::floating_pnl),
                 defaulted("funding_fee", &T::funding_fee),
                 required("entry_fee", &T::entry_fee),
                 required("exit_fee_estimate", &T::exit_fee_estimate),
                 defaulted("idx", &T::idx),
                 defaulted("first_price", &T::first_price),
                 defaulted("first_qty", &T::first_qty),
                 defaulted("orders_filled", &T::orders_filled),
                 defaulted("peak_cash", &T::peak_cash),
                 defaulted("cycle_budget", &T::cycle_budget),
                 defaulted("liq_at_entry", &T::liq_at_entry).omit_if_none(),
                 defaulted("liq_at_end", &T::liq_at_end).omit_if_none(),
                 defaulted("orders_placed", &T::orders_placed)};
};

template <>
struct Record<engine::GridFill> {
  using T = engine::GridFill;
  static constexpr std::string_view name = "GridFill";
  // An empty `liq_after` is left out on writing, and a missing key reads back as no value, so the
  // fill survives a round trip unchanged.
  static constexpr auto fields = std::tuple{
      required("ts_ms", &T::ts_ms), required("price", &T::price), required("qty", &T::qty),
      defaulted("trade_idx", &T::trade_idx), defaulted("liq_after", &T::liq_after).omit_if_none()};
};

template <>
struct Record<engine::EquityPoint> {
  using T = engine::EquityPoint;
  static constexpr std::string_view name = "EquityPoint";
  // No key may be missing here: a gap filled with 0 would look like an account that had lost
  // everything.
  static constexpr auto fields =
      std::tuple{required("ts_ms", &T::ts_ms), required("equity", &T::equity),
                 required("drawdown_pct", &T::drawdown_pct)};
};

template <>
struct Record<engine::SkippedSignal> {
  using T = engine::SkippedSignal;
  static constexpr std::string_view name = "SkippedSignal";
  // `reason` is required, unlike `exit_reason` of a closed trade, which may be absent.
  static constexpr auto fields =
      std::tuple{required("ts_ms", &T::ts_ms), required("exec_price", &T::exec_price),
                 required("committed_cash", &T::committed_cash), required("reason", &T::reason)};
};

}  // namespace talvor::json
