#pragma once
// A coin's whole strategy configuration, as the interface builds it, the server
// receives it and returns it inside coin status, the archive and reports. Two
// strategies share it: a talvor coin uses the entry, exit and grid fields; a
// korrivane coin carries its own parameters under `korrivane` and fills the
// talvor fields with neutral values, since the record requires them.
// Value ranges are the server's to check; this record checks only JSON types
// and integer widths.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/engine/entry.hpp"
#include "talvor/engine/heikin_ashi.hpp"
#include "talvor/engine/korrivane.hpp"
#include "talvor/engine/ma.hpp"
#include "talvor/engine/sim.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/enums.hpp"

namespace talvor::proto {

struct KorrivaneParams {
  std::uint32_t sma_period = 0;  // period of the centre line, bars
  engine::LineType line_type = engine::LineType::Sma;
  double band_pct = 0;  // half-width of the buffer around the line
  engine::Sides sides = engine::Sides::Both;
  double stop_pct = 0;                          // stop distance from the entry price
  std::vector<engine::TakeProfitStep> targets;  // by ascending distance
  engine::CandleType candle_type = engine::CandleType::Japanese;
  engine::FirstEntry first_entry = engine::FirstEntry::FlipOnly;
  friend bool operator==(const KorrivaneParams&, const KorrivaneParams&) = default;
};

struct CoinConfig {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  StrategyKind strategy = StrategyKind::Talvor;
  std::optional<KorrivaneParams> korrivane;
  double margin = 0;  // the coin's budget in the quote currency
  double leverage = 0;
  // One RSI condition beside the entry filters; with no `entry` and a period
  // above 0 it means one RSI entry filter.
  std::uint32_t rsi_period = 0;
  double rsi_entry = 0;
  std::optional<engine::EntryFilters> entry;
  double tp_pct = 0;
  std::uint32_t adx_period = 0;
  double adx_threshold = 0;
  engine::ExitMode exit_mode = engine::ExitMode::Fixed;
  double trail_activation_pct = 0;
  double trail_distance_pct = 0;
  engine::ExitBase exit_base = engine::ExitBase::Average;
  std::uint32_t orders = 0;  // grid orders, the entry order included
  double coverage_pct = 0;
  double multiplier_pct = 0;
  double log_coef = 0;
  engine::GridShape grid_shape = engine::GridShape::Offset;
  double power_coef = 0;
  bool reinvest = false;
  std::uint8_t reinvest_pct = 100;
  friend bool operator==(const CoinConfig&, const CoinConfig&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::KorrivaneParams> {
  using T = proto::KorrivaneParams;
  static constexpr std::string_view name = "KorrivaneParams";
  static constexpr auto fields = std::tuple{
      required("sma_period", &T::sma_period),    defaulted("line_type", &T::line_type),
      required("band_pct", &T::band_pct),        defaulted("sides", &T::sides),
      required("stop_pct", &T::stop_pct),        defaulted("targets", &T::targets).omit_if_empty(),
      defaulted("candle_type", &T::candle_type), defaulted("first_entry", &T::first_entry)};
};

// "margin_usdt" is an older name of `margin`; given both, the record is refused
// as a duplicate `margin`.
template <>
struct Record<proto::CoinConfig> {
  using T = proto::CoinConfig;
  static constexpr std::string_view name = "CoinConfig";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol),
                 required("interval", &T::interval),
                 defaulted("strategy", &T::strategy),
                 optional("korrivane", &T::korrivane).omit_if_none(),
                 required("margin", &T::margin).alias("margin_usdt"),
                 required("leverage", &T::leverage),
                 required("rsi_period", &T::rsi_period),
                 required("rsi_entry", &T::rsi_entry),
                 optional("entry", &T::entry).omit_if_none(),
                 required("tp_pct", &T::tp_pct),
                 required("adx_period", &T::adx_period),
                 required("adx_threshold", &T::adx_threshold),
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
                 defaulted("reinvest", &T::reinvest),
                 defaulted("reinvest_pct", &T::reinvest_pct)};
};

}  // namespace talvor::json
