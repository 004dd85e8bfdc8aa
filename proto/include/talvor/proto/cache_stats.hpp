/*
 * Defines the JSON shape of a storage report: a CacheStats holds the overall figures and a list of
 * CacheSeries, one row count and time span each, and the Record specialisations below map both to
 * and from JSON.
 */
#pragma once
// The server's two candle stores: the chart cache, per instrument and
// timeframe, and the history kept for sweeps.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::proto {

struct CacheSeries {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  std::int64_t rows = 0;
  std::int64_t oldest_ms = 0;
  std::int64_t newest_ms = 0;
  friend bool operator==(const CacheSeries&, const CacheSeries&) = default;
};

// The totals are carried as sent; nothing here checks total_rows against the sum of the rows in
// series.
struct CacheStats {
  std::vector<CacheSeries> series;
  std::int64_t total_rows = 0;
  std::int64_t db_bytes = 0;
  std::int64_t backtest_bytes = 0;
  friend bool operator==(const CacheStats&, const CacheStats&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::CacheSeries> {
  using T = proto::CacheSeries;
  static constexpr std::string_view name = "CacheSeries";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol), required("interval", &T::interval),
                 required("rows", &T::rows), required("oldest_ms", &T::oldest_ms),
                 required("newest_ms", &T::newest_ms)};
};

// Field order is also the order of the array form, which may stop after db_bytes: backtest_bytes
// is defaulted and then stays 0.
template <>
struct Record<proto::CacheStats> {
  using T = proto::CacheStats;
  static constexpr std::string_view name = "CacheStats";
  static constexpr auto fields = std::tuple{
      required("series", &T::series), required("total_rows", &T::total_rows),
      required("db_bytes", &T::db_bytes), defaulted("backtest_bytes", &T::backtest_bytes)};
};

}  // namespace talvor::json
