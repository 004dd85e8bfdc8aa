/*
 * Describes candles and pages of them as plain structs, with field tables that tie each JSON key
 * to a member for the shared codec. The live stream's KlineEvent embeds the same WireKline, so a
 * key changed here changes both history pages and live events.
 */
#pragma once
// Candles as the server keeps them: pages of history for the chart, and the
// live candle inside a stream event.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::proto {

struct WireKline {
  std::int64_t start_ts_ms = 0;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;
  double turnover = 0;  // value traded, in the quote currency
  // Prices compare exactly, without tolerance, and a candle holding a NaN is unequal even to
  // itself.
  friend bool operator==(const WireKline&, const WireKline&) = default;
};

struct KlinesResponse {
  std::string symbol;
  // Candles carry neither symbol nor interval, so the page states both once for all its klines.
  engine::Timeframe interval = engine::Timeframe::M1;
  std::vector<WireKline> klines;
  friend bool operator==(const KlinesResponse&, const KlinesResponse&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::WireKline> {
  using T = proto::WireKline;
  static constexpr std::string_view name = "WireKline";
  // Order counts too: the array form goes by position, so swapping two of these doubles would
  // misread prices without a type error.
  static constexpr auto fields = std::tuple{required("start_ts_ms", &T::start_ts_ms),
                                            required("open", &T::open),
                                            required("high", &T::high),
                                            required("low", &T::low),
                                            required("close", &T::close),
                                            required("volume", &T::volume),
                                            required("turnover", &T::turnover)};
};

template <>
struct Record<proto::KlinesResponse> {
  using T = proto::KlinesResponse;
  static constexpr std::string_view name = "KlinesResponse";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol), required("interval", &T::interval),
                 required("klines", &T::klines)};
};

}  // namespace talvor::json
