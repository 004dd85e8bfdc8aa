#pragma once
// What a lab request makes on the stand-in, planned when it is started:
// believable rows, outcomes and reports, deterministic from the request's
// text and the stand-in's instruments, or the refusal that fails the run.

#include <string_view>

#include "daemon_state.hpp"
#include "lab_work.hpp"
#include "talvor/proto/lab_requests.hpp"

namespace talvor::standin {

// The most rows a sweep keeps: the first combinations of its grid.
inline constexpr std::size_t kMaxSweepRows = 20'000;
// The most combinations a sweep takes; more is refused as grid_too_many.
inline constexpr std::uint64_t kMaxSweepCombinations = 5'000'000;
// The fewest bars of history a run needs.
inline constexpr std::uint64_t kMinBars = 200;

JobWork plan_talvor_sweep(const DaemonState& state, const proto::SweepRequest& request,
                          std::string_view text);
JobWork plan_korrivane_sweep(const DaemonState& state, const proto::KorrivaneSweepRequest& request,
                             std::string_view text);
JobWork plan_calc(const DaemonState& state, const proto::CalcJobRequest& request,
                  std::string_view text);
ReportWork plan_report(const DaemonState& state, std::uint64_t id,
                       const proto::ReportRequest& request, std::string_view text);

}  // namespace talvor::standin
