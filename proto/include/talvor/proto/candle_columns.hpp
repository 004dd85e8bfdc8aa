#pragma once
// The candles under a report's price chart, column by column: each column once,
// with no object or key per candle.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::proto {

// Parallel columns: entry i of o, h, l and c belongs to the candle starting at
// t[i]. Their lengths are taken as they come.
struct CandleColumns {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;  // the run's timeframe
  engine::Timeframe display = engine::Timeframe::M1;   // the candles' timeframe
  std::vector<std::int64_t> t;
  std::vector<double> o;
  std::vector<double> h;
  std::vector<double> l;
  std::vector<double> c;
  friend bool operator==(const CandleColumns&, const CandleColumns&) = default;
};

}  // namespace talvor::proto

template <>
struct talvor::json::Record<talvor::proto::CandleColumns> {
  using T = proto::CandleColumns;
  static constexpr std::string_view name = "CandleColumns";
  static constexpr auto fields = std::tuple{required("symbol", &T::symbol),
                                            required("interval", &T::interval),
                                            required("display", &T::display),
                                            required("t", &T::t),
                                            required("o", &T::o),
                                            required("h", &T::h),
                                            required("l", &T::l),
                                            required("c", &T::c)};
};
