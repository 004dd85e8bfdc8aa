#pragma once
// The stand-in's lab in time: one job runs at a time, the oldest queued one
// next; each step moves it (and the current report) on by one stage and tells
// the live stream. A pacer takes the steps on a clock of its own; tests take
// them one by one instead, so what they see between steps is certain.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "daemon_state.hpp"
#include "lab_work.hpp"

namespace talvor::standin {

// Queues a job of `kind` ("sweep", "sweep_korrivane", "calc") that will make
// `work`; answers its id. Called with the state locked.
std::int64_t queue_job(DaemonState& state, std::string kind, std::string params_json, JobWork work);

// Ends a queued or running job as cancelled; a job that has ended stays as it
// is. Called with the state locked.
void cancel_job(DaemonState& state, proto::JobView& job);

// Starts a report in place of the one before it, which is gone from then on.
std::uint64_t start_report(DaemonState& state, ReportWork work);

// One step of the lab. False when nothing was left to move. Called with the
// state locked.
bool lab_step(DaemonState& state);

// Takes a lab step every `step` on a thread of its own until destroyed.
class LabPacer {
 public:
  LabPacer(DaemonState& state, std::chrono::milliseconds step);
  ~LabPacer();
  LabPacer(const LabPacer&) = delete;
  LabPacer& operator=(const LabPacer&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace talvor::standin
