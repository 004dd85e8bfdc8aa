/*
 * Sends the requests on instruments, the account, exchange keys and the list of connections. Those
 * that act within one connection bind the client to it, while those that manage the connections
 * themselves unbind it and name their target by id in the path. Outside texts go into query
 * values, where an odd symbol is encoded rather than refused as it would be in a path segment.
 */
#include "talvor/client/api_exchange.hpp"

#include "talvor/client/api_path.hpp"

namespace talvor::client {

// Reduces a search text to upper-case ASCII letters, digits and colons: "btc-usdt" becomes
// "BTCUSDT". Other bytes, including those of non-ASCII letters, are dropped, so the result may be
// empty.
std::string reduce_instrument_query(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Counts kept characters, not those read, so dropped ones do not use up the limit of 32.
    if (out.size() == 32) break;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != ':') continue;
    out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

Reply<proto::InstrumentView> instrument(DaemonClient client, Connection connection,
                                        std::string symbol) {
  // `add` returns a reference to the temporary Query, so text() yields a reference into it; get
  // takes its path by value and copies the text before the temporary goes.
  co_return co_await client.on(connection)
      .get<proto::InstrumentView>(Query("/v1/instrument").add("symbol", symbol).text());
}

Reply<proto::ResolvedInstrument> instrument_for_config(DaemonClient client, Connection connection,
                                                       std::string symbol) {
  // The symbol goes as given, without the reduction that instruments applies to its search text.
  co_return co_await client.on(connection)
      .get<proto::ResolvedInstrument>(
          Query("/v1/instrument/for-config").add("symbol", symbol).text());
}

Reply<proto::InstrumentsResponse> instruments(DaemonClient client, Connection connection,
                                              std::string search) {
  co_return co_await client.on(connection)
      .get<proto::InstrumentsResponse>(
          Query("/v1/instruments").add("query", reduce_instrument_query(search)).text());
}

Reply<proto::AccountBalance> account_balance(DaemonClient client) {
  // Uses the client as it comes: a connection the caller has bound stays in the URL.
  co_return co_await client.get<proto::AccountBalance>("/v1/account/balance");
}

Reply<proto::ExchangeKeysStatus> margin_to_cross(DaemonClient client, Connection connection) {
  co_return co_await client.on(connection)
      .post<proto::ExchangeKeysStatus>("/v1/account/margin/cross", kNoRecord);
}

Reply<proto::ExchangeKeysStatus> exchange_keys_status(DaemonClient client) {
  co_return co_await client.get<proto::ExchangeKeysStatus>("/v1/secrets/exchange");
}

Reply<proto::ExchangeKeysStatus> push_exchange_keys(DaemonClient client,
                                                    proto::ExchangeKeysPush keys) {
  // Drops any binding, so the keys are posted without a connection key.
  co_return co_await client.on(std::nullopt)
      .post<proto::ExchangeKeysStatus>("/v1/secrets/exchange", keys);
}

Reply<proto::ExchangeKeysStatus> replace_bybit_key(DaemonClient client, Connection connection,
                                                   proto::BybitKeyPush key) {
  // Any 404 is reported as a feature the server's build lacks, even if the server gave another
  // reason in the body.
  return post_new_feature<proto::ExchangeKeysStatus>(client.on(connection),
                                                     "/v1/secrets/exchange/key", std::move(key));
}

Reply<proto::ExchangeKeysStatus> replace_agent_key(DaemonClient client, Connection connection,
                                                   proto::AgentKeyPush key) {
  return post_new_feature<proto::ExchangeKeysStatus>(client.on(connection),
                                                     "/v1/secrets/exchange/agent", std::move(key));
}

Reply<json::Value> reset_exchange_keys(DaemonClient client, Connection connection) {
  // No body is sent, and a 204 reply reads as null instead of failing as unreadable JSON.
  co_return co_await client.on(connection).request_any(Method::Post, "/v1/reset/exchange");
}

Reply<proto::ConnectionsResponse> connections(DaemonClient client) {
  co_return co_await client.on(std::nullopt).get<proto::ConnectionsResponse>("/v1/connections");
}

Reply<proto::ConnectionsResponse> connection_add(DaemonClient client,
                                                 proto::ConnectionAddRequest request) {
  co_return co_await client.on(std::nullopt)
      .post<proto::ConnectionsResponse>("/v1/connections", request);
}

Reply<proto::ConnectionsResponse> connection_rename(DaemonClient client, std::int64_t id,
                                                    proto::ConnectionRenameRequest request) {
  // The id goes out as given: 0 becomes "/v1/connections/0", whereas `on` would take 0 as the
  // primary connection. `request` lives in the coroutine's frame, so its address stays valid.
  co_return co_await client.on(std::nullopt)
      .request<proto::ConnectionsResponse>(Method::Patch, "/v1/connections/" + std::to_string(id),
                                           &request);
}

Reply<proto::ConnectionsResponse> connection_delete(DaemonClient client, std::int64_t id) {
  // A null pointer gives no type to deduce, so Body is named as json::Value though no body is
  // sent.
  co_return co_await client.on(std::nullopt)
      .request<proto::ConnectionsResponse, json::Value>(
          Method::Delete, "/v1/connections/" + std::to_string(id), nullptr);
}

}  // namespace talvor::client
