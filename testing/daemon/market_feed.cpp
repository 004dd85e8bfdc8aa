#include "market_feed.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "daemon_state.hpp"
#include "market_path.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/live_stream.hpp"
#include "ws_standin.hpp"

namespace talvor::standin {

namespace {

constexpr auto kTick = std::chrono::milliseconds(10);
constexpr std::int64_t kMarketEveryMs = 5'000;

std::int64_t wall_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The candle of one watched chart as it forms.
struct FormingCandle {
  proto::WatchChart chart;
  proto::WireKline candle;
};

}  // namespace

struct MarketFeed::Impl {
  DaemonState& state;
  WsStandin& live;
  MarketFeedOptions options;
  std::optional<FormingCandle> forming;
  std::optional<std::string> last_watch_text;
  std::atomic<std::uint64_t> sent{0};
  std::int64_t next_market_ms = 0;
  // Which event comes next (mostly candle steps, every tenth a ticker), and
  // whose ticker: apart, so every symbol's turn comes round whatever the mix.
  std::size_t event_turn = 0;
  std::size_t ticker_turn = 0;
  std::jthread thread;

  Impl(DaemonState& s, WsStandin& l, MarketFeedOptions o) : state(s), live(l), options(o) {}

  void send(const proto::WsServerEvent& event) {
    live.broadcast(json::to_text(event));
    sent.fetch_add(1, std::memory_order_relaxed);
  }

  // The chart the client asked for last; a new one starts its candle afresh.
  void follow_watch() {
    auto text = live.last_received();
    if (!text || text == last_watch_text) return;
    last_watch_text = text;
    auto op = json::from_text<proto::WsClientOp>(*text);
    if (!op) return;
    const auto& chart = std::get<proto::WatchChart>(*op);
    forming = FormingCandle{chart, {}};
  }

  // The live candle as the market has made it so far: the same candle a
  // reload of the chart reads later. A candle whose time is up is sent
  // closed first.
  void step_candle() {
    auto& [chart, candle] = *forming;
    const std::int64_t length = interval_ms(chart.interval);
    const std::int64_t now = wall_ms();
    const std::int64_t start = now / length * length;
    std::optional<MarketPath> path;
    {
      std::lock_guard lock(state.mutex);
      if (state.find_instrument(chart.symbol) == nullptr) return;
      path.emplace(state.market_of(chart.symbol));
    }
    if (candle.start_ts_ms != 0 && start != candle.start_ts_ms) {
      send(proto::KlineEvent{chart.symbol, chart.interval,
                             path->candle(candle.start_ts_ms, length, now), true});
    }
    candle = path->candle(start, length, now);
    send(proto::KlineEvent{chart.symbol, chart.interval, candle, false});
  }

  void send_ticker() {
    std::vector<std::string> symbols;
    if (forming) symbols.push_back(forming->chart.symbol);
    {
      std::lock_guard lock(state.mutex);
      for (const auto& [connection, list] : state.watchlists) {
        for (const std::string& s : list) {
          if (std::ranges::find(symbols, s) == symbols.end()) symbols.push_back(s);
        }
      }
    }
    if (symbols.empty()) return;
    const std::string symbol = symbols[ticker_turn++ % symbols.size()];
    constexpr std::int64_t kDayMs = 86'400'000;
    const std::int64_t now = wall_ms();
    const MarketPath path = [&] {
      std::lock_guard lock(state.mutex);
      return state.market_of(symbol);
    }();
    const double price = path.price_at(now);
    const double day_ago = path.price_at(now - kDayMs);
    send(proto::TickerEvent{symbol, price, price / day_ago - 1});
  }

  void run(const std::stop_token& stop) {
    double credit = 0;
    auto next_tick = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
      next_tick += kTick;
      std::this_thread::sleep_until(next_tick);
      const std::int64_t now = wall_ms();
      if (options.follows_clock) {
        std::lock_guard lock(state.mutex);
        state.now_ms = now;
      }
      follow_watch();
      if (now >= next_market_ms) {
        send(proto::MarketEvent{true});
        next_market_ms = now + kMarketEveryMs;
      }
      credit += options.events_per_second * std::chrono::duration<double>(kTick).count();
      // Mostly candle steps; every tenth event a ticker.
      for (; credit >= 1; credit -= 1) {
        if (forming && event_turn++ % 10 != 9) {
          step_candle();
        } else {
          send_ticker();
        }
      }
    }
  }
};

MarketFeed::MarketFeed(DaemonState& state, WsStandin& live, MarketFeedOptions options)
    : impl_(std::make_unique<Impl>(state, live, options)) {
  impl_->thread = std::jthread([impl = impl_.get()](std::stop_token stop) { impl->run(stop); });
}

MarketFeed::~MarketFeed() = default;  // the thread is asked to stop and joined

std::uint64_t MarketFeed::events_sent() const {
  return impl_->sent.load(std::memory_order_relaxed);
}

}  // namespace talvor::standin
