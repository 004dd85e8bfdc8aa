/*
 * Sends the watchlist, trade and kline requests, bound to the connection the caller chooses. The
 * binding happens in on(), and the client adds the connection parameter to the finished path only
 * when it sends, so the paths built here leave it out. reset_trades is the exception and goes out
 * unbound.
 */
#include "talvor/client/api_market.hpp"

#include "talvor/client/api_path.hpp"

namespace talvor::client {

Reply<proto::WatchlistResponse> watchlist(DaemonClient client, Connection connection) {
  co_return co_await client.on(connection).get<proto::WatchlistResponse>("/v1/watchlist");
}

Reply<proto::WatchlistResponse> watchlist_add(DaemonClient client, Connection connection,
                                              proto::WatchlistAdd add) {
  co_return co_await client.on(connection).post<proto::WatchlistResponse>("/v1/watchlist", add);
}

Reply<proto::WatchlistResponse> watchlist_remove(DaemonClient client, Connection connection,
                                                 std::string symbol) {
  // An unusable symbol is returned as an InvalidArgument error here, before any request is made.
  auto path = fill_path("/v1/watchlist/{}", "symbol", symbol);
  if (!path) co_return std::unexpected(std::move(path).error());
  co_return co_await client.on(connection)
      .request<proto::WatchlistResponse, json::Value>(Method::Delete, *path, nullptr);
}

Reply<proto::TradesResponse> trades(DaemonClient client, Connection connection, TradesQuery query) {
  Query path("/v1/trades");
  path.add("limit", query.limit).add_if("symbol", query.symbol).add_if("since_ms", query.since_ms);
  // The two values form one cursor: both are sent or neither is. A query with only before_ts set
  // therefore goes out without a cursor.
  if (query.before_ts && query.before_id) {
    path.add("before_ts", *query.before_ts).add("before_id", *query.before_id);
  }
  co_return co_await client.on(connection).get<proto::TradesResponse>(std::move(path).text());
}

Reply<proto::TradeSymbolsResponse> trade_symbols(DaemonClient client, Connection connection) {
  co_return co_await client.on(connection).get<proto::TradeSymbolsResponse>("/v1/trades/symbols");
}

// request_any accepts a 204 reply with no content and yields a JSON null for it.
Reply<json::Value> reset_trades(DaemonClient client) {
  co_return co_await client.on(std::nullopt).request_any(Method::Post, "/v1/reset/trades");
}

Reply<proto::KlinesResponse> klines(DaemonClient client, Connection connection, KlinesQuery query) {
  Query path("/v1/klines");
  path.add("symbol", query.symbol)
      .add("interval", query.interval)
      .add("limit", query.limit)
      .add_if("end_ms", query.end_ms);
  // The key appears only when a refresh is wanted; refresh=false is never sent.
  if (query.refresh) path.add("refresh", true);
  co_return co_await client.on(connection).get<proto::KlinesResponse>(std::move(path).text());
}

}  // namespace talvor::client
