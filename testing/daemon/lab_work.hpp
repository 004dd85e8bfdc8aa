#pragma once
// The lab as the stand-in runs it: what a queued job or a report will make
// (planned when it is started, deterministic from its request, so the same
// request always gives the same rows), and how far its run has come. A run
// moves one step at a time (see lab_runner.hpp); the routes show each step.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "talvor/proto/calc_job.hpp"
#include "talvor/proto/refusal.hpp"
#include "talvor/proto/report.hpp"
#include "talvor/proto/sweep_page.hpp"

namespace talvor::standin {

struct TalvorRows {
  std::vector<proto::SweepRowView> rows;
};

struct KorrivaneRows {
  std::vector<proto::KorrivaneRowView> rows;
  std::vector<std::vector<engine::TakeProfitStep>> target_sets;
};

using JobProduct = std::variant<TalvorRows, KorrivaneRows, proto::CalcOutcome>;

struct JobWork {
  std::uint32_t step = 0;   // steps taken; 0 while queued
  std::uint32_t steps = 0;  // the step that finishes it
  JobProduct product;
  // Set when the request cannot be run: the job fails with it on its first
  // step, as a server finds out once it has loaded the history.
  std::optional<proto::Refusal> failure;
};

struct ReportWork {
  std::uint64_t id = 0;
  std::uint32_t step = 0;
  std::uint32_t steps = 0;
  proto::ReportStatus status;
  std::optional<proto::ReportPayload> payload;  // none: it fails with `failure`
  std::optional<proto::Refusal> failure;
};

// How many rows of a job's product its run has made by now: all of them when
// it is done, a share while it runs.
std::size_t rows_made(const JobWork& work, std::size_t total);

}  // namespace talvor::standin
