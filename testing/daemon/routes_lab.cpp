// Backtest instruments, jobs, reports and the candle cache.
#include <algorithm>

#include "api_routes.hpp"

namespace talvor::standin {
namespace {

// A sweep reads the backtest candles while it runs.
bool sweep_running(const DaemonState& state) {
  // Calculator jobs do not count, and neither does a sweep that is still queued. Call with
  // state.mutex held.
  return std::ranges::any_of(state.jobs, [](const proto::JobView& job) {
    return job.kind != "calc" && job.status == "running";
  });
}

}  // namespace

void add_lab_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/backtest/instruments", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const std::string* query = call.param("query");
    proto::InstrumentsResponse out;
    for (const auto& s : state.cache.series) {
      // A symbol can have several series, so it is added only once, in the order first met.
      if ((query == nullptr || s.symbol.find(*query) != std::string::npos) &&
          std::ranges::find(out.symbols, s.symbol) == out.symbols.end())
        out.symbols.push_back(s.symbol);
    }
    return ok(out);
  });

  router.add("GET", "/v1/jobs", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const std::int64_t before = number_param(call, "before", INT64_MAX);
    const auto limit = static_cast<std::size_t>(number_param(call, "limit", 50));
    proto::JobsResponse out;
    // Jobs are appended as they are queued, so walking backwards gives the newest first. With jobs
    // 1 to 5 and a limit of 2 the first page is 5 and 4; before=4 then gives 3 and 2, and before=2
    // gives 1.
    for (auto it = state.jobs.rbegin(); it != state.jobs.rend(); ++it) {
      if (it->id >= before) continue;
      // Tested before adding, so has_more is set only when a further matching job really exists,
      // not merely when the page is full.
      if (out.jobs.size() == limit) {
        out.has_more = true;
        break;
      }
      out.jobs.push_back(*it);
    }
    return ok(out);
  });

  router.add("GET", "/v1/cache", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    return ok(state.cache);
  });

  router.add("DELETE", "/v1/cache/klines", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    state.cache.series.clear();
    state.cache.total_rows = 0;
    return ok(state.cache);
  });

  router.add("DELETE", "/v1/cache/klines/{}", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    std::erase_if(state.cache.series,
                  [&](const proto::CacheSeries& s) { return s.symbol == call.captures[0]; });
    // The total is summed again from what remains: series of 300 and 200 rows left give 500. An
    // unknown symbol therefore changes nothing.
    state.cache.total_rows = 0;
    for (const auto& s : state.cache.series) state.cache.total_rows += s.rows;
    return ok(state.cache);
  });

  router.add("DELETE", "/v1/cache/backtest", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    if (sweep_running(state)) {
      return refuse(409, proto::ErrorCode::BacktestCacheBusy,
                    "идёт перебор: кэш истории нельзя очистить");
    }
    // Only the backtest size is cleared; the candle series and their row total stay.
    state.cache.backtest_bytes = 0;
    return ok(state.cache);
  });
}

}  // namespace talvor::standin
