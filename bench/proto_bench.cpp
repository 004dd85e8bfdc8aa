// Reading the largest replies of the lab from their text: a finished report
// with a long equity curve and many trades, and a full page of sweep rows.
// The texts are made by the records' own writers from fixed-seed values.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "talvor/proto/report.hpp"
#include "talvor/proto/sweep_page.hpp"

namespace json = talvor::json;
namespace engine = talvor::engine;
namespace proto = talvor::proto;

namespace {

// Draws one value from the caller's generator, so the made texts depend on the seed and on the
// order of the calls: adding, dropping or moving one call shifts every value after it.
double price(std::mt19937_64& rng) {
  return std::uniform_real_distribution<double>(20'000, 70'000)(rng);
}

// A year of hourly equity points and one trade (with two grid fills) per day.
std::string report_text(std::size_t equity_points, std::size_t trades) {
  std::mt19937_64 rng(42);
  proto::ReportPayload p;
  p.symbol = "BTCUSDT";
  p.interval = engine::Timeframe::H1;
  p.from_ms = 1'700'000'000'000;
  // The end lies one hour past the last equity point: 8,760 points of 3,600,000 ms span
  // 31,536,000,000 ms, which is 365 days.
  p.to_ms = p.from_ms + static_cast<std::int64_t>(equity_points) * 3'600'000;
  p.bars = static_cast<std::uint32_t>(equity_points);
  p.summary.days = 365;
  p.summary.return_pct_per_month = 2.5;
  p.summary.orders = 6;
  p.summary.trades_total = static_cast<std::uint32_t>(trades);
  for (std::size_t i = 0; i < equity_points; ++i) {
    // A braced list is evaluated left to right, so the two draws keep a fixed order. With prices
    // from 20,000 to 70,000 the second value falls between 10,200 and 10,700 and the third between
    // 2 and 7.
    p.equity.push_back({p.from_ms + static_cast<std::int64_t>(i) * 3'600'000,
                        10'000 + price(rng) / 100, price(rng) / 10'000});
  }
  for (std::size_t i = 0; i < trades; ++i) {
    engine::DetailedTrade t;
    t.idx = static_cast<std::uint32_t>(i);
    t.entry_ts_ms = p.from_ms + static_cast<std::int64_t>(i) * 86'400'000;
    t.exit_ts_ms = t.entry_ts_ms + 7'200'000;
    t.entry_price = price(rng);
    t.exit_price = t.entry_price * 1.012;
    t.qty = 0.0123;
    t.gross_pnl = 7.38;
    t.entry_fee = 0.21;
    t.exit_fee = 0.22;
    // Gross profit less both fees: 7.38 - 0.21 - 0.22 = 6.95. Change one of the four and the
    // others must follow.
    t.net_pnl = 6.95;
    t.equity_after = 10'000 + static_cast<double>(i) * 6.95;
    t.first_price = t.entry_price * 1.01;
    t.first_qty = 0.004;
    // The first order and the two grid fills pushed below.
    t.orders_filled = 3;
    t.peak_cash = 412.5;
    t.cycle_budget = 1'000;
    t.liq_at_entry = t.entry_price * 0.5;
    p.trades.push_back(t);
    for (int k = 0; k < 2; ++k) {
      // The first fill carries the time of the entry itself and the second comes 600,000 ms, or
      // ten minutes, later; t.idx ties both to their trade.
      p.grid_adds.push_back({t.entry_ts_ms + k * 600'000, price(rng), 0.004, t.idx, std::nullopt});
    }
  }
  // Wrapped as the done case of ReportStatus because that is the type the benchmarks read back.
  // The payload is moved, so p must not be used after this.
  return json::to_text(proto::ReportStatus(proto::ReportDone{std::move(p)}));
}

// Only net_profit is random; the other fields are fixed or follow from it or from the row's index,
// so rows differ in few places.
std::string sweep_page_text(std::size_t rows) {
  std::mt19937_64 rng(7);
  proto::SweepPage page;
  page.total = page.filtered = static_cast<std::int64_t>(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    proto::SweepRowView r;
    r.rsi_period = 14;
    r.rsi_entry = 30;
    r.tp_pct = 1.2;
    // Cycles through 3 to 10 as i grows: row 7 gets 10 and row 8 starts again at 3.
    r.orders = static_cast<std::uint32_t>(3 + i % 8);
    r.coverage_pct = 10 + static_cast<double>(i % 30);
    r.multiplier_pct = 25;
    r.log_coef = 1.1;
    r.net_profit = price(rng) / 50;
    // Follows from the profit just drawn, so it must come after it: a price of 50,000 gives a
    // profit of 1,000 and a return of 10.
    r.total_return_pct = r.net_profit / 100;
    r.closed_trades = static_cast<std::uint32_t>(i % 500);
    r.trades_filter_passed = r.closed_trades;
    r.win_rate_pct = 97.5;
    r.profit_factor = 3.2;
    r.max_drawdown_pct = 12.25;
    r.recovery_factor = 4.5;
    r.max_trade_days = 12.5;
    r.open_trade_days = 0;
    r.open_trade_pnl_pct = 0;
    r.liquidated = false;
    r.min_liq_dist_pct = 41.5;
    r.margin_skips = 0;
    r.grid_cut = 0;
    r.lot_skips = 0;
    r.lot_cut = 0;
    page.rows.push_back(r);
  }
  return json::to_text(page);
}

// Times the parsing of one text into T. The parsed value lives for a single iteration, so freeing
// its records is part of the time as well.
template <class T>
void read_reply(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto read = json::from_text<T>(text);
    if (!read) state.SkipWithError(read.error().message.c_str());
    // Keeps the compiler from dropping a parse whose result nothing else uses.
    benchmark::DoNotOptimize(read);
  }
  // The total over all iterations, from which the library works out bytes per second; the counter
  // below is the size of one text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void ReadReport(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the text is then built once and outside the timed loop. It holds 1,825 trades
  // and 3,650 grid fills.
  static const std::string text = report_text(8'760, 365 * 5);
  read_reply<proto::ReportStatus>(state, text);
}
BENCHMARK(ReadReport)->Unit(benchmark::kMillisecond);

void ReadSweepPage(benchmark::State& state) {
  static const std::string text = sweep_page_text(5'000);
  read_reply<proto::SweepPage>(state, text);
}
BENCHMARK(ReadSweepPage)->Unit(benchmark::kMillisecond);

void WriteReport(benchmark::State& state) {
  // Built from the same seed and sizes as in ReadReport, so both benchmarks work on the same
  // report. Reading it happens before the loop, which leaves only the writing in the time.
  static const std::string text = report_text(8'760, 365 * 5);
  const auto status = json::from_text<proto::ReportStatus>(text);
  for (auto _ : state) benchmark::DoNotOptimize(json::to_text(*status));
  // Counts the length of the text that was read, not of the texts written in the loop.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(WriteReport)->Unit(benchmark::kMillisecond);

}  // namespace
