// The backend's share of a call: matching the name, reading the arguments,
// running the body and writing the answer, for a quick command in the handler
// and for a task that crosses to the runtime and back.
#include <benchmark/benchmark.h>

#include <future>

#include "null_host.hpp"
#include "talvor/backend/invoke.hpp"
#include "talvor/json/codec.hpp"

namespace {

using namespace talvor;

using bench::NullHost;

json::Value tree(std::string_view text) {
  return json::to_tree(*json::parse_text(text));
}

void handler_call(benchmark::State& state, const char* command, const char* args_json) {
  NullHost host;
  backend::Runtime runtime(1);
  backend::InvokeHandler handler(host, runtime.executor());
  handler.manage(backend::AppState{});
  const json::Value args = tree(args_json);
  for (auto _ : state) {
    std::string answer;
    backend::invoke(handler, command, args, [&](backend::Reply r) { answer = std::move(*r); });
    benchmark::DoNotOptimize(answer);
  }
}

void BM_AppVersion(benchmark::State& state) {
  handler_call(state, "app_version", "{}");
}
BENCHMARK(BM_AppVersion);

void BM_GridPreview(benchmark::State& state) {
  handler_call(state, "grid_preview",
               R"({"margin":100,"leverage":10,"orders":10,"coveragePct":20,"multiplierPct":50,)"
               R"("logCoef":1.2,"rules":{"price":100,"qty_step":0.001,"price_tick":0.01,)"
               R"("min_order_qty":0.001,"min_notional":5}})");
}
BENCHMARK(BM_GridPreview);

// A task: started on the runtime, answered from a worker thread.
void BM_SweepCombinationsTask(benchmark::State& state) {
  NullHost host;
  backend::Runtime runtime(2);
  backend::InvokeHandler handler(host, runtime.executor());
  handler.manage(backend::AppState{});
  const json::Value args =
      tree(R"({"axes":{"rsi_period":[14,14,1],"rsi_entry":[30,30,1],"tp_pct":[1,1,1],)"
           R"("orders":[2,4,1],"coverage_pct":[10,10,1],"multiplier_pct":[10,10,1],)"
           R"("log_coef":[1,1,1]}})");
  for (auto _ : state) {
    std::promise<backend::Reply> answer;
    backend::invoke(handler, "sweep_combinations", args,
                    [&](backend::Reply r) { answer.set_value(std::move(r)); });
    benchmark::DoNotOptimize(answer.get_future().get());
  }
}
BENCHMARK(BM_SweepCombinationsTask);

}  // namespace

BENCHMARK_MAIN();
