#pragma once
// The calculator's findings, carried from the server to the interface: how deep
// the market went against each entry (Excursions) and the DCA grid it proposes
// for one take-profit level (CalcResult). Every key is always present.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

// One depth level: the share of cycles whose drawdown went deeper than it.
struct DepthShare {
  double depth_pct = 0;
  double share = 0;  // 0 to 1
  std::uint64_t points = 0;
  std::uint64_t events = 0;  // separate drops; bottoms less than a day apart count once
  friend bool operator==(const DepthShare&, const DepthShare&) = default;
};

struct Excursions {
  std::uint64_t points = 0;  // cycles counted
  std::uint64_t horizon_bars = 0;
  std::vector<DepthShare> depth;
  // (p, d): p percent of the cycles went no deeper than d percent.
  std::vector<std::pair<double, double>> percentile;
  double max_depth_pct = 0;
  friend bool operator==(const Excursions&, const Excursions&) = default;
};

// One candidate depth of the grid and what it would cost.
struct CoverageRow {
  double coverage_pct = 0;
  double share_beyond = 0;
  double avg_ratio = 0;  // prices are fractions of the entry price
  double required_rebound_pct = 0;
  double close_loss = 0;
  double cycles_to_recover = 0;
  bool thin = false;  // rests on too few separate drops to count
  friend bool operator==(const CoverageRow&, const CoverageRow&) = default;
};

// One order of the proposed grid, the entry order first.
struct Rung {
  double depth_pct = 0;
  double price_ratio = 0;
  double cost = 0;
  double avg_ratio = 0;
  double required_rebound_pct = 0;
  double budget_used = 0;  // 0 to 1
  bool placeable = false;  // false: below the instrument's least order size
  friend bool operator==(const Rung&, const Rung&) = default;
};

// Ranges around the plan, lowest first, from which a sweep can start.
struct AxesWindow {
  std::pair<double, double> coverage;
  std::pair<std::uint32_t, std::uint32_t> orders;
  std::pair<double, double> multiplier;
  std::pair<double, double> power;
  std::pair<double, double> tp;
  std::uint64_t combinations = 0;
  friend bool operator==(const AxesWindow&, const AxesWindow&) = default;
};

struct CalcResult {
  double coverage_pct = 0;
  std::uint32_t orders = 0;
  double multiplier_pct = 0;
  double power_coef = 0;  // the plan's grid has the "power" shape
  double tp_pct = 0;
  double share_beyond = 0;
  double rebound_needed_pct = 0;
  std::vector<CoverageRow> coverage_table;
  std::vector<Rung> ladder;
  AxesWindow axes;
  friend bool operator==(const CalcResult&, const CalcResult&) = default;
};

}  // namespace talvor::engine

namespace talvor::json {

template <>
struct Record<engine::DepthShare> {
  using T = engine::DepthShare;
  static constexpr std::string_view name = "DepthShare";
  static constexpr auto fields =
      std::tuple{required("depth_pct", &T::depth_pct), required("share", &T::share),
                 required("points", &T::points), required("events", &T::events)};
};

template <>
struct Record<engine::Excursions> {
  using T = engine::Excursions;
  static constexpr std::string_view name = "Excursions";
  static constexpr auto fields =
      std::tuple{required("points", &T::points), required("horizon_bars", &T::horizon_bars),
                 required("depth", &T::depth), required("percentile", &T::percentile),
                 required("max_depth_pct", &T::max_depth_pct)};
};

template <>
struct Record<engine::CoverageRow> {
  using T = engine::CoverageRow;
  static constexpr std::string_view name = "CoverageRow";
  static constexpr auto fields =
      std::tuple{required("coverage_pct", &T::coverage_pct),
                 required("share_beyond", &T::share_beyond),
                 required("avg_ratio", &T::avg_ratio),
                 required("required_rebound_pct", &T::required_rebound_pct),
                 required("close_loss", &T::close_loss),
                 required("cycles_to_recover", &T::cycles_to_recover),
                 required("thin", &T::thin)};
};

template <>
struct Record<engine::Rung> {
  using T = engine::Rung;
  static constexpr std::string_view name = "Rung";
  static constexpr auto fields =
      std::tuple{required("depth_pct", &T::depth_pct),
                 required("price_ratio", &T::price_ratio),
                 required("cost", &T::cost),
                 required("avg_ratio", &T::avg_ratio),
                 required("required_rebound_pct", &T::required_rebound_pct),
                 required("budget_used", &T::budget_used),
                 required("placeable", &T::placeable)};
};

template <>
struct Record<engine::AxesWindow> {
  using T = engine::AxesWindow;
  static constexpr std::string_view name = "AxesWindow";
  static constexpr auto fields = std::tuple{required("coverage", &T::coverage),
                                            required("orders", &T::orders),
                                            required("multiplier", &T::multiplier),
                                            required("power", &T::power),
                                            required("tp", &T::tp),
                                            required("combinations", &T::combinations)};
};

template <>
struct Record<engine::CalcResult> {
  using T = engine::CalcResult;
  static constexpr std::string_view name = "CalcResult";
  static constexpr auto fields = std::tuple{required("coverage_pct", &T::coverage_pct),
                                            required("orders", &T::orders),
                                            required("multiplier_pct", &T::multiplier_pct),
                                            required("power_coef", &T::power_coef),
                                            required("tp_pct", &T::tp_pct),
                                            required("share_beyond", &T::share_beyond),
                                            required("rebound_needed_pct", &T::rebound_needed_pct),
                                            required("coverage_table", &T::coverage_table),
                                            required("ladder", &T::ladder),
                                            required("axes", &T::axes)};
};

}  // namespace talvor::json
