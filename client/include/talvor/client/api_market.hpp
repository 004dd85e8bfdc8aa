#pragma once
// The server API's watch list, trade journal and candles. Bound requests take
// the exchange connection the command names (none or 0: the primary one).

#include <cstdint>
#include <optional>
#include <string>

#include "talvor/client/daemon_client.hpp"
#include "talvor/proto/klines.hpp"
#include "talvor/proto/trades.hpp"
#include "talvor/proto/watchlist.hpp"

namespace talvor::client {

using Connection = std::optional<std::int64_t>;

// GET /v1/watchlist.
Reply<proto::WatchlistResponse> watchlist(DaemonClient client, Connection connection);
// POST /v1/watchlist.
Reply<proto::WatchlistResponse> watchlist_add(DaemonClient client, Connection connection,
                                              proto::WatchlistAdd add);
// DELETE /v1/watchlist/{symbol}.
Reply<proto::WatchlistResponse> watchlist_remove(DaemonClient client, Connection connection,
                                                 std::string symbol);

struct TradesQuery {
  std::uint32_t limit = 200;
  std::optional<std::string> symbol;
  std::optional<std::int64_t> since_ms;
  // The page before a trade: sent only when both are given.
  std::optional<std::int64_t> before_ts;
  std::optional<std::int64_t> before_id;
};

// GET /v1/trades?limit={}[&symbol={}][&since_ms={}][&before_ts={}&before_id={}].
Reply<proto::TradesResponse> trades(DaemonClient client, Connection connection, TradesQuery query);
// GET /v1/trades/symbols.
Reply<proto::TradeSymbolsResponse> trade_symbols(DaemonClient client, Connection connection);
// POST /v1/reset/trades, no body; unbound. The reply is any JSON, or none with 204.
Reply<json::Value> reset_trades(DaemonClient client);

struct KlinesQuery {
  std::string symbol;
  std::string interval;  // the text the interface sends
  std::uint32_t limit = 600;
  std::optional<std::int64_t> end_ms;
  bool refresh = false;
};

// GET /v1/klines?symbol={}&interval={}&limit={}[&end_ms={}][&refresh=true].
Reply<proto::KlinesResponse> klines(DaemonClient client, Connection connection, KlinesQuery query);

}  // namespace talvor::client
