// A page of 5,000 sweep rows end to end: the IPC call daemon_sweep_rows read
// by the dispatch, the endpoint and a fresh pinned client, the request over
// TLS on loopback to the stand-in, which filters, sorts and writes the page,
// the reply read into its records and written again as the call's answer.
// Each call is timed alone; p50 and p99 are printed beside the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

#include "daemon_state.hpp"
#include "lab_plans.hpp"
#include "lab_runner.hpp"
#include "null_host.hpp"
#include "standin.hpp"
#include "talvor/backend/invoke.hpp"
#include "talvor/backend/store.hpp"
#include "talvor/json/codec.hpp"

namespace {

using namespace talvor;

constexpr const char* kToken = "tok-bench-lab-page";

// A finished sweep of 10 x 10 x 10 x 5 = 5,000 combinations; answers its id.
std::int64_t finished_sweep(standin::Standin& server) {
  proto::SweepRequest request;
  request.symbol = "BTCUSDT";
  request.interval = engine::Timeframe::H1;
  request.from_ms = 1'700'000'000'000;
  request.to_ms = request.from_ms + 365LL * 24 * 3'600'000;
  request.axes.rsi_period = {10, 19, 1};
  request.axes.rsi_entry = {20, 29, 1};
  request.axes.tp_pct = {0.5, 5, 0.5};
  request.axes.orders = {3, 7, 1};
  request.axes.coverage_pct = {20, 20, 1};
  request.axes.multiplier_pct = {10, 10, 1};
  request.axes.log_coef = {1, 1, 1};
  request.margin = 100;
  request.leverage = 5;
  request.oos_pct = 20;
  const std::string text = json::to_text(request);
  std::int64_t id = 0;
  {
    std::lock_guard lock(server.state().mutex);
    id = standin::queue_job(server.state(), "sweep", text,
                            standin::plan_talvor_sweep(server.state(), request, text));
  }
  server.finish_lab();
  return id;
}

std::filesystem::path fresh_dir() {
  auto dir =
      std::filesystem::temp_directory_path() / ("talvor-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

double percentile(std::vector<double> samples, double p) {
  std::ranges::sort(samples);
  const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
  return samples[at];
}

void BM_SweepPageOf5000Rows(benchmark::State& state) {
  standin::Standin server({.token = kToken});
  server.start(2);
  const std::int64_t id = finished_sweep(server);

  const auto dir = fresh_dir();
  bench::NullHost host(dir);
  auto store = *backend::Store::create(dir, host.keychain());
  backend::Settings settings;
  settings.vps = backend::VpsRecord{"127.0.0.1", 22, server.port(), "", server.pin(), ""};
  (void)store->save(settings);
  (void)store->set_secret(backend::Slot::DaemonPairingToken, json::Secret(kToken));
  backend::Runtime runtime(2);
  backend::InvokeHandler handler(host, runtime.executor());
  handler.manage(backend::AppState{store});

  const json::Value args = json::to_tree(
      *json::parse_text(R"({"id":)" + std::to_string(id) +
                        R"(,"query":{"sort":"net_profit","desc":true,"offset":0,"limit":5000,)"
                        R"("only_profitable":false,"only_passed":false,"min_trades":0}})"));
  std::vector<double> millis;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::promise<backend::Reply> answer;
    backend::invoke(handler, "daemon_sweep_rows", args,
                    [&](backend::Reply r) { answer.set_value(std::move(r)); });
    const backend::Reply reply = answer.get_future().get();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!reply) {
      state.SkipWithError(reply.error().to_json().c_str());
      break;
    }
    bytes = reply->size();
    millis.push_back(took.count() * 1000);
    state.SetIterationTime(took.count());
  }
  if (!millis.empty()) {
    state.counters["p50_ms"] = percentile(millis, 0.50);
    state.counters["p99_ms"] = percentile(millis, 0.99);
    state.counters["reply_bytes"] = static_cast<double>(bytes);
  }
  server.stop();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SweepPageOf5000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
