// Starting sweeps, calculator jobs and reports, and reading what they made.
// The stand-in runs nothing: a started job waits in the queue, a calculator
// job answers with its window and no take variants, a report stays running.
#include <algorithm>

#include "api_routes.hpp"
#include "talvor/proto/calc_job.hpp"
#include "talvor/proto/candle_columns.hpp"
#include "talvor/proto/lab_requests.hpp"
#include "talvor/proto/report.hpp"
#include "talvor/proto/sweep_page.hpp"

namespace talvor::standin {
namespace {

const proto::JobView* find_job(const DaemonState& state, const std::string& id) {
  for (const auto& job : state.jobs) {
    if (std::to_string(job.id) == id) return &job;
  }
  return nullptr;
}

Reply no_job() {
  return refuse(404, proto::ErrorCode::JobNotFound, "задача не найдена");
}

// Queues a job of `kind` for a request record of type T.
template <class T>
Route start_job(DaemonState& state, std::string kind) {
  return [&state, kind](const Call& call) {
    auto request = body_of<T>(call);
    if (!request) return request.error();
    std::lock_guard lock(state.mutex);
    proto::JobView job;
    job.id = state.next_job_id++;
    job.kind = kind;
    job.status = "queued";
    job.stage = "queued";
    job.params_json = call.request.body;
    state.jobs.push_back(job);
    return ok(proto::JobCreated{job.id});
  };
}

}  // namespace

void add_lab_job_routes(Router& router, DaemonState& state) {
  router.add("POST", "/v1/jobs/calc", start_job<proto::CalcJobRequest>(state, "calc"));
  router.add("POST", "/v1/jobs/sweep", start_job<proto::SweepRequest>(state, "sweep"));
  router.add("POST", "/v1/jobs/sweep-korrivane",
             start_job<proto::KorrivaneSweepRequest>(state, "sweep_korrivane"));

  router.add("GET", "/v1/jobs/{}", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const auto* job = find_job(state, call.captures[0]);
    if (job == nullptr || job->kind != "calc") return no_job();
    const auto request = json::from_text<proto::CalcJobRequest>(job->params_json);
    proto::CalcJobResult result;
    if (request) {
      result.symbol = request->symbol;
      result.interval = request->interval;
      result.from_ms = request->from_ms;
      result.to_ms = request->to_ms;
    }
    return ok(proto::CalcOutcome(result));
  });

  router.add("GET", "/v1/jobs/{}/rows", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const auto* job = find_job(state, call.captures[0]);
    return job ? ok(proto::SweepPage{{}, 0, job->rows.value_or(0)}) : no_job();
  });

  router.add("GET", "/v1/jobs/{}/korrivane-rows", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const auto* job = find_job(state, call.captures[0]);
    return job ? ok(proto::KorrivaneSweepPage{{}, 0, job->rows.value_or(0), {}}) : no_job();
  });

  router.add("GET", "/v1/backtest/candles", [&state](const Call& call) {
    const std::string* symbol = call.param("symbol");
    const auto interval =
        engine::parse_timeframe(call.param("interval") ? *call.param("interval") : "");
    const auto display =
        engine::parse_timeframe(call.param("display") ? *call.param("display") : "");
    if (symbol == nullptr || !interval || !display) {
      return refuse(400, proto::ErrorCode::Refused, "нужны symbol, interval и display");
    }
    const std::int64_t from = number_param(call, "from_ms", 0);
    const std::int64_t to = number_param(call, "to_ms", 0);
    const std::int64_t step = interval_ms(*display);
    const auto count =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>((to - from) / step, 0, 1000));
    std::lock_guard lock(state.mutex);
    proto::CandleColumns out{*symbol, *interval, *display, {}, {}, {}, {}, {}};
    for (const auto& k : state.klines(*symbol, step, count, to)) {
      out.t.push_back(k.start_ts_ms);
      out.o.push_back(k.open);
      out.h.push_back(k.high);
      out.l.push_back(k.low);
      out.c.push_back(k.close);
    }
    return ok(out);
  });

  router.add("POST", "/v1/backtest/report", [&state](const Call& call) {
    auto request = body_of<proto::ReportRequest>(call);
    if (!request) return request.error();
    std::lock_guard lock(state.mutex);
    return ok(proto::ReportTicket{state.next_report_id++});
  });

  router.add("GET", "/v1/backtest/report/{}", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const std::string& id = call.captures[0];
    if (std::ranges::any_of(state.cancelled_reports,
                            [&](std::uint64_t r) { return std::to_string(r) == id; }))
      return ok(proto::ReportStatus(proto::ReportCancelled{}));
    for (std::uint64_t r = 1; r < state.next_report_id; ++r) {
      if (std::to_string(r) == id)
        return ok(proto::ReportStatus(proto::ReportRunning{"calculating", "calculating", 50}));
    }
    return ok(proto::ReportStatus(proto::ReportGone{}));
  });

  router.add("POST", "/v1/backtest/report/{}/cancel", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    for (std::uint64_t r = 1; r < state.next_report_id; ++r) {
      if (std::to_string(r) == call.captures[0]) state.cancelled_reports.push_back(r);
    }
    return Reply{200, R"({"ok":true})"};
  });
}

}  // namespace talvor::standin
