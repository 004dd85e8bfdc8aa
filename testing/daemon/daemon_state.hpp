#pragma once
// The stand-in's in-memory server: what the API routes read and change. It
// behaves like a server in the ways tests and the demo look at: exchange
// connections, coins that start, pause and stop into the archive, a watch
// list per connection, a trade journal, candles and instruments for a few
// symbols, key status, jobs, the candle cache and log lines.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

// The length of one candle of the timeframe.
std::int64_t interval_ms(engine::Timeframe tf);

class DaemonState {
 public:
  DaemonState();

  std::mutex mutex;  // held by a route while it reads or changes the state

  std::uint32_t protocol_version = 57;
  std::string version = "1.6.1-standin";
  std::vector<proto::ConnectionView> connections;
  std::int64_t next_connection_id = 1;
  std::map<std::int64_t, std::vector<std::string>> watchlists;  // by connection
  std::vector<proto::TradeView> trades;
  std::vector<proto::InstrumentView> instruments;
  proto::ExchangeKeysStatus keys;
  std::vector<proto::LogLineView> logs;
  std::vector<proto::CoinStatusView> coins;
  std::vector<proto::ArchivedCoinView> archive;
  std::int64_t next_archive_id = 1;
  std::vector<proto::JobView> jobs;
  std::int64_t next_job_id = 2;
  std::vector<std::uint64_t> cancelled_reports;
  std::uint64_t next_report_id = 1;
  proto::CacheStats cache;

  // The running coin of a connection, or none.
  proto::CoinStatusView* find_coin(std::int64_t connection, const std::string& symbol);
  // Stops a coin: it leaves the coins list and enters the archive.
  void archive_coin(std::int64_t connection, const std::string& symbol, std::string stop_kind);

  const proto::InstrumentView* find_instrument(const std::string& symbol) const;
  // Candles of a known symbol, one per interval, the last one ending before `end_ms`.
  std::vector<proto::WireKline> klines(const std::string& symbol, std::int64_t interval_ms,
                                       std::uint32_t limit, std::int64_t end_ms) const;
};

}  // namespace talvor::standin
