// Starting sweeps, calculator jobs and reports, and reading what they made.
// A started job is queued and runs in steps (lab_runner.hpp); what it makes
// is planned from its request when it is started (lab_plans.hpp).
#include <algorithm>

#include "api_routes.hpp"
#include "lab_pages.hpp"
#include "lab_plans.hpp"
#include "lab_runner.hpp"
#include "talvor/proto/candle_columns.hpp"

namespace talvor::standin {
namespace {

Reply no_job() {
  return refuse(404, proto::ErrorCode::JobNotFound, "задача не найдена");
}

Reply other_kind(const proto::JobView& job) {
  return refuse(400,
                proto::Refusal(proto::ErrorCode::JobKindUnknown, "у задачи другой вид: " + job.kind)
                    .with("kind", job.kind));
}

// Queues a job of `kind` for a request record of type T, planned by `plan`.
template <class T>
Route start_job(DaemonState& state, std::string kind,
                JobWork (*plan)(const DaemonState&, const T&, std::string_view)) {
  return [&state, kind, plan](const Call& call) {
    auto request = body_of<T>(call);
    if (!request) return request.error();
    std::lock_guard lock(state.mutex);
    JobWork work = plan(state, *request, call.request.body);
    const std::int64_t id = queue_job(state, kind, call.request.body, std::move(work));
    // The list shows the job's window, as the interface's lab reads it.
    state.jobs.back().from_ms = request->from_ms;
    state.jobs.back().to_ms = request->to_ms;
    return ok(proto::JobCreated{id});
  };
}

// A route on one job of the list, with the state locked; an unknown id is 404.
template <class JobRoute>
Route on_job(DaemonState& state, JobRoute route) {
  return [&state, route](const Call& call) {
    std::lock_guard lock(state.mutex);
    const auto id = parse_id(call.captures[0]);
    auto job = std::ranges::find_if(state.jobs, [&](const auto& j) { return id && j.id == *id; });
    if (job == state.jobs.end()) return no_job();
    return route(state, *job, state.lab_work[job->id], call);
  };
}

Reply calc_outcome(const proto::JobView& job, const JobWork& work) {
  if (job.kind != "calc") return other_kind(job);
  if (job.status == "queued" || job.status == "running") {
    return refuse(409, proto::ErrorCode::ResultNotReady, "результата ещё нет");
  }
  const auto* outcome = std::get_if<proto::CalcOutcome>(&work.product);
  if (job.status != "done" || outcome == nullptr) {
    return refuse(
        409, proto::Refusal(proto::ErrorCode::ResultAbsent, "задача завершилась без результата")
                 .with("status", job.status));
  }
  return ok(*outcome);
}

// Report ids count up from 1 since the server started.
bool issued_report(const DaemonState& state, const std::string& id) {
  const auto number = parse_id(id);
  return number && *number > 0 && static_cast<std::uint64_t>(*number) < state.next_report_id;
}

// Symbols are the exchange's own, in capitals, a spot one behind its "spot:"
// marker: the server does not guess at a lower-case one.
bool well_formed_symbol(std::string_view symbol) {
  if (symbol.starts_with("spot:")) symbol.remove_prefix(5);
  return !symbol.empty() && std::ranges::all_of(symbol, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

Reply report_not_found() {
  return refuse(404, proto::ErrorCode::ReportNotFound, "отчёт не найден");
}

}  // namespace

void add_lab_job_routes(Router& router, DaemonState& state) {
  router.add("POST", "/v1/jobs/calc", start_job<proto::CalcJobRequest>(state, "calc", plan_calc));
  router.add("POST", "/v1/jobs/sweep",
             start_job<proto::SweepRequest>(state, "sweep", plan_talvor_sweep));
  router.add(
      "POST", "/v1/jobs/sweep-korrivane",
      start_job<proto::KorrivaneSweepRequest>(state, "sweep_korrivane", plan_korrivane_sweep));

  router.add("GET", "/v1/jobs/{}",
             on_job(state, [](DaemonState&, proto::JobView& job, JobWork& work, const Call&) {
               return calc_outcome(job, work);
             }));

  router.add("POST", "/v1/jobs/{}/cancel",
             on_job(state, [](DaemonState& s, proto::JobView& job, JobWork&, const Call&) {
               cancel_job(s, job);
               return Reply{200, R"({"ok":true})"};
             }));

  router.add("DELETE", "/v1/jobs/{}",
             on_job(state, [](DaemonState& s, proto::JobView& job, JobWork&, const Call&) {
               const std::int64_t id = job.id;
               s.lab_work.erase(id);
               std::erase_if(s.jobs, [id](const proto::JobView& j) { return j.id == id; });
               return Reply{200, R"({"ok":true})"};
             }));

  // A page while the sweep runs holds the rows made so far. The rows of the
  // other family's page are none: that sweep made no such rows.
  router.add("GET", "/v1/jobs/{}/rows",
             on_job(state, [](DaemonState&, proto::JobView& job, JobWork& work, const Call& call) {
               if (job.kind == "calc") return other_kind(job);
               const auto* made = std::get_if<TalvorRows>(&work.product);
               if (made == nullptr) return talvor_page({}, call);
               return talvor_page(std::span(made->rows).first(rows_made(work, made->rows.size())),
                                  call);
             }));

  router.add("GET", "/v1/jobs/{}/korrivane-rows",
             on_job(state, [](DaemonState&, proto::JobView& job, JobWork& work, const Call& call) {
               if (job.kind == "calc") return other_kind(job);
               const auto* made = std::get_if<KorrivaneRows>(&work.product);
               if (made == nullptr) return korrivane_page({}, KorrivaneRows{}, call);
               return korrivane_page(
                   std::span(made->rows).first(rows_made(work, made->rows.size())), *made, call);
             }));

  router.add("GET", "/v1/backtest/candles", [&state](const Call& call) {
    const std::string* symbol = call.param("symbol");
    const auto interval =
        engine::parse_timeframe(call.param("interval") ? *call.param("interval") : "");
    const auto display =
        engine::parse_timeframe(call.param("display") ? *call.param("display") : "");
    if (symbol == nullptr || !interval || !display) {
      return refuse(400, proto::ErrorCode::Refused, "нужны symbol, interval и display");
    }
    if (!well_formed_symbol(*symbol)) {
      return refuse(400, proto::ErrorCode::SymbolInvalid, "неверный символ " + *symbol);
    }
    const std::int64_t from = number_param(call, "from_ms", 0);
    const std::int64_t to = number_param(call, "to_ms", 0);
    if (to <= from) {
      return refuse(400, proto::ErrorCode::PeriodReversed, "конец периода раньше начала");
    }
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
    const std::uint64_t id = state.next_report_id++;
    return ok(proto::ReportTicket{
        start_report(state, plan_report(state, id, *request, call.request.body))});
  });

  // The server holds one report: an older id, or any after a restart, is
  // gone; an id it never issued is no report at all.
  router.add("GET", "/v1/backtest/report/{}", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    if (!issued_report(state, call.captures[0])) return report_not_found();
    if (!state.report || std::to_string(state.report->id) != call.captures[0])
      return ok(proto::ReportStatus(proto::ReportGone{}));
    return ok(state.report->status);
  });

  router.add("POST", "/v1/backtest/report/{}/cancel", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    if (!issued_report(state, call.captures[0])) return report_not_found();
    if (state.report && std::to_string(state.report->id) == call.captures[0] &&
        std::holds_alternative<proto::ReportRunning>(state.report->status)) {
      state.report->status = proto::ReportCancelled{};
    }
    return Reply{200, R"({"ok":true})"};
  });
}

}  // namespace talvor::standin
