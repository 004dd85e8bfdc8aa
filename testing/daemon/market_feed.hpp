#pragma once
// The stand-in's synthetic market on its live stream, so that a chart watched
// in the demo or a test moves: for the chart the client watches last, its
// candle as the synthetic market makes it, closed when its timeframe ends (then
// sent once more with confirm true); tickers of that symbol and the watch
// list's, at the same market's price; and the market connection's status (the
// lab's jobs report their own progress as they run).
// Events go out at the rate given, spread over ticks of 10 ms.

#include <cstdint>
#include <memory>

namespace talvor::standin {

class DaemonState;
class WsStandin;

struct MarketFeedOptions {
  double events_per_second = 4;
  // The state's "now" follows the clock (the demo), so a chart loaded later
  // still ends at the live candle.
  bool follows_clock = false;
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
