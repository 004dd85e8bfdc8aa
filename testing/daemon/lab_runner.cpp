/*
 * Moves the lab's jobs and its report through their stages, one step at a time. What a run yields
 * is planned beforehand, so a step only raises its counter and derives status, stage, progress and
 * visible rows from it. Jobs are queued in the state with their plans stored under the job's id,
 * and job changes go out as events; the report changes in place and sends none. The functions take
 * no lock themselves, while the pacer's thread locks the state around each step.
 */
#include "lab_runner.hpp"

#include <algorithm>

#include "talvor/proto/live_stream.hpp"

namespace talvor::standin {
namespace {

struct Stage {
  const char* code;
  const char* text;
};
constexpr Stage kQueued{"queued", "в очереди"};
constexpr Stage kLoading{"loading_candles", "загрузка свечей"};
constexpr Stage kSimulating{"simulating", "перебор комбинаций"};
constexpr Stage kAnalysing{"analysing", "анализ истории"};
constexpr Stage kDone{"done", "готово"};
constexpr Stage kFailed{"failed", "ошибка"};
constexpr Stage kCancelled{"cancelled", "отменено"};

void set_stage(proto::JobView& job, const Stage& stage) {
  job.stage = stage.text;
  job.stage_code = stage.code;
  // Counts left from the simulating stage would otherwise stay beside a later stage's text.
  job.stage_params.reset();
}

void publish(const DaemonState& state, const proto::JobView& job) {
  if (!state.publish) return;
  proto::JobEvent event{job.id,    job.status,     job.progress,
                        job.stage, job.stage_code, job.stage_params};
  state.publish(json::to_text(proto::WsServerEvent(std::move(event))));
}

std::size_t total_rows(const JobProduct& product) {
  if (const auto* t = std::get_if<TalvorRows>(&product)) return t->rows.size();
  if (const auto* k = std::get_if<KorrivaneRows>(&product)) return k->rows.size();
  return 0;
}

// Starts from the first row rather than from 0, so rows of -3 and -1.5 give -1.5. None when there
// are no rows.
std::optional<double> best_return(const JobProduct& product) {
  std::optional<double> best;
  auto consider = [&best](double v) { best = best ? std::max(*best, v) : v; };
  if (const auto* t = std::get_if<TalvorRows>(&product)) {
    for (const auto& row : t->rows) consider(row.total_return_pct);
  }
  if (const auto* k = std::get_if<KorrivaneRows>(&product)) {
    for (const auto& row : k->rows) consider(row.total_return_pct);
  }
  return best;
}

// Progress is left as it was, so a failed or cancelled job still shows how far it came.
void finish(DaemonState& state, proto::JobView& job, std::string status, const Stage& stage) {
  job.status = std::move(status);
  set_stage(job, stage);
  job.finished_ms = state.now_ms;
}

// Moves one job on by one step.
void advance(DaemonState& state, proto::JobView& job, JobWork& work) {
  ++work.step;
  if (work.step == 1) {
    job.status = "running";
    job.started_ms = state.now_ms;
    job.progress = 0;
    set_stage(job, kLoading);
    return;
  }
  // Checked from the second step on: a job that will fail is first seen loading.
  if (work.failure) {
    finish(state, job, "failed", kFailed);
    job.error = work.failure->message();
    job.refusal = proto::ErrorBody::from(*work.failure);
    return;
  }
  const std::size_t total = total_rows(work.product);
  if (work.step >= work.steps) {
    finish(state, job, "done", kDone);
    job.progress = 100;
    if (!std::holds_alternative<proto::CalcOutcome>(work.product)) {
      job.rows = static_cast<std::int64_t>(total);
      job.best_return_pct = best_return(work.product);
    }
    return;
  }
  // The last step has returned above, so steps is at least 3 here and the divisor is not zero.
  // With 12 steps, step 2 gives about 9.1 and step 11 about 90.9.
  job.progress = 100.0 * (work.step - 1) / (work.steps - 1);
  if (std::holds_alternative<proto::CalcOutcome>(work.product)) {
    set_stage(job, kAnalysing);
    return;
  }
  const std::size_t made = rows_made(work, total);
  set_stage(job, kSimulating);
  // Set after the stage, because set_stage clears the params.
  job.stage_params = proto::StageParams{{"done", json::Value(json::Number::of_unsigned(made))},
                                        {"total", json::Value(json::Number::of_unsigned(total))}};
  job.rows = static_cast<std::int64_t>(made);
}

// A running job goes before any queued one, which keeps a second from starting beside it. New jobs
// are appended, so the first queued one found is the oldest.
proto::JobView* next_job(DaemonState& state) {
  for (auto& job : state.jobs) {
    if (job.status == "running") return &job;
  }
  for (auto& job : state.jobs) {
    if (job.status == "queued") return &job;
  }
  return nullptr;
}

bool advance_report(DaemonState& state) {
  if (!state.report || !std::holds_alternative<proto::ReportRunning>(state.report->status))
    return false;
  ReportWork& work = *state.report;
  ++work.step;
  if (work.step == 1) {
    work.status = proto::ReportRunning{kLoading.text, kLoading.code, 10};
  } else if (work.failure) {
    // The failure is looked at before the payload, which a report that fails does not have.
    work.status =
        proto::ReportFailed{work.failure->message(), proto::ErrorBody::from(*work.failure)};
  } else if (work.step >= work.steps) {
    work.status = proto::ReportDone{*work.payload};
  } else {
    // Runs from 10 towards 90: with 5 steps, step 3 gives 50 and step 4 gives 70.
    const double pct = 10 + 80.0 * (work.step - 1) / (work.steps - 1);
    work.status = proto::ReportRunning{"расчёт отчёта", "simulating", pct};
  }
  return true;
}

}  // namespace

std::int64_t queue_job(DaemonState& state, std::string kind, std::string params_json,
                       JobWork work) {
  proto::JobView job;
  job.id = state.next_job_id++;
  job.kind = std::move(kind);
  job.status = "queued";
  set_stage(job, kQueued);
  job.created_ms = state.now_ms;
  job.params_json = std::move(params_json);
  state.jobs.push_back(job);
  state.lab_work[job.id] = std::move(work);
  publish(state, job);
  return job.id;
}

void cancel_job(DaemonState& state, proto::JobView& job) {
  if (job.status != "queued" && job.status != "running") return;
  finish(state, job, "cancelled", kCancelled);
  publish(state, job);
}

// The earlier report is dropped even if it is still running.
std::uint64_t start_report(DaemonState& state, ReportWork work) {
  state.report = std::move(work);
  return state.report->id;
}

// The report and one job both move in the same step, so neither waits for the other.
bool lab_step(DaemonState& state) {
  bool moved = advance_report(state);
  if (proto::JobView* job = next_job(state)) {
    // A job put in the list by hand (a seeded state) has nothing to make.
    advance(state, *job, state.lab_work.try_emplace(job->id, JobWork{.steps = 2}).first->second);
    publish(state, *job);
    moved = true;
  }
  return moved;
}

LabPacer::LabPacer(DaemonState& state, std::chrono::milliseconds step)
    : thread_([this, &state, step](std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (true) {
          // The predicate is never true, so only the timeout or a stop request ends the wait. The
          // interval counts from the end of the step before.
          wake_.wait_for(lock, stop, step, [] { return false; });
          if (stop.stop_requested()) return;
          std::lock_guard state_lock(state.mutex);
          lab_step(state);
        }
      }) {}

// The thread member joins after this body, before the mutex and condition it waits on are
// destroyed. Destroying the pacer with the state locked could deadlock, as its thread may be
// waiting for that lock.
LabPacer::~LabPacer() {
  thread_.request_stop();
}

}  // namespace talvor::standin
