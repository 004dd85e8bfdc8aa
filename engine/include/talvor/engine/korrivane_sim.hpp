/*
 * Holds plain result records that are filled from JSON and written back to it; nothing here
 * computes a figure or checks one against another. Each struct is paired with a Record
 * specialization in talvor::json whose field tuple ties JSON keys to members, and the exit reason
 * with a name table. A member added to a struct but not to its tuple would still take part in
 * equality, yet be lost on a round trip through JSON.
 */
#pragma once
// What the server's simulation of the Korrivane strategy reports: its metrics,
// every closing (a target's share counts as a trade of its own) and every
// opening of a position.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "talvor/engine/korrivane.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::engine::korrivane_sim {

// The values index the name table below, so Liquidation, value 5, is names[5], "liquidation". A
// new reason needs its name at the same position there.
enum class ExitReason : std::uint8_t { Flip, Stop, Target, Forbidden, End, Liquidation };

// One opening can lead to several of these: a position that sells shares at two targets and the
// rest at a stop gives three closings but one Entry, so the two lists can't be paired by index.
struct ClosedTrade {
  Side side = Side::Long;
  std::int64_t entry_ts_ms = 0;
  std::int64_t exit_ts_ms = 0;
  double entry_price = 0;
  double exit_price = 0;
  double qty = 0;
  double pnl = 0;
  // Flip and Long are just the zero values of their enums; both keys are required, so a successful
  // read replaces them.
  ExitReason reason = ExitReason::Flip;
  friend bool operator==(const ClosedTrade&, const ClosedTrade&) = default;
};

struct Entry {
  std::int64_t ts_ms = 0;
  Side side = Side::Long;
  double price = 0;
  // None means no price was reported, which stays distinct from a reported 0.
  std::optional<double> liq_price;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Metrics {
  double net_profit = 0;
  double total_return_pct = 0;
  std::uint32_t closed_trades = 0;
  double win_rate_pct = 0;
  double gross_profit = 0;
  double gross_loss = 0;
  double profit_factor = 0;
  double max_drawdown = 0;
  double max_drawdown_pct = 0;
  double recovery_factor = 0;
  double final_equity = 0;
  bool liquidated = false;
  // These three optionals are independent of `liquidated`: no code here enforces that they agree
  // with it, so test each before use.
  std::optional<std::int64_t> liq_ts_ms;
  std::optional<double> liq_price;
  std::optional<double> min_liq_dist_pct;
  std::uint32_t margin_skips = 0;
  std::uint32_t lot_skips = 0;
  std::uint32_t targets_cut = 0;
  // Doubles are compared exactly, without tolerance, and a NaN in any of them makes a record
  // unequal even to itself.
  friend bool operator==(const Metrics&, const Metrics&) = default;
};

}  // namespace talvor::engine::korrivane_sim

namespace talvor::json {

template <>
struct EnumNames<engine::korrivane_sim::ExitReason> {
  static constexpr std::array<std::string_view, 6> names = {"flip",      "stop", "target",
                                                            "forbidden", "end",  "liquidation"};
};

template <>
struct Record<engine::korrivane_sim::ClosedTrade> {
  using T = engine::korrivane_sim::ClosedTrade;
  static constexpr std::string_view name = "ClosedTrade";
  static constexpr auto fields = std::tuple{required("side", &T::side),
                                            required("entry_ts_ms", &T::entry_ts_ms),
                                            required("exit_ts_ms", &T::exit_ts_ms),
                                            required("entry_price", &T::entry_price),
                                            required("exit_price", &T::exit_price),
                                            required("qty", &T::qty),
                                            required("pnl", &T::pnl),
                                            required("reason", &T::reason)};
};

template <>
struct Record<engine::korrivane_sim::Entry> {
  using T = engine::korrivane_sim::Entry;
  static constexpr std::string_view name = "Entry";
  // A missing liq_price reads as none, and none is written by leaving the key out, so the absence
  // survives a round trip.
  static constexpr auto fields = std::tuple{
      required("ts_ms", &T::ts_ms), required("side", &T::side), required("price", &T::price),
      defaulted("liq_price", &T::liq_price).omit_if_none()};
};

template <>
struct Record<engine::korrivane_sim::Metrics> {
  using T = engine::korrivane_sim::Metrics;
  static constexpr std::string_view name = "Metrics";
  // The keys from liquidated on may be absent and then keep the member defaults, while a missing
  // key before it fails the read. The flag and the three counters are written even when false or
  // 0; only the optionals are left out when empty.
  static constexpr auto fields =
      std::tuple{required("net_profit", &T::net_profit),
                 required("total_return_pct", &T::total_return_pct),
                 required("closed_trades", &T::closed_trades),
                 required("win_rate_pct", &T::win_rate_pct),
                 required("gross_profit", &T::gross_profit),
                 required("gross_loss", &T::gross_loss),
                 required("profit_factor", &T::profit_factor),
                 required("max_drawdown", &T::max_drawdown),
                 required("max_drawdown_pct", &T::max_drawdown_pct),
                 required("recovery_factor", &T::recovery_factor),
                 required("final_equity", &T::final_equity),
                 defaulted("liquidated", &T::liquidated),
                 defaulted("liq_ts_ms", &T::liq_ts_ms).omit_if_none(),
                 defaulted("liq_price", &T::liq_price).omit_if_none(),
                 defaulted("min_liq_dist_pct", &T::min_liq_dist_pct).omit_if_none(),
                 defaulted("margin_skips", &T::margin_skips),
                 defaulted("lot_skips", &T::lot_skips),
                 defaulted("targets_cut", &T::targets_cut)};
};

}  // namespace talvor::json
