#pragma once
// The stand-in's synthetic market on its live stream, so that a chart watched
// in the demo or a test moves: for the chart the client watches last, a
// candle that moves as a random walk and closes when its timeframe ends (then
// sent once more with confirm true); tickers of that symbol and the watch
// list's; the market connection's status; and progress of the running jobs.
// Events go out at the rate given, spread over ticks of 10 ms.

#include <cstdint>
#include <memory>

namespace talvor::standin {

class DaemonState;
class WsStandin;

struct MarketFeedOptions {
  double events_per_second = 4;
  std::uint64_t seed = 1;  // the random walk repeats for a seed
};

class MarketFeed {
 public:
  // Starts at once on a thread of its own; runs until destroyed. `state` and
  // `live` must outlive it.
  MarketFeed(DaemonState& state, WsStandin& live, MarketFeedOptions options);
  ~MarketFeed();
  MarketFeed(const MarketFeed&) = delete;
  MarketFeed& operator=(const MarketFeed&) = delete;

  std::uint64_t events_sent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvor::standin
