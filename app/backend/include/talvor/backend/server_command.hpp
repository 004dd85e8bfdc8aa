#pragma once
// The road every command that talks to the paired server takes: its arguments
// read first (a wrong or missing one rejects the call before anything else
// happens), then the endpoint and a fresh pinned client for this one call, one
// request with no retry, and its outcome turned into the call's answer. A
// command body says only what differs, in a `prepare` function:
//
//   Prepared<proto::CoinsResponse> pause(const Call& call) {
//     const Args args = call.arguments();
//     const auto connection = TALVOR_TRY(read_connection(args));
//     auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
//     auto client = TALVOR_TRY(server_client(call));
//     return client::coin_pause(std::move(client), connection, std::move(symbol));
//   }
//   net::awaitable<Reply> daemon_coin_pause(Call call) {
//     return answer_record(std::move(call), pause);
//   }
//
// Nothing is kept between calls: no client, connection or lock is shared.

#include <expected>
#include <string_view>

#include "talvor/backend/command_table.hpp"
#include "talvor/client/api_market.hpp"
#include "talvor/client/client_error.hpp"
#include "talvor/client/daemon_client.hpp"

namespace talvor::backend {

// A server command ready to run: its request, not started yet, or the
// rejection that ended the call before anything was sent.
template <class R>
using Prepared = std::expected<client::Reply<R>, Rejection>;

template <class R>
using Prepare = Prepared<R> (*)(const Call&);

// The optional `connection` argument: a JSON integer of the signed 64-bit
// range, absent or null for none (0 also means the primary connection; the
// client leaves it unbound). Any other value is the argument's rejection.
std::expected<client::Connection, Rejection> read_connection(const Args& args);

// An unbound pinned client for the paired server. Fails with 200
// vps_not_connected or 201 daemon_token_missing as the endpoint gives them, or
// with 223 client_internal and the whole chain when the client cannot be built.
std::expected<client::DaemonClient, Rejection> server_client(const Call& call);

// A request that takes the optional `connection` and nothing else.
template <class R>
using ConnectionRequest = client::Reply<R> (*)(client::DaemonClient, client::Connection);

// The body of a command whose one argument is `connection`.
template <class R, ConnectionRequest<R> request>
Prepared<R> on_connection(const Call& call) {
  const auto connection = TALVOR_TRY(read_connection(call.arguments()));
  auto client = TALVOR_TRY(server_client(call));
  return request(std::move(client), connection);
}

// A request made on the client as the caller bound it (the balance, the state
// of the keys), as a request that takes the connection.
template <class R, client::Reply<R> (*request)(client::DaemonClient)>
client::Reply<R> bound_to(client::DaemonClient client, client::Connection connection) {
  return request(client.on(connection));
}

// How a failed request answers the call. A value the client would not put
// into a path (".", "..", empty) is a rejection of the argument it names, like
// any argument the command cannot use; every other failure is the
// CommandError its ClientError gives (the server's refusal unchanged).
Rejection server_failure(std::string_view command, client::ClientError error);

// Runs the prepared request; answers with the reply record as its writer
// writes it (so keys the record does not declare never reach the interface).
template <class R>
net::awaitable<Reply> answer_record(Call call, Prepare<R> prepare) {
  auto request = prepare(call);
  if (!request) co_return std::unexpected(std::move(request).error());
  auto reply = co_await std::move(*request);
  if (!reply) co_return std::unexpected(server_failure(call.command, std::move(reply).error()));
  co_return resolve(*reply);
}

// Runs the prepared request; answers null whatever JSON the server gave.
net::awaitable<Reply> answer_null(Call call, Prepare<json::Value> prepare);

}  // namespace talvor::backend
