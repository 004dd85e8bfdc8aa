#pragma once
// The server API's lab requests: backtest instruments, jobs, sweep result
// pages, reports and the candle cache. All unbound.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "talvor/client/daemon_client.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/proto/cache_stats.hpp"
#include "talvor/proto/calc_job.hpp"
#include "talvor/proto/candle_columns.hpp"
#include "talvor/proto/instruments.hpp"
#include "talvor/proto/jobs.hpp"
#include "talvor/proto/lab_requests.hpp"
#include "talvor/proto/report.hpp"
#include "talvor/proto/rows_filter.hpp"
#include "talvor/proto/sweep_page.hpp"

namespace talvor::client {

// One page of a sweep's result rows as the lab asks for it.
struct SweepPageQuery {
  std::string sort;
  bool desc = false;
  bool only_profitable = false;
  bool only_passed = false;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  std::int64_t min_trades = 0;
  std::vector<proto::RowsRange> ranges;
};

// "/v1/jobs/{id}/rows?sort=&desc=&offset=&limit=&only_profitable=&only_passed=&min_trades="
// and "&f=" with the encoded ranges when there are any.
std::string sweep_rows_path(std::int64_t id, const SweepPageQuery& query);

// The same for the second strategy family, which takes no column filters:
// only_passed and the ranges are not sent.
std::string korrivane_rows_path(std::int64_t id, const SweepPageQuery& query);

// GET /v1/backtest/instruments?query={} with the reduced search text.
Reply<proto::InstrumentsResponse> backtest_instruments(DaemonClient client, std::string search);

// GET /v1/backtest/candles?symbol={}&interval={}&from_ms={}&to_ms={}&display={},
// the timeframes by their wire words.
Reply<proto::CandleColumns> backtest_candles(DaemonClient client, std::string symbol,
                                             engine::Timeframe interval, std::int64_t from_ms,
                                             std::int64_t to_ms, engine::Timeframe display);

// POST /v1/backtest/report.
Reply<proto::ReportTicket> report_start(DaemonClient client, proto::ReportRequest request);
// GET /v1/backtest/report/{id}.
Reply<proto::ReportStatus> report_get(DaemonClient client, std::uint64_t id);
// POST /v1/backtest/report/{id}/cancel; the reply is not read.
Reply<void> report_cancel(DaemonClient client, std::uint64_t id);

// POST /v1/jobs/calc, /v1/jobs/sweep and /v1/jobs/sweep-korrivane.
Reply<proto::JobCreated> calc_start(DaemonClient client, proto::CalcJobRequest request);
Reply<proto::JobCreated> sweep_start(DaemonClient client, proto::SweepRequest request);
Reply<proto::JobCreated> sweep_korrivane(DaemonClient client, proto::KorrivaneSweepRequest request);
// GET /v1/jobs/{id}: a calculator job's outcome.
Reply<proto::CalcOutcome> calc_result(DaemonClient client, std::int64_t id);
// GET of sweep_rows_path and of korrivane_rows_path.
Reply<proto::SweepPage> sweep_rows(DaemonClient client, std::int64_t id, SweepPageQuery query);
Reply<proto::KorrivaneSweepPage> korrivane_rows(DaemonClient client, std::int64_t id,
                                                SweepPageQuery query);

// GET /v1/jobs[?before={}][&limit={}].
Reply<proto::JobsResponse> jobs_page(DaemonClient client, std::optional<std::int64_t> before,
                                     std::optional<std::uint32_t> limit);
// DELETE /v1/jobs/{id}; the reply is not read.
Reply<void> job_delete(DaemonClient client, std::int64_t id);
// POST /v1/jobs/{id}/cancel; the reply is not read.
Reply<void> job_cancel(DaemonClient client, std::int64_t id);

// GET /v1/cache.
Reply<proto::CacheStats> cache_stats(DaemonClient client);
// DELETE /v1/cache/klines.
Reply<proto::CacheStats> cache_clear(DaemonClient client);
// DELETE /v1/cache/klines/{symbol}.
Reply<proto::CacheStats> cache_clear_symbol(DaemonClient client, std::string symbol);
// DELETE /v1/cache/backtest.
Reply<proto::CacheStats> cache_clear_backtest(DaemonClient client);

}  // namespace talvor::client
