#pragma once
// The stand-in's in-memory server: what the API routes read and change. It
// behaves like a server in the ways tests and the demo look at: exchange
// connections with their keys, coins that start, pause and stop into the
// archive (and coins that did not come back after a restart), a watch list
// per connection, a trade journal, candles and instruments for a few symbols,
// jobs, the candle cache and log lines.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access_token.hpp"
#include "lab_work.hpp"
#include "market_path.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/proto/archive.hpp"
#include "talvor/proto/cache_stats.hpp"
#include "talvor/proto/coin_status.hpp"
#include "talvor/proto/connections.hpp"
#include "talvor/proto/exchange_keys.hpp"
#include "talvor/proto/instruments.hpp"
#include "talvor/proto/jobs.hpp"
#include "talvor/proto/klines.hpp"
#include "talvor/proto/server_info.hpp"
#include "talvor/proto/trades.hpp"

namespace talvor::standin {

// The stand-in's "now" unless a caller sets another (the demo takes the clock).
inline constexpr std::int64_t kStandinNowMs = 1'760'000'000'000;

// The length of one candle of the timeframe.
std::int64_t interval_ms(engine::Timeframe tf);

class DaemonState {
 public:
  DaemonState();

  std::mutex mutex;  // held by a route while it reads or changes the state

  // The token the API and the live stream let in; a rotation replaces it.
  std::shared_ptr<AccessToken> access_token = std::make_shared<AccessToken>("");
  std::int64_t now_ms = kStandinNowMs;
  std::uint32_t protocol_version = 57;
  std::string version = "1.6.1-standin";
  std::vector<proto::ConnectionView> connections;
  std::int64_t next_connection_id = 1;
  std::uint32_t max_connections = 4;
  std::map<std::int64_t, proto::ExchangeKeysStatus> keys;       // by connection
  std::map<std::int64_t, std::vector<std::string>> watchlists;  // by connection
  std::vector<proto::TradeView> trades;                         // oldest first
  std::int64_t next_trade_id = 1000;
  std::int64_t next_cycle_id = 100;
  std::vector<proto::InstrumentView> instruments;
  std::vector<proto::LogLineView> logs;
  std::vector<proto::CoinStatusView> coins;
  std::vector<proto::NotResumedCoin> not_resumed;
  std::vector<proto::ArchivedCoinView> archive;
  std::int64_t next_archive_id = 1;
  std::vector<proto::JobView> jobs;
  std::int64_t next_job_id = 1;
  std::map<std::int64_t, JobWork> lab_work;  // by job id: what the job makes
  std::optional<ReportWork> report;          // the one report the server holds
  std::uint64_t next_report_id = 1;
  proto::CacheStats cache;
  // Sends a text frame to every client of the live stream; unset: nobody listens.
  std::function<void(const std::string&)> publish;

  const proto::ConnectionView* find_connection(std::int64_t id) const;

  // The coins list as a coin command answers it: the running and the
  // not-resumed coins of one connection, or of all of them, with the time of
  // the newest entry the journal holds for them.
  proto::CoinsResponse coins_of(std::int64_t connection) const;
  proto::CoinsResponse all_coins() const;

  // The running coin of a connection, or none.
  proto::CoinStatusView* find_coin(std::int64_t connection, const std::string& symbol);
  // The coin of a connection that did not resume, or none.
  proto::NotResumedCoin* find_not_resumed(std::int64_t connection, const std::string& symbol);
  // Stops a coin: it leaves the coins list and enters the archive.
  void archive_coin(std::int64_t connection, const std::string& symbol, std::string stop_kind);
  // Closes a coin's position at the instrument's price: the journal books
  // the close and the coin's result grows by it.
  void close_position(proto::CoinStatusView& coin, double share, std::string kind);
  // Opens a position with the first `filled` orders of the coin's grid filled,
  // its entry at `entry_price` (the market's price now when none is given),
  // each fill booked in the journal at its time in `fill_times` (now when
  // there is none).
  void open_position(proto::CoinStatusView& coin, std::uint32_t filled = 1,
                     std::optional<double> entry_price = std::nullopt,
                     const std::vector<std::int64_t>& fill_times = {});

  const proto::InstrumentView* find_instrument(const std::string& symbol) const;
  // The market of a symbol: every price, candle and ticker of it comes from
  // this one path, so they all agree.
  MarketPath market_of(const std::string& symbol) const;
  // The market's price of a symbol now.
  double price_of(const std::string& symbol) const;
  // Candles of a known symbol, one per interval, the last one ending before
  // `end_ms`; none begins after now, and the one under way goes up to now.
  std::vector<proto::WireKline> klines(const std::string& symbol, std::int64_t interval_ms,
                                       std::uint32_t limit, std::int64_t end_ms) const;

 private:
  // Job 1: a finished Talvor sweep, so the lab has rows from the start.
  void seed_finished_sweep();
};

// A coin's grid from an entry price: the entry order, then the averaging
// orders below it, with the quantity each buys.
struct GridLevels {
  std::vector<double> prices;
  std::vector<double> qty;
};
GridLevels grid_for(const proto::CoinConfig& config, double entry_price);

// The masked form the server shows of a key.
std::string masked(const std::string& key);

}  // namespace talvor::standin
