/*
 * Turns actions on coins and on their archive into single HTTP requests to the server. Apart from
 * the coin list, which is asked for unbound, the client is first bound to the caller's connection,
 * and the client then adds the connection key to the URL. Actions that name a symbol go through
 * one shared coroutine, which fills the symbol into the path and can fail before sending. No
 * request goes out until the returned operation is awaited.
 */
#include "talvor/client/api_coins.hpp"

#include "talvor/client/api_path.hpp"

namespace talvor::client {
namespace {

// A request on one coin: its symbol fills the path's segment.
template <class Body>
Reply<proto::CoinsResponse> on_coin(DaemonClient client, Method method, std::string_view pattern,
                                    std::string symbol, std::optional<Body> body) {
  // A symbol "A B" in "/v1/coins/{}/pause" gives "/v1/coins/A%20B/pause". An empty symbol, "." or
  // ".." ends here with InvalidArgument and nothing is sent.
  auto path = fill_path(pattern, "symbol", symbol);
  if (!path) co_return std::unexpected(std::move(path).error());
  // An empty optional becomes a null pointer, so the request has no body at all. Pointing into
  // this coroutine's own parameter is sound because request writes the body to text before it
  // returns.
  co_return co_await client.request<proto::CoinsResponse, Body>(method, *path,
                                                                body ? &*body : nullptr);
}

// Posts the JSON text "null" rather than no body. Client and symbol are moved into on_coin's
// frame, but the pattern stays a view, so it must outlive the awaited operation; the callers pass
// literals.
Reply<proto::CoinsResponse> coin_post_null(DaemonClient client, std::string_view pattern,
                                           std::string symbol) {
  return on_coin<json::Value>(std::move(client), Method::Post, pattern, std::move(symbol),
                              kNoRecord);
}

}  // namespace

// With any scope but AllConnections the request has no connection key, which means the primary
// connection, even if the caller's client was bound to another.
Reply<proto::CoinsResponse> coins(DaemonClient client, CoinsOf scope) {
  // "connection=all" is the scope's own key; the client stays unbound so no
  // second connection key can follow it.
  co_return co_await client.on(std::nullopt)
      .get<proto::CoinsResponse>(scope == CoinsOf::AllConnections ? "/v1/coins?connection=all"
                                                                  : "/v1/coins");
}

Reply<proto::CoinsResponse> coin_start(DaemonClient client, Connection connection,
                                       proto::CoinConfig config, Adopt adopt) {
  // The connection key joins whichever path is chosen: for connection 3,
  // "/v1/coins?adopt=true&connection=3" or "/v1/coins?connection=3".
  co_return co_await client.on(connection)
      .post<proto::CoinsResponse>(adopt == Adopt::Yes ? "/v1/coins?adopt=true" : "/v1/coins",
                                  config);
}

Reply<proto::CoinsResponse> coin_adopt(DaemonClient client, Connection connection,
                                       std::string symbol) {
  return coin_post_null(client.on(connection), "/v1/coins/{}/adopt", std::move(symbol));
}

Reply<proto::CoinsResponse> coin_pause(DaemonClient client, Connection connection,
                                       std::string symbol) {
  return coin_post_null(client.on(connection), "/v1/coins/{}/pause", std::move(symbol));
}

Reply<proto::CoinsResponse> coin_resume(DaemonClient client, Connection connection,
                                        std::string symbol) {
  return coin_post_null(client.on(connection), "/v1/coins/{}/resume", std::move(symbol));
}

Reply<proto::CoinsResponse> coin_retry(DaemonClient client, Connection connection,
                                       std::string symbol) {
  return coin_post_null(client.on(connection), "/v1/coins/{}/retry", std::move(symbol));
}

Reply<proto::CoinsResponse> coin_stop(DaemonClient client, Connection connection,
                                      std::string symbol, proto::StopCoinRequest request) {
  // The optional's type gives on_coin its Body, so the template argument need not be spelled out.
  return on_coin(client.on(connection), Method::Post, "/v1/coins/{}/stop", std::move(symbol),
                 std::optional(request));
}

Reply<proto::CoinsResponse> coin_move_stop(DaemonClient client, Connection connection,
                                           std::string symbol, proto::MoveStopRequest request) {
  // Posts to "stop-price"; the neighbouring "stop" path belongs to coin_stop and takes a different
  // record.
  return on_coin(client.on(connection), Method::Post, "/v1/coins/{}/stop-price", std::move(symbol),
                 std::optional(request));
}

Reply<proto::CoinsResponse> coin_move_take(DaemonClient client, Connection connection,
                                           std::string symbol, proto::MoveTakeRequest request) {
  return on_coin(client.on(connection), Method::Post, "/v1/coins/{}/take", std::move(symbol),
                 std::optional(request));
}

Reply<proto::CoinsResponse> coin_close_part(DaemonClient client, Connection connection,
                                            std::string symbol,
                                            proto::PartialCloseRequest request) {
  return on_coin(client.on(connection), Method::Post, "/v1/coins/{}/close-part", std::move(symbol),
                 std::optional(request));
}

Reply<proto::CoinsResponse> coin_reconfigure(DaemonClient client, Connection connection,
                                             std::string symbol, proto::CoinConfig config) {
  // PUT to the coin named by `symbol`; the path takes nothing from the config, which travels only
  // as the body.
  return on_coin(client.on(connection), Method::Put, "/v1/coins/{}/config", std::move(symbol),
                 std::optional(std::move(config)));
}

Reply<proto::CoinsResponse> coin_drop_pending(DaemonClient client, Connection connection,
                                              std::string symbol) {
  // nullopt sends no body, unlike the "null" of coin_post_null. It also gives nothing to deduce
  // Body from, hence the explicit json::Value.
  return on_coin<json::Value>(client.on(connection), Method::Delete, "/v1/coins/{}/config/pending",
                              std::move(symbol), std::nullopt);
}

Reply<proto::ArchiveResponse> archive(DaemonClient client, Connection connection) {
  co_return co_await client.on(connection).get<proto::ArchiveResponse>("/v1/coins/archive");
}

Reply<proto::ArchiveResponse> archive_delete(DaemonClient client, Connection connection,
                                             std::int64_t id) {
  // A decimal id needs no encoding and cannot form a dot-segment, so fill_path is not used. Id 12
  // on connection 3 gives "/v1/coins/archive/12?connection=3".
  co_return co_await client.on(connection)
      .request<proto::ArchiveResponse, json::Value>(
          Method::Delete, "/v1/coins/archive/" + std::to_string(id), nullptr);
}

}  // namespace talvor::client
