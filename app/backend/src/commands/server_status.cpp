/*
 * Asks the server about itself: version and protocol match, system figures with a round-trip time,
 * and its logs; it also starts the live stream. The log commands use builders with answer_record
 * and answer_null, while daemon_sync and daemon_system await their calls directly because they
 * work on the reply. A failed request there becomes a server_failure that carries the command.
 */
#include "talvor/backend/commands/server_status.hpp"

#include <boost/asio/this_coro.hpp>

#include <chrono>

#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_server.hpp"

namespace talvor::backend::commands {

namespace {

Prepared<proto::LogsResponse> logs(const Call& call) {
  const Args args = call.arguments();
  const auto limit = TALVOR_TRY(args.required<std::uint64_t>("limit"));
  // Level may be left out and is then passed on empty; limit must be given.
  auto level = TALVOR_TRY(args.optional<std::string>("level"));
  auto client = TALVOR_TRY(server_client(call));
  return client::logs(std::move(client), limit, std::move(level));
}

Prepared<json::Value> logs_clear(const Call& call) {
  auto client = TALVOR_TRY(server_client(call));
  return client::logs_clear(std::move(client));
}

// Cuts to whole milliseconds, so 1.9 ms gives 1. A longer time than the type can hold stays at its
// maximum instead of wrapping round to a small number.
std::uint32_t whole_ms(std::chrono::steady_clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, UINT32_MAX));
}

}  // namespace

SyncResult sync_result(proto::InfoResponse info) {
  SyncResult out;
  out.version = std::move(info.version);
  out.daemon_protocol = info.protocol_version;
  out.client_protocol = proto::protocol_version;
  out.protocol_ok = info.protocol_version == proto::protocol_version;
  out.disk_free_bytes = info.disk_free_bytes;
  // With another protocol number the fields below may not mean the same, so they keep their
  // defaults. Version, both protocol numbers and free disk space are filled in either way, enough
  // to report the mismatch.
  if (out.protocol_ok) {
    out.quote_asset = std::move(info.quote_asset);
    // The enumerator's numeric value is the index, so names must follow the order of ExchangeId.
    out.exchange =
        json::EnumNames<proto::ExchangeId>::names[static_cast<std::size_t>(info.exchange)];
    out.connections = std::move(info.connections);
  }
  return out;
}

net::awaitable<Reply> daemon_sync(Call call) {
  auto client = server_client(call);
  if (!client) co_return std::unexpected(std::move(client).error());
  auto info = co_await client::info_unchecked(*std::move(client));
  if (!info) co_return std::unexpected(server_failure(call.command, std::move(info).error()));
  co_return resolve(sync_result(*std::move(info)));
}

net::awaitable<Reply> live_connect(Call call) {
  auto endpoint = call.state->endpoint();
  if (!endpoint) co_return reject(std::move(endpoint).error());
  call.state->live->connect(*call.host, *std::move(endpoint));
  co_return resolve_null();
}

net::awaitable<Reply> daemon_system(Call call) {
  auto client = server_client(call);
  if (!client) co_return std::unexpected(std::move(client).error());
  // The round trip of a whole request on a fresh client: connection, TLS,
  // request and reply, as the user's next command would take.
  const auto started = std::chrono::steady_clock::now();
  // The client is not moved here, since system_info below still needs it.
  auto info = co_await client::info_unchecked(*client);
  if (!info) co_return std::unexpected(server_failure(call.command, std::move(info).error()));
  // Taken before system_info starts, so that second request does not count towards the time.
  const std::uint32_t rtt_ms = whole_ms(std::chrono::steady_clock::now() - started);
  auto system = co_await client::system_info(*std::move(client));
  if (!system) co_return std::unexpected(server_failure(call.command, std::move(system).error()));
  co_return resolve(DaemonSystem{*std::move(system), rtt_ms});
}

net::awaitable<Reply> daemon_logs(Call call) {
  return answer_record(std::move(call), logs);
}

net::awaitable<Reply> daemon_logs_clear(Call call) {
  return answer_null(std::move(call), logs_clear);
}

}  // namespace talvor::backend::commands
