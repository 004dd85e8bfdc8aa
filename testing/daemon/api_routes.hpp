#pragma once
// The server API under /v1/ as the stand-in serves it, and the helpers its
// route handlers share.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "daemon_state.hpp"
#include "https_server.hpp"
#include "router.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::standin {

void add_api_routes(Router& router, DaemonState& state);

void add_server_routes(Router& router, DaemonState& state);
void add_market_routes(Router& router, DaemonState& state);
void add_exchange_routes(Router& router, DaemonState& state);
void add_coin_routes(Router& router, DaemonState& state);
void add_lab_routes(Router& router, DaemonState& state);
void add_lab_job_routes(Router& router, DaemonState& state);

// A failure reply carrying an error body.
Reply error_reply(unsigned status, const proto::ErrorBody& body);
Reply refuse(unsigned status, proto::Refusal refusal);
// A refusal without params; one of code `refused` carries its message as
// `detail`, as the server's plain refusals do.
Reply refuse(unsigned status, proto::ErrorCode code, std::string message);

// The body of a refused access token.
proto::ErrorBody unauthorized_body();

// A symbol the exchange does not trade (or an empty one: none given).
Reply symbol_not_listed(const std::string& symbol);

template <class T>
Reply ok(const T& record) {
  return Reply{200, json::to_text(record)};
}

// A query whose number is no number is refused before any route runs (400,
// in plain text), as the server's framework refuses it; never read as the
// default. `connection` may also be "all" where the coins list takes it.
std::optional<Reply> malformed_query(const Call& call);

// A request whose body is not declared JSON is refused as the server's
// framework refuses it (415, in plain text).
std::optional<Reply> not_json(const Call& call);

// Commands that take the empty value: the body must be the JSON text null.
std::optional<Reply> not_null_body(const Call& call);

// The request body read as a record, or the reply refusing it.
template <class T>
std::expected<T, Reply> body_of(const Call& call) {
  if (auto refused = not_json(call)) return std::unexpected(*refused);
  auto record = json::from_text<T>(call.request.body);
  if (!record) {
    return std::unexpected(refuse(400, proto::ErrorCode::Refused, record.error().message));
  }
  return *std::move(record);
}

// The exchange connection a bound request names; 0 (the primary) when none.
std::int64_t connection_of(const Call& call);

Reply connection_not_found();
// The connection a bound request names, when the server has it; otherwise
// the 404 refusal `connection_not_found`. Called with the state locked.
std::expected<std::int64_t, Reply> known_connection(const DaemonState& state, const Call& call);

// A query value as a number, or the fallback when absent or malformed.
std::int64_t number_param(const Call& call, const std::string& key, std::int64_t fallback);

// A decimal integer that is the whole text, or none.
std::optional<std::int64_t> parse_id(const std::string& text);

// A route that runs with the state locked, on the connection a bound request
// names; a connection the server has not is refused before `route` runs.
template <class ConnectionRoute>
Route on_connection(DaemonState& state, ConnectionRoute route) {
  return [&state, route](const Call& call) {
    std::lock_guard lock(state.mutex);
    const auto connection = known_connection(state, call);
    if (!connection) return connection.error();
    return route(*connection, call);
  };
}

}  // namespace talvor::standin
