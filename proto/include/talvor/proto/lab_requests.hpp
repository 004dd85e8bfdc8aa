#pragma once
// The requests that start the lab's server jobs: a backtest report, a sweep of
// either strategy family, a calculator job. The interface sends them as command
// arguments; they go on, written again, as request bodies. A sweep's request
// also carries what the server fills in when it records the job (margin table,
// lot rules, fallback flags, row-rule version), so a job restarted from its
// stored request keeps all of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/engine/entry.hpp"
#include "talvor/engine/korrivane_sweep.hpp"
#include "talvor/engine/liquidation.hpp"
#include "talvor/engine/lot_rules.hpp"
#include "talvor/engine/talvor_axes.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/coin_config.hpp"

namespace talvor::proto {

struct ReportRequest {
  CoinConfig config;
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;         // the window's last millisecond, included
  std::optional<double> deposit;  // none: equal to the configuration's margin
  friend bool operator==(const ReportRequest&, const ReportRequest&) = default;
};

struct SweepRequest {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  engine::TalvorAxes axes;
  std::uint32_t adx_period = 0;
  double adx_threshold = 0;
  double margin = 0;
  double leverage = 0;
  double min_trade_days = 0;  // the longest a trade may last for a row to pass; 0: no limit
  double min_gap_pct = 0;
  double oos_pct = 0;  // holdout share of the period, at its recent end
  bool reinvest = false;
  std::uint8_t reinvest_pct = 100;
  std::optional<double> deposit;
  std::optional<engine::MmrTable> mmr;
  bool mmr_fallback = false;
  std::optional<engine::LotRules> lot;
  bool lot_fallback = false;
  std::uint32_t row_rules = 0;
  friend bool operator==(const SweepRequest&, const SweepRequest&) = default;
};

struct KorrivaneSweepRequest {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  engine::KorrivaneAxes axes;
  double margin = 0;
  double leverage = 0;
  double oos_pct = 0;
  std::optional<double> deposit;
  std::optional<engine::MmrTable> mmr;
  bool mmr_fallback = false;
  std::optional<engine::LotRules> lot;
  bool lot_fallback = false;
  std::uint32_t row_rules = 0;
  friend bool operator==(const KorrivaneSweepRequest&, const KorrivaneSweepRequest&) = default;
};

struct CalcJobRequest {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  double margin = 0;
  std::uint32_t max_orders = 0;
  double min_gap_pct = 0;
  std::optional<engine::EntryFilters> entry;  // none: every bar is an entry point
  friend bool operator==(const CalcJobRequest&, const CalcJobRequest&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::ReportRequest> {
  using T = proto::ReportRequest;
  static constexpr std::string_view name = "ReportRequest";
  static constexpr auto fields =
      std::tuple{required("config", &T::config), required("from_ms", &T::from_ms),
                 required("to_ms", &T::to_ms), defaulted("deposit", &T::deposit).omit_if_none()};
};

// "margin_usdt" is read as `margin`; the array form needs its first 10 values.
template <>
struct Record<proto::SweepRequest> {
  using T = proto::SweepRequest;
  static constexpr std::string_view name = "SweepRequest";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol),
                 required("interval", &T::interval),
                 required("from_ms", &T::from_ms),
                 required("to_ms", &T::to_ms),
                 required("axes", &T::axes),
                 required("adx_period", &T::adx_period),
                 required("adx_threshold", &T::adx_threshold),
                 required("margin", &T::margin).alias("margin_usdt"),
                 required("leverage", &T::leverage),
                 required("min_trade_days", &T::min_trade_days),
                 defaulted("min_gap_pct", &T::min_gap_pct),
                 defaulted("oos_pct", &T::oos_pct),
                 defaulted("reinvest", &T::reinvest),
                 defaulted("reinvest_pct", &T::reinvest_pct),
                 defaulted("deposit", &T::deposit).omit_if_none(),
                 defaulted("mmr", &T::mmr).omit_if_none(),
                 defaulted("mmr_fallback", &T::mmr_fallback),
                 defaulted("lot", &T::lot).omit_if_none(),
                 defaulted("lot_fallback", &T::lot_fallback).omit_if_false(),
                 defaulted("row_rules", &T::row_rules)};
};

// No alias here: "margin_usdt" is an undeclared key. The array form needs 7 values.
template <>
struct Record<proto::KorrivaneSweepRequest> {
  using T = proto::KorrivaneSweepRequest;
  static constexpr std::string_view name = "KorrivaneSweepRequest";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol),
                 required("interval", &T::interval),
                 required("from_ms", &T::from_ms),
                 required("to_ms", &T::to_ms),
                 required("axes", &T::axes),
                 required("margin", &T::margin),
                 required("leverage", &T::leverage),
                 defaulted("oos_pct", &T::oos_pct),
                 defaulted("deposit", &T::deposit).omit_if_none(),
                 defaulted("mmr", &T::mmr).omit_if_none(),
                 defaulted("mmr_fallback", &T::mmr_fallback),
                 defaulted("lot", &T::lot).omit_if_none(),
                 defaulted("lot_fallback", &T::lot_fallback).omit_if_false(),
                 defaulted("row_rules", &T::row_rules)};
};

template <>
struct Record<proto::CalcJobRequest> {
  using T = proto::CalcJobRequest;
  static constexpr std::string_view name = "CalcJobRequest";
  static constexpr auto fields = std::tuple{required("symbol", &T::symbol),
                                            required("interval", &T::interval),
                                            required("from_ms", &T::from_ms),
                                            required("to_ms", &T::to_ms),
                                            required("margin", &T::margin),
                                            required("max_orders", &T::max_orders),
                                            defaulted("min_gap_pct", &T::min_gap_pct),
                                            defaulted("entry", &T::entry).omit_if_none()};
};

}  // namespace talvor::json
