/*
 * Turns each backtest, report, job and cache operation into one request to the daemon and awaits
 * its typed reply. Every request here goes through a client bound with on(std::nullopt), so its
 * target carries no connection parameter. Jobs and reports are addressed by the numeric id the
 * caller passes in, and rows pages share one builder for their leading query keys. The coroutines
 * take their arguments by value, because a reference could dangle once the coroutine is suspended.
 */
#include "talvor/client/api_lab.hpp"

#include "talvor/client/api_exchange.hpp"
#include "talvor/client/api_path.hpp"

namespace talvor::client {
namespace {

// Shared by the three cache clears. It is a coroutine of its own, so the client and the path live
// in its frame until the reply arrives, even when the caller returns the pending reply at once.
Reply<proto::CacheStats> cache_delete(DaemonClient client, std::string path) {
  co_return co_await client.on(std::nullopt)
      .request<proto::CacheStats, json::Value>(Method::Delete, std::move(path), nullptr);
}

// The keys both families' rows pages start with, in their order.
Query rows_query(std::int64_t id, std::string_view page, const SweepPageQuery& query) {
  // The id is printed in decimal and the page is a fixed literal from the two callers, so this
  // part of the path needs no escaping.
  Query path("/v1/jobs/" + std::to_string(id) + std::string(page));
  path.add("sort", query.sort)
      .add("desc", query.desc)
      .add("offset", query.offset)
      .add("limit", query.limit)
      .add("only_profitable", query.only_profitable);
  return path;
}

}  // namespace

// For id 7 the text begins /v1/jobs/7/rows?sort= and goes on with the shared keys, then
// only_passed and min_trades, and the ranges last.
std::string sweep_rows_path(std::int64_t id, const SweepPageQuery& query) {
  auto path = rows_query(id, "/rows", query);
  path.add("only_passed", query.only_passed).add("min_trades", query.min_trades);
  // The text leaves the builder before the ranges are appended, since add would escape them a
  // second time; path must not be used after this.
  std::string out = std::move(path).text();
  // The encoded ranges escape their own separators, so they go out as they are.
  if (!query.ranges.empty()) out += "&f=" + proto::encode_rows_ranges(query.ranges);
  return out;
}

// Takes the same query type as the sweep page but does not send only_passed or ranges, so setting
// them has no effect here.
std::string korrivane_rows_path(std::int64_t id, const SweepPageQuery& query) {
  auto path = rows_query(id, "/korrivane-rows", query);
  path.add("min_trades", query.min_trades);
  return std::move(path).text();
}

// The search text goes through reduce_instrument_query first, and add then escapes the result for
// the query string.
Reply<proto::InstrumentsResponse> backtest_instruments(DaemonClient client, std::string search) {
  co_return co_await client.on(std::nullopt)
      .get<proto::InstrumentsResponse>(
          Query("/v1/backtest/instruments").add("query", reduce_instrument_query(search)).text());
}

Reply<proto::CandleColumns> backtest_candles(DaemonClient client, std::string symbol,
                                             engine::Timeframe interval, std::int64_t from_ms,
                                             std::int64_t to_ms, engine::Timeframe display) {
  // add returns a reference to the temporary Query, so plain auto matters: it copies the builder
  // into path, where auto&& would dangle after this statement. The time range is passed on as
  // given, with no check that from_ms comes before to_ms.
  auto path = Query("/v1/backtest/candles")
                  .add("symbol", symbol)
                  .add("interval", json::name_of(interval))
                  .add("from_ms", from_ms)
                  .add("to_ms", to_ms)
                  .add("display", json::name_of(display));
  co_return co_await client.on(std::nullopt).get<proto::CandleColumns>(std::move(path).text());
}

Reply<proto::ReportTicket> report_start(DaemonClient client, proto::ReportRequest request) {
  co_return co_await client.on(std::nullopt)
      .post<proto::ReportTicket>("/v1/backtest/report", request);
}

Reply<proto::ReportStatus> report_get(DaemonClient client, std::uint64_t id) {
  co_return co_await client.on(std::nullopt)
      .get<proto::ReportStatus>("/v1/backtest/report/" + std::to_string(id));
}

Reply<proto::JobCreated> calc_start(DaemonClient client, proto::CalcJobRequest request) {
  co_return co_await client.on(std::nullopt).post<proto::JobCreated>("/v1/jobs/calc", request);
}

Reply<proto::JobCreated> sweep_start(DaemonClient client, proto::SweepRequest request) {
  co_return co_await client.on(std::nullopt).post<proto::JobCreated>("/v1/jobs/sweep", request);
}

Reply<proto::JobCreated> sweep_korrivane(DaemonClient client,
                                         proto::KorrivaneSweepRequest request) {
  co_return co_await client.on(std::nullopt)
      .post<proto::JobCreated>("/v1/jobs/sweep-korrivane", request);
}

// Reads the same /v1/jobs/{id} resource that job_delete removes; the id must belong to a calc job
// for the reply to decode as a CalcOutcome.
Reply<proto::CalcOutcome> calc_result(DaemonClient client, std::int64_t id) {
  co_return co_await client.on(std::nullopt)
      .get<proto::CalcOutcome>("/v1/jobs/" + std::to_string(id));
}

Reply<proto::SweepPage> sweep_rows(DaemonClient client, std::int64_t id, SweepPageQuery query) {
  co_return co_await client.on(std::nullopt).get<proto::SweepPage>(sweep_rows_path(id, query));
}

Reply<proto::KorrivaneSweepPage> korrivane_rows(DaemonClient client, std::int64_t id,
                                                SweepPageQuery query) {
  co_return co_await client.on(std::nullopt)
      .get<proto::KorrivaneSweepPage>(korrivane_rows_path(id, query));
}

// Not a coroutine: it returns the pending reply of request_empty. The bound client is a temporary
// that is gone by then, which works because exchange copies the client into the coroutine it
// starts. job_delete and job_cancel rely on the same copy.
Reply<void> report_cancel(DaemonClient client, std::uint64_t id) {
  return client.on(std::nullopt)
      .request_empty(Method::Post, "/v1/backtest/report/" + std::to_string(id) + "/cancel");
}

// An absent before or limit adds no key, so with neither the request is for plain /v1/jobs.
Reply<proto::JobsResponse> jobs_page(DaemonClient client, std::optional<std::int64_t> before,
                                     std::optional<std::uint32_t> limit) {
  co_return co_await client.on(std::nullopt)
      .get<proto::JobsResponse>(
          Query("/v1/jobs").add_if("before", before).add_if("limit", limit).text());
}

Reply<void> job_delete(DaemonClient client, std::int64_t id) {
  return client.on(std::nullopt).request_empty(Method::Delete, "/v1/jobs/" + std::to_string(id));
}

Reply<void> job_cancel(DaemonClient client, std::int64_t id) {
  return client.on(std::nullopt)
      .request_empty(Method::Post, "/v1/jobs/" + std::to_string(id) + "/cancel");
}

Reply<proto::CacheStats> cache_stats(DaemonClient client) {
  co_return co_await client.on(std::nullopt).get<proto::CacheStats>("/v1/cache");
}

Reply<proto::CacheStats> cache_clear(DaemonClient client) {
  return cache_delete(std::move(client), "/v1/cache/klines");
}

// The symbol becomes part of the path, so it is escaped by fill_path, and one that cannot be a
// path segment ends the call before anything is sent. The error names the argument as "symbol".
Reply<proto::CacheStats> cache_clear_symbol(DaemonClient client, std::string symbol) {
  auto path = fill_path("/v1/cache/klines/{}", "symbol", symbol);
  if (!path) co_return std::unexpected(std::move(path).error());
  co_return co_await cache_delete(std::move(client), *std::move(path));
}

Reply<proto::CacheStats> cache_clear_backtest(DaemonClient client) {
  return cache_delete(std::move(client), "/v1/cache/backtest");
}

}  // namespace talvor::client
