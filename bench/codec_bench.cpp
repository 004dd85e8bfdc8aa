// Reading a large reply into records, beside simdjson's bare DOM parse and
// nlohmann::json::parse of the same bytes. Throughput in bytes per second.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>

#include "reply_data.hpp"

namespace {

// Times three readers over two generated texts, a klines reply and a sweep page. Each BM_ function
// pairs one text with one of the three shared loops, so the readers compared on a text all get the
// same cached string. That string is built on first use, while the arguments of the loop function
// are evaluated, so generating it stays outside the timing.
constexpr std::size_t reply_bytes = 5 * 1024 * 1024;

const std::string& klines() {
  static const std::string text = bench::make_klines_reply(reply_bytes);
  return text;
}

const std::string& sweep_page() {
  static const std::string text = bench::make_sweep_page(reply_bytes);
  return text;
}

template <class Record>
void typed_read(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto result = talvor::json::from_text<Record>(text);
    // SkipWithError marks the run as failed but does not leave the body: the rest of this pass
    // still executes before the loop ends.
    if (!result) state.SkipWithError(result.error().message.c_str());
    benchmark::DoNotOptimize(result);
  }
  // Uses the real text length, not reply_bytes, so the rate holds even if a generator misses the
  // requested size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void simdjson_dom(benchmark::State& state, const std::string& text) {
  // Reused across passes, so its buffers are kept. A parsed document points into them and is valid
  // only until the next parse.
  simdjson::dom::parser parser;
  // simdjson needs spare bytes past the end of its input; this copy provides them once, before
  // timing starts.
  const simdjson::padded_string padded(text);
  for (auto _ : state) {
    auto doc = parser.parse(padded);
    if (doc.error()) state.SkipWithError(simdjson::error_message(doc.error()));
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void nlohmann_parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // Malformed text throws here, so there is no result to test. Freeing the tree at the end of
    // each pass is timed too.
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Klines_Typed(benchmark::State& s) {
  typed_read<bench::KlinesReply>(s, klines());
}
void BM_Klines_SimdjsonDom(benchmark::State& s) {
  simdjson_dom(s, klines());
}
void BM_Klines_Nlohmann(benchmark::State& s) {
  nlohmann_parse(s, klines());
}
void BM_SweepPage_Typed(benchmark::State& s) {
  typed_read<bench::SweepPage>(s, sweep_page());
}
void BM_SweepPage_SimdjsonDom(benchmark::State& s) {
  simdjson_dom(s, sweep_page());
}
void BM_SweepPage_Nlohmann(benchmark::State& s) {
  nlohmann_parse(s, sweep_page());
}

BENCHMARK(BM_Klines_Typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Klines_SimdjsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Klines_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepPage_Typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepPage_SimdjsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepPage_Nlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
