#pragma once
// The stand-in's synthetic market, a function of time alone. Each minute is
// a bar of its own (open and close on the minute, a high and a low between),
// and the price inside a minute runs from its open through its high and low
// to its close. Every candle of every timeframe is made of these minutes, so
// a day's candle holds its hours' candles, every timeframe agrees on the price
// at a moment, and the live candle is the same candle a later reload reads.

#include <cstdint>
#include <string_view>

#include "talvor/proto/klines.hpp"

namespace talvor::standin {

// A draw in [-1, 1) for a symbol, an index and a draw number.
double market_noise(std::string_view symbol, std::int64_t index, int draw);

class MarketPath {
 public:
  // The path of a symbol whose instrument lists `base`.
  MarketPath(std::string_view symbol, double base);

  double price_at(std::int64_t at_ms) const;
  // The candle that starts at `start_ms` and lasts `length_ms`, as far as it
  // has gone at `now_ms` (whole when it ended before).
  proto::WireKline candle(std::int64_t start_ms, std::int64_t length_ms, std::int64_t now_ms) const;

 private:
  struct Minute {
    double open, high, low, close;
    bool high_first;
  };
  double on_the_minute(std::int64_t minute) const;
  Minute minute(std::int64_t index) const;

  std::uint64_t seed_;
  double base_;
  double phases_[7];
};

// The price of a symbol whose instrument lists `base`, at a moment.
double market_price(std::string_view symbol, double base, std::int64_t at_ms);

}  // namespace talvor::standin
