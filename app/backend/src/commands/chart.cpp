/*
 * Serves candles, the watchlist and the live chart. The first two read their arguments in a
 * preparing function, which is handed to answer_record and makes its request through a server
 * client; a failed read ends the preparation with a rejection. The live chart goes to the state's
 * live stream instead and asks for no client.
 */
#include "talvor/backend/commands/chart.hpp"

#include "talvor/backend/server_command.hpp"
#include "talvor/backend/symbol_case.hpp"
#include "talvor/client/api_market.hpp"
#include "talvor/engine/timeframe.hpp"

namespace talvor::backend::commands {

namespace {

using proto::KlinesResponse;
using proto::WatchlistResponse;

Prepared<KlinesResponse> klines(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  client::KlinesQuery query;
  query.symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  query.interval = TALVOR_TRY(args.required<std::string>("interval"));
  // Without a limit 600 candles are asked for; a missing endMs stays empty in the query.
  query.limit = TALVOR_TRY(args.optional<std::uint32_t>("limit")).value_or(600);
  query.end_ms = TALVOR_TRY(args.optional<std::int64_t>("endMs"));
  query.refresh = TALVOR_TRY(args.optional<bool>("refresh")).value_or(false);
  // The client is obtained last, so that bad arguments are refused first.
  auto client = TALVOR_TRY(server_client(call));
  return client::klines(std::move(client), connection, std::move(query));
}

Prepared<WatchlistResponse> watchlist(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto client = TALVOR_TRY(server_client(call));
  return client::watchlist(std::move(client), connection);
}

Prepared<WatchlistResponse> watchlist_add(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  // The symbol goes on as given; in these commands only the live watch upper-cases it.
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  auto client = TALVOR_TRY(server_client(call));
  return client::watchlist_add(std::move(client), connection, {std::move(symbol)});
}

Prepared<WatchlistResponse> watchlist_remove(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  auto client = TALVOR_TRY(server_client(call));
  return client::watchlist_remove(std::move(client), connection, std::move(symbol));
}

// The unknown interval appears both in the Russian message and in the "interval" parameter.
CommandError unknown_timeframe(const std::string& interval) {
  proto::Refusal refusal(proto::ErrorCode::TimeframeUnknown, "неизвестный таймфрейм " + interval);
  return CommandError::from(std::move(refusal)).with("interval", interval);
}

// The watch from the arguments; an unknown interval is refused here, before
// the live stream is looked at.
std::expected<proto::WatchChart, Rejection> chart_watch(const Call& call) {
  const Args args = call.arguments();
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  auto interval = TALVOR_TRY(args.required<std::string>("interval"));
  const auto connection = TALVOR_TRY(read_connection(args));
  const auto timeframe = engine::parse_timeframe(interval);
  if (!timeframe) return reject(unknown_timeframe(interval));
  // The stream is given the symbol in capitals, "btcusdt" as "BTCUSDT", and a parsed timeframe
  // instead of the text.
  return proto::WatchChart{upper_case_symbol(symbol), *timeframe, connection};
}

}  // namespace

net::awaitable<Reply> daemon_klines(Call call) {
  return answer_record(std::move(call), klines);
}
net::awaitable<Reply> daemon_watchlist(Call call) {
  return answer_record(std::move(call), watchlist);
}
net::awaitable<Reply> daemon_watchlist_add(Call call) {
  return answer_record(std::move(call), watchlist_add);
}
net::awaitable<Reply> daemon_watchlist_remove(Call call) {
  return answer_record(std::move(call), watchlist_remove);
}

// Asio starts an awaitable only when it is awaited or spawned, so the call is taken by value; a
// reference could be dangling by then.
net::awaitable<Reply> live_watch_chart(Call call) {
  auto watch = chart_watch(call);
  if (!watch) co_return std::unexpected(std::move(watch).error());
  auto handed = co_await call.state->live->watch_chart(*std::move(watch));
  if (!handed) co_return reject(handed.error());
  // Null only confirms that the watch was handed over; no candles come with this answer.
  co_return resolve_null();
}

}  // namespace talvor::backend::commands
