/*
 * Lists, adds, renames and deletes exchange connections, each through a preparing function handed
 * to answer_record. The requests all yield a ConnectionsResponse, so a change is answered with the
 * same type of record as the listing.
 */
#include "talvor/backend/commands/connections.hpp"

#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_exchange.hpp"

namespace talvor::backend::commands {

namespace {

using proto::ConnectionsResponse;

Prepared<ConnectionsResponse> connections(const Call& call) {
  // The listing reads no arguments, so obtaining the client is the only step that can be refused
  // before the request.
  auto client = TALVOR_TRY(server_client(call));
  return client::connections(std::move(client));
}

Prepared<ConnectionsResponse> connection_add(const Call& call) {
  const Args args = call.arguments();
  proto::ConnectionAddRequest request;
  request.keys = TALVOR_TRY(args.required<proto::ExchangeKeysPush>("keys"));
  // The keys are required, but a missing label stays empty in the request and does not stop the
  // command.
  request.label = TALVOR_TRY(args.optional<std::string>("label"));
  auto client = TALVOR_TRY(server_client(call));
  return client::connection_add(std::move(client), std::move(request));
}

Prepared<ConnectionsResponse> connection_rename(const Call& call) {
  const Args args = call.arguments();
  const auto id = TALVOR_TRY(args.required<std::int64_t>("id"));
  // A rename without a label is accepted here: the empty optional is passed on, which is distinct
  // from an empty text.
  auto label = TALVOR_TRY(args.optional<std::string>("label"));
  auto client = TALVOR_TRY(server_client(call));
  return client::connection_rename(std::move(client), id, {std::move(label)});
}

Prepared<ConnectionsResponse> connection_delete(const Call& call) {
  const Args args = call.arguments();
  // Required, so a call without an id is refused before any request is made.
  const auto id = TALVOR_TRY(args.required<std::int64_t>("id"));
  auto client = TALVOR_TRY(server_client(call));
  return client::connection_delete(std::move(client), id);
}

}  // namespace

net::awaitable<Reply> daemon_connections(Call call) {
  return answer_record(std::move(call), connections);
}
net::awaitable<Reply> daemon_connection_add(Call call) {
  return answer_record(std::move(call), connection_add);
}
net::awaitable<Reply> daemon_connection_rename(Call call) {
  return answer_record(std::move(call), connection_rename);
}
net::awaitable<Reply> daemon_connection_delete(Call call) {
  return answer_record(std::move(call), connection_delete);
}

}  // namespace talvor::backend::commands
