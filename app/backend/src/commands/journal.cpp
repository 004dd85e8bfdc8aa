/*
 * Serves the archive and the trade journal kept by the server: reading them, deleting one archive
 * entry and clearing the trades. Commands with arguments of their own have a function here that
 * builds the request, and the plain reads go through on_connection. Clearing is the exception, as
 * it works without a connection.
 */
#include "talvor/backend/commands/journal.hpp"

#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_coins.hpp"
#include "talvor/client/api_market.hpp"

namespace talvor::backend::commands {

namespace {

// The id is required, so a call without one is rejected and never taken to mean the whole archive.
Prepared<proto::ArchiveResponse> archive_delete(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  const auto id = TALVOR_TRY(args.required<std::int64_t>("id"));
  auto client = TALVOR_TRY(server_client(call));
  return client::archive_delete(std::move(client), connection, id);
}

Prepared<proto::TradesResponse> trades(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  client::TradesQuery query;
  query.symbol = TALVOR_TRY(args.optional<std::string>("symbol"));
  // Without a limit the default set in TradesQuery stays, since value_or is given the field's own
  // value.
  query.limit = TALVOR_TRY(args.optional<std::uint32_t>("limit")).value_or(query.limit);
  query.since_ms = TALVOR_TRY(args.optional<std::int64_t>("sinceMs"));
  // beforeTs and beforeId are read independently: either may come without the other, and both stay
  // absent when not given.
  query.before_ts = TALVOR_TRY(args.optional<std::int64_t>("beforeTs"));
  query.before_id = TALVOR_TRY(args.optional<std::int64_t>("beforeId"));
  auto client = TALVOR_TRY(server_client(call));
  return client::trades(std::move(client), connection, std::move(query));
}

// The journal is the server's as a whole: a `connection` among the arguments
// is not read.
Prepared<json::Value> clear_journal(const Call& call) {
  auto client = TALVOR_TRY(server_client(call));
  return client::reset_trades(std::move(client));
}

}  // namespace

net::awaitable<Reply> daemon_archive(Call call) {
  return answer_record(std::move(call), on_connection<proto::ArchiveResponse, client::archive>);
}
net::awaitable<Reply> daemon_archive_delete(Call call) {
  return answer_record(std::move(call), archive_delete);
}
net::awaitable<Reply> daemon_trades(Call call) {
  return answer_record(std::move(call), trades);
}
net::awaitable<Reply> daemon_trade_symbols(Call call) {
  return answer_record(std::move(call),
                       on_connection<proto::TradeSymbolsResponse, client::trade_symbols>);
}
// Must keep clear_journal rather than on_connection: the reset covers the trades of the server as
// a whole.
net::awaitable<Reply> reset_trades(Call call) {
  return answer_null(std::move(call), clear_journal);
}

}  // namespace talvor::backend::commands
