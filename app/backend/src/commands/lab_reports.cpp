/*
 * Turns the lab's report, candle, instrument and cache commands into requests to the server. Each
 * command pairs one builder from the unnamed namespace with answer_record or answer_null. A
 * builder reads its arguments first, then gets a client from server_client, and passes both to a
 * client:: function. The first step that fails ends the builder with that error, so a bad argument
 * is reported before a problem with the server connection.
 */
#include "talvor/backend/commands/lab_reports.hpp"

#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_lab.hpp"

namespace talvor::backend::commands {

namespace {

// The request is read whole as one record, so its fields are not picked apart here. Client and
// request are both moved on, since neither is needed after the call.
Prepared<proto::ReportTicket> report_start(const Call& call) {
  const Args args = call.arguments();
  auto request = TALVOR_TRY(args.required<proto::ReportRequest>("request"));
  auto client = TALVOR_TRY(server_client(call));
  return client::report_start(std::move(client), std::move(request));
}

// The commands that name a report and nothing else.
template <class R, client::Reply<R> (*request)(client::DaemonClient, std::uint64_t)>
Prepared<R> on_report(const Call& call) {
  // The client function is a template argument, so each use such as on_report<proto::ReportStatus,
  // client::report_get> is a plain function with the same shape as the handwritten builders.
  const Args args = call.arguments();
  const auto id = TALVOR_TRY(args.required<std::uint64_t>("id"));
  auto client = TALVOR_TRY(server_client(call));
  return request(std::move(client), id);
}

Prepared<proto::CandleColumns> candles(const Call& call) {
  const Args args = call.arguments();
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  const auto interval = TALVOR_TRY(args.required<engine::Timeframe>("interval"));
  // Both bounds are signed 64-bit and go on as given: this builder does not check that fromMs
  // comes before toMs.
  const auto from_ms = TALVOR_TRY(args.required<std::int64_t>("fromMs"));
  const auto to_ms = TALVOR_TRY(args.required<std::int64_t>("toMs"));
  const auto display = TALVOR_TRY(args.required<engine::Timeframe>("display"));
  auto client = TALVOR_TRY(server_client(call));
  return client::backtest_candles(std::move(client), std::move(symbol), interval, from_ms, to_ms,
                                  display);
}

Prepared<proto::InstrumentsResponse> instruments(const Call& call) {
  const Args args = call.arguments();
  auto query = TALVOR_TRY(args.required<std::string>("query"));
  auto client = TALVOR_TRY(server_client(call));
  return client::backtest_instruments(std::move(client), std::move(query));
}

// The cache commands without arguments.
template <client::Reply<proto::CacheStats> (*request)(client::DaemonClient)>
Prepared<proto::CacheStats> on_cache(const Call& call) {
  // With no arguments to read, getting the client is the only step that can fail here.
  auto client = TALVOR_TRY(server_client(call));
  return request(std::move(client));
}

Prepared<proto::CacheStats> cache_clear_symbol(const Call& call) {
  const Args args = call.arguments();
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  auto client = TALVOR_TRY(server_client(call));
  return client::cache_clear_symbol(std::move(client), std::move(symbol));
}

}  // namespace

net::awaitable<Reply> daemon_report_start(Call call) {
  return answer_record(std::move(call), report_start);
}
net::awaitable<Reply> daemon_report_get(Call call) {
  return answer_record(std::move(call), on_report<proto::ReportStatus, client::report_get>);
}
net::awaitable<Reply> daemon_report_cancel(Call call) {
  // A cancel yields void, so there is no record to write and the answer goes through answer_null.
  return answer_null<void>(std::move(call), on_report<void, client::report_cancel>);
}
net::awaitable<Reply> daemon_backtest_candles(Call call) {
  return answer_record(std::move(call), candles);
}
net::awaitable<Reply> daemon_backtest_instruments(Call call) {
  return answer_record(std::move(call), instruments);
}
net::awaitable<Reply> daemon_cache_stats(Call call) {
  return answer_record(std::move(call), on_cache<client::cache_stats>);
}
net::awaitable<Reply> daemon_cache_clear(Call call) {
  return answer_record(std::move(call), on_cache<client::cache_clear>);
}
net::awaitable<Reply> daemon_cache_clear_backtest(Call call) {
  return answer_record(std::move(call), on_cache<client::cache_clear_backtest>);
}
net::awaitable<Reply> daemon_cache_clear_symbol(Call call) {
  return answer_record(std::move(call), cache_clear_symbol);
}

}  // namespace talvor::backend::commands
