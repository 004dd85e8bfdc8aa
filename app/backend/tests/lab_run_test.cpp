// A whole lab run through the commands against the stand-in server, which
// runs jobs one stage per step as a test takes them: a sweep from its start
// through its progress to pages of rows (sorted, filtered, ranged), a report
// from its start to its equity curve and trades, cancel and delete, and the
// calculator's outcomes and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "server_fixture.hpp"
#include "talvor/engine/entry.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/calc_job.hpp"
#include "talvor/proto/jobs.hpp"
#include "talvor/proto/lab_requests.hpp"
#include "talvor/proto/report.hpp"
#include "talvor/proto/sweep_page.hpp"

namespace {

using talvor::backend::test_support::Answer;
using talvor::backend::test_support::ServerCommandTest;
namespace json = talvor::json;
namespace proto = talvor::proto;

// Hours in milliseconds, the unit of every from_ms and to_ms below, so a window of n hourly
// candles is n * kHour long: the calculator case with 100 hours is answered with "bars":100.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kYearStart = 1'700'000'000'000;

// A sweep of BTCUSDT hourly over a year: 3 x 4 x 5 x 2 x 2 = 240 combinations.
std::string sweep_request(std::string_view extra = "") {
  // The extra text goes in just before the closing brace, so it must be empty or start with a
  // comma, and it can add only top-level keys. The multiplier_pct and log_coef axes have min equal
  // to max, give one value each and leave the product at 240. Changing any axis changes that
  // product, which the tests below compare against.
  return R"({"symbol":"BTCUSDT","interval":"60","from_ms":)" + std::to_string(kYearStart) +
         R"(,"to_ms":)" + std::to_string(kYearStart + 365 * 24 * kHour) +
         R"(,"axes":{"rsi_period":{"min":10,"max":14,"step":2},"rsi_entry":{"min":20,"max":35,)"
         R"("step":5},"tp_pct":{"min":0.5,"max":2.5,"step":0.5},"orders":{"min":4,"max":5,)"
         R"("step":1},"coverage_pct":{"min":10,"max":20,"step":10},"multiplier_pct":{"min":10,)"
         R"("max":10,"step":1},"log_coef":{"min":1,"max":1,"step":1}},"adx_period":0,)"
         R"("adx_threshold":0,"margin":100,"leverage":5,"min_trade_days":12,"oos_pct":20)" +
         std::string(extra) + "}";
}

// Typed helpers over the fixture's call(): each one sends a command, parses the JSON answer into
// its record and hands back a snapshot. Starting a job only queues it. Nothing advances until a
// test calls step_lab() or finish_lab(), so a snapshot taken earlier has to be fetched again after
// a step.
class LabRun : public ServerCommandTest {
 protected:
  // Sends a command that is expected to succeed and parses its answer as T.
  template <class T>
  T resolved(std::string command, std::string_view args) {
    // Both checks are EXPECT, because ASSERT needs a function returning void. A refused or
    // unparsable answer is therefore recorded as a failure and the test goes on with a default T,
    // so later failures in the same test may only follow from this one.
    const Answer answer = call(std::move(command), args);
    EXPECT_TRUE(answer.resolved) << answer.json;
    auto value = json::from_text<T>(answer.json);
    EXPECT_TRUE(value) << answer.json;
    return value ? *std::move(value) : T{};
  }

  // Looks the job up in the full list, since the id is the only key a test holds. An id that is
  // not listed fails the test and yields an empty JobView.
  proto::JobView job(std::int64_t id) {
    for (const auto& j : resolved<proto::JobsResponse>("daemon_jobs", "{}").jobs) {
      if (j.id == id) return j;
    }
    ADD_FAILURE() << "job " << id << " not listed";
    return {};
  }

  // The query is a JSON array read by position: sort column, descending flag, offset, limit,
  // profitable only, passed the duration limit, fewest closed trades, then an optional list of
  // column ranges. It is spliced in as it stands, so it must be valid JSON.
  proto::SweepPage page(std::int64_t id, const std::string& query) {
    return resolved<proto::SweepPage>(
        "daemon_sweep_rows", R"({"id":)" + std::to_string(id) + R"(,"query":)" + query + "}");
  }

  // Gives only the page's total, which counts the rows the job holds and is not cut by the limit
  // of 10.
  std::int64_t page_of_talvor(std::int64_t id) {
    return page(id, R"(["net_profit",true,0,10,false,false,0])").total;
  }

  // Returns the new job's id while the job is still queued, with no rows yet.
  std::int64_t start_sweep(std::string_view extra = "") {
    return resolved<proto::JobCreated>("daemon_sweep_start",
                                       R"({"request":)" + sweep_request(extra) + "}")
        .id;
  }
};

TEST_F(LabRun, SweepRunsThroughItsStagesToPagesOfRows) {
  // The extra key is one the request record does not declare.
  const std::int64_t id = start_sweep(R"(,"colour":"red")");
  // The body is the request as its record writes it: the undeclared key is gone.
  const auto sent = standin_.requests().back();
  EXPECT_EQ(sent.target, "/v1/jobs/sweep");
  // The expected body is built by parsing the plain request and writing it out again, so key order
  // and number format come from the same writer and only the dropped key is under test.
  EXPECT_EQ(sent.body, json::to_text(*json::from_text<proto::SweepRequest>(sweep_request())));
  const auto queued = job(id);
  EXPECT_EQ(queued.status, "queued");
  EXPECT_EQ(queued.from_ms, kYearStart);
  EXPECT_EQ(queued.to_ms, kYearStart + 365 * 24 * kHour);

  // One step takes the job out of the queue and into its first stage.
  standin_.step_lab();
  auto running = job(id);
  EXPECT_EQ(running.status, "running");
  EXPECT_EQ(running.stage_code, "loading_candles");

  // Two more steps are needed to get past loading and into a stage that makes rows. Progress must
  // then lie strictly between 0 and 100, which shows that the job was caught midway.
  standin_.step_lab();
  standin_.step_lab();
  running = job(id);
  EXPECT_EQ(running.stage_code, "simulating");
  EXPECT_GT(running.progress, 0);
  EXPECT_LT(running.progress, 100);
  // While it runs, a page holds the rows made so far.
  const std::string all_rows = R"(["net_profit",true,0,1000,false,false,0])";
  // The limit of 1000 is above the 240 combinations, so this query always asks for every row there
  // is. No step is taken between reading the job and reading the page, which is why the two row
  // counts can be compared for equality.
  const auto partial = page(id, all_rows);
  EXPECT_EQ(partial.total, running.rows);
  EXPECT_GT(partial.total, 0);
  EXPECT_LT(partial.total, 240);

  standin_.finish_lab();
  const auto done = job(id);
  EXPECT_EQ(done.status, "done");
  EXPECT_EQ(done.progress, 100);
  EXPECT_EQ(done.rows, 240);

  // This page is the reference for the rest of the test: the filter cases below count their
  // expected rows in it.
  const auto whole = page(id, all_rows);
  ASSERT_EQ(whole.rows.size(), 240u);
  EXPECT_EQ(whole.filtered, 240);
  EXPECT_TRUE(std::ranges::is_sorted(whole.rows, std::greater{}, &proto::SweepRowView::net_profit));
  // The row that comes first by net profit must also carry the return the job reports as its best.
  EXPECT_EQ(done.best_return_pct, whole.rows.front().total_return_pct);
  // The same request makes the same rows.
  EXPECT_EQ(page(start_sweep(), all_rows).total, 0);
  // The second sweep was just queued and had no rows. Running it to the end lets its rows be
  // compared with the first sweep's.
  standin_.finish_lab();
  // The second job is addressed as id + 1, which relies on the server numbering jobs one after
  // another and on no other job being started in between.
  EXPECT_EQ(page(id + 1, all_rows).rows, whole.rows);

  // Pages follow one another in the sort's order.
  const auto first = page(id, R"(["total_return_pct",false,0,100,false,false,0])");
  // The third number is an offset in rows, not a page number. With a limit of 100 the offsets 0,
  // 100 and 200 give 100, 100 and 40 rows, which add up to 240 without a gap.
  const auto second = page(id, R"(["total_return_pct",false,100,100,false,false,0])");
  const auto last = page(id, R"(["total_return_pct",false,200,100,false,false,0])");
  EXPECT_EQ(first.rows.size() + second.rows.size() + last.rows.size(), 240u);
  // Less-or-equal, because two rows with the same return may fall on either side of the page
  // boundary.
  EXPECT_LE(first.rows.back().total_return_pct, second.rows.front().total_return_pct);
  EXPECT_EQ(last.rows.size(), 40u);

  // Filters: each page counts and holds exactly the rows that pass.
  struct Filter {
    const char* name;
    // The whole query array. A range in it may be an object with field, min and max, or an array
    // of name, min and max.
    std::string query;
    // The same condition written in C++, applied to the unfiltered rows. It has to be kept in step
    // with the query: both bounds are inclusive, and a bound left out is open.
    std::function<bool(const proto::SweepRowView&)> passes;
  };
  for (const Filter& f : std::vector<Filter>{
           {"profitable only", R"(["net_profit",true,0,1000,true,false,0])",
            [](const auto& r) { return r.net_profit > 0; }},
           {"passed the duration limit", R"(["net_profit",true,0,1000,false,true,0])",
            [](const auto& r) { return r.max_trade_days <= 12.0; }},
           {"fewest trades", R"(["net_profit",true,0,1000,false,false,40])",
            [](const auto& r) { return r.closed_trades >= 40; }},
           {"win rate range and drawdown cap",
            R"(["net_profit",true,0,1000,false,false,0,[{"field":"win_rate_pct","min":70,)"
            R"("max":90},{"field":"max_drawdown_pct","max":30}]])",
            [](const auto& r) {
              return r.win_rate_pct >= 70 && r.win_rate_pct <= 90 && r.max_drawdown_pct <= 30;
            }},
           {"orders axis", R"(["net_profit",true,0,1000,false,false,0,[["orders",5,5]]])",
            [](const auto& r) { return r.orders == 5; }},
       }) {
    // The filtered count must match the predicate's count while the total stays at 240, so a
    // filter narrows the page without hiding how many rows the job has. With the limit above 240,
    // the page must also hold every row it counts.
    const auto filtered = page(id, f.query);
    const auto expected = std::ranges::count_if(whole.rows, f.passes);
    EXPECT_EQ(filtered.filtered, expected) << f.name;
    EXPECT_EQ(filtered.total, 240) << f.name;
    EXPECT_EQ(static_cast<std::int64_t>(filtered.rows.size()), expected) << f.name;
    EXPECT_TRUE(std::ranges::all_of(filtered.rows, f.passes)) << f.name;
    // A case proves something only if it keeps some rows and drops others. Without these two
    // bounds, a filter that was ignored or that matched nothing could still agree with a predicate
    // that did the same.
    EXPECT_GT(expected, 0) << f.name;
    EXPECT_LT(expected, 240) << f.name;
  }

  // A column the server cannot filter by is its refusal.
  EXPECT_EQ(call("daemon_sweep_rows",
                 R"({"id":)" + std::to_string(id) +
                     R"(,"query":["net_profit",true,0,10,false,false,0,[["colour",1]]]})"),
            (Answer{false, R"({"code":"rows_filter_invalid","params":{"field":"colour"},)"
                           R"("message":"фильтр по полю colour неприменим"})"}));
}

// Every column the results filters can send, on a sweep whose entry is swept
// per filter (RSI, MACD on three timeframes, SMA), with a trailing exit and
// the margin and lot rules: a range keeps exactly the rows whose value lies in
// it, an entry column sorts, and a name that is no column is refused.
TEST_F(LabRun, RowsFilterBySweptEntryExitAndResultColumns) {
  std::string request = sweep_request(R"(,"row_rules":6,"lot":{"qty_step":0.001,"min_qty":0.001})");
  // The new axes belong inside the axes object, where the extra text cannot reach, so they are
  // spliced in after its last axis. This literal must match the text in sweep_request exactly: if
  // it is not found, replace() gets npos and throws std::out_of_range.
  const std::string axes_end = R"("log_coef":{"min":1,"max":1,"step":1})";
  request.replace(
      request.find(axes_end), axes_end.size(),
      axes_end +
          R"(,"exit_mode":"trailing","trail_activation_pct":{"min":0.5,"max":1.5,"step":0.5},)"
          R"("trail_distance_pct":{"min":0.2,"max":0.4,"step":0.2},"entry":[)"
          R"({"kind":"rsi","period":[10,14,2],"entry":[20,35,5]},)"
          R"({"kind":"macd","fast":[8,12,4],"slow":[26,26,1],"signal":[9,9,1],)"
          R"("hist_below_pct":[0.1,0.3,0.1],"tfs":[null,"120","240"]},)"
          R"({"kind":"sma","period":[10,50,10]}])");
  const auto id =
      resolved<proto::JobCreated>("daemon_sweep_start", R"({"request":)" + request + "}").id;
  standin_.finish_lab();
  const auto whole = page(id, R"(["net_profit",true,0,1000,false,false,0])");
  // The loop below takes 240 as the size of the whole when it checks that a filter drops
  // something, so the test stops here if the server made another number of rows.
  ASSERT_EQ(whole.rows.size(), 240u);

  using Row = proto::SweepRowView;
  // The index counts from 0 in the order of the request's entry list: 0 is RSI, 1 is MACD, 2 is
  // SMA. Column names count from 1, so e2_p1 belongs to index 1. The explicit return type keeps
  // this a reference into the row instead of a copy.
  const auto filter = [](const Row& r, std::size_t i) -> const talvor::engine::FilterCond& {
    return r.entry->items()[i].cond;
  };
  // std::get throws if the second filter is not MACD, so a row whose filters came back in another
  // order fails the test instead of being compared wrongly.
  const auto macd = [&](const Row& r) {
    return std::get<talvor::engine::MacdFilter>(filter(r, 1));
  };
  struct Filter {
    const char* name;
    // Each range is a name, a lower bound and an upper bound. A null or missing bound is open:
    // ["e2_p4",0.15] has no upper bound and ["max_trade_days",null,30] no lower one.
    std::string ranges;
    std::function<bool(const Row&)> passes;
  };
  // Parameters are numbered in the order of the filter's fields, so for MACD p1 is fast and p4 is
  // hist_below_pct. Over the swept values 0.1, 0.2 and 0.3, a lower bound of 0.15 keeps 0.2 and
  // 0.3. A timeframe is compared in milliseconds: 7200000 is two hours, and 0 stands for a filter
  // with no timeframe of its own.
  for (
      const Filter& f : std::vector<Filter>{
          {"rsi by its flat name", R"([["rsi_entry",25,30]])",
           [&](const Row& r) {
             // The swept thresholds are 20, 25, 30 and 35, so the range keeps the two in the
             // middle and shows that both bounds are inclusive.
             const auto e = std::get<talvor::engine::RsiFilter>(filter(r, 0)).entry_below;
             return e >= 25 && e <= 30;
           }},
          {"macd by its flat name", R"([["macd_fast",8,8]])",
           [&](const Row& r) { return macd(r).fast == 8; }},
          {"second filter's first parameter", R"([["e2_p1",12,12]])",
           [&](const Row& r) { return macd(r).fast == 12; }},
          {"second filter's threshold", R"([["e2_p4",0.15]])",
           [&](const Row& r) { return macd(r).hist_below_pct >= 0.15; }},
          {"second filter on the coin's timeframe", R"([["e2_tf",0,0]])",
           [](const Row& r) { return !r.entry->items()[1].tf.has_value(); }},
          {"second filter on two hours", R"([["e2_tf",7200000,7200000]])",
           [](const Row& r) { return r.entry->items()[1].tf == talvor::engine::Timeframe::H2; }},
          {"sma period", R"([["sma_period",20,30]])",
           [&](const Row& r) {
             const auto p = std::get<talvor::engine::SmaFilter>(filter(r, 2)).period;
             return p >= 20 && p <= 30;
           }},
          {"trailing exit", R"([["trail_activation_pct",1,1],["trail_distance_pct",null,0.2]])",
           [](const Row& r) { return r.trail_activation_pct == 1 && r.trail_distance_pct <= 0.2; }},
          {"no liquidation", R"([["liquidated",0,0]])",
           [](const Row& r) { return r.liquidated == false; }},
          {"no margin shortfall", R"([["margin_skips",0,0],["grid_cut",0,0]])",
           [](const Row& r) { return r.margin_skips == 0u && r.grid_cut == 0u; }},
          {"no exchange refusal", R"([["lot_skips",0,0],["lot_cut",0,0]])",
           [](const Row& r) { return r.lot_skips == 0u && r.lot_cut == 0u; }},
          {"unclosed trade", R"([["open_trade_days",1,3],["open_trade_pnl_pct",-4]])",
           [](const Row& r) {
             return *r.open_trade_days >= 1 && *r.open_trade_days <= 3 &&
                    *r.open_trade_pnl_pct >= -4;
           }},
          {"results",
           R"([["total_return_pct",0,60],["profit_factor",1.2],["recovery_factor",null,3]])",
           [](const Row& r) {
             return r.total_return_pct >= 0 && r.total_return_pct <= 60 && r.profit_factor >= 1.2 &&
                    r.recovery_factor <= 3;
           }},
          {"trades, longest trade, buffer and holdout",
           R"([["closed_trades",20],["max_trade_days",null,30],["min_liq_dist_pct",20],["oos_return_pct",0]])",
           [](const Row& r) {
             return r.closed_trades >= 20 && *r.max_trade_days <= 30 && *r.min_liq_dist_pct >= 20 &&
                    *r.oos_return_pct >= 0;
           }},
      }) {
    // The ranges become the eighth element of the query, with the other filters switched off, so
    // only the range under test can remove rows.
    const auto filtered = page(id, R"(["net_profit",true,0,1000,false,false,0,)" + f.ranges + "]");
    const auto expected = std::ranges::count_if(whole.rows, f.passes);
    EXPECT_EQ(filtered.filtered, expected) << f.name;
    EXPECT_EQ(static_cast<std::int64_t>(filtered.rows.size()), expected) << f.name;
    EXPECT_TRUE(std::ranges::all_of(filtered.rows, f.passes)) << f.name;
    EXPECT_GT(expected, 0) << f.name;
    EXPECT_LT(expected, 240) << f.name;
  }

  // Entry columns sort too: by the second filter's fast period, then its timeframe.
  const auto by_fast = page(id, R"(["e2_p1",false,0,1000,false,false,0])");
  // Only the fast period is checked, as the order among rows with the same period is not part of
  // this test.
  EXPECT_TRUE(std::ranges::is_sorted(by_fast.rows, {}, [&](const Row& r) { return macd(r).fast; }));
  const auto by_tf = page(id, R"(["e2_tf",true,0,1000,false,false,0])");
  // The sort is descending, so the four-hour rows lead. Rows without a timeframe of their own come
  // last, which agrees with their matching 0 in the range filter above.
  EXPECT_EQ(by_tf.rows.front().entry->items()[1].tf, talvor::engine::Timeframe::H4);
  EXPECT_FALSE(by_tf.rows.back().entry->items()[1].tf.has_value());

  // A filter the sweep does not have matches no row; a name that is no column is refused.
  EXPECT_EQ(page(id, R"(["net_profit",true,0,10,false,false,0,[["e4_p1",0]]])").filtered, 0);
  // These two names are well formed, but the sweep has only three entry filters and none of them
  // is a stochastic. The answer is an empty page, not a refusal.
  EXPECT_EQ(page(id, R"(["net_profit",true,0,10,false,false,0,[["stoch_k",0]]])").filtered, 0);
  // Each name breaks the pattern in one place: filter number 0, parameter number 0, a parameter
  // that is no number, text after tf, no filter number, and a bare filter kind without a
  // parameter.
  for (const std::string name : {"e0_p1", "e1_p0", "e1_px", "e1_tfx", "e_p1", "stoch"}) {
    EXPECT_EQ(
        call("daemon_sweep_rows", R"({"id":)" + std::to_string(id) +
                                      R"(,"query":["net_profit",true,0,10,false,false,0,[[")" +
                                      name + R"(",1]]]})")
            .json,
        R"({"code":"rows_filter_invalid","params":{"field":")" + name +
            R"("},"message":"фильтр по полю )" + name + R"( неприменим"})")
        << name;
  }
}

// The same path for the other family of sweeps, which has its own start and rows commands but
// shares the job list and the steps.
TEST_F(LabRun, KorrivaneSweepPagesRowsWithTheirTargetSets) {
  // 3 periods x 2 bands x 2 stops x 2 sides x 2 target sets = 48 combinations.
  const std::string request =
      R"({"request":{"symbol":"ETHUSDT","interval":"240","from_ms":)" + std::to_string(kYearStart) +
      R"(,"to_ms":)" + std::to_string(kYearStart + 365 * 24 * kHour) +
      R"(,"axes":{"sma_period":{"min":20,"max":40,"step":10},"band_pct":{"min":0.5,"max":1,)"
      R"("step":0.5},"stop_pct":{"min":2,"max":3,"step":1},"sides":["both","long_only"],)"
      R"("target_sets":[[{"price_pct":2,"size_pct":50}],[{"price_pct":1,"size_pct":30},)"
      R"({"price_pct":3,"size_pct":70}]]},"margin":200,"leverage":3}})";
  const auto id = resolved<proto::JobCreated>("daemon_sweep_korrivane", request).id;
  standin_.finish_lab();
  EXPECT_EQ(job(id).rows, 48);
  // The query sorts by "profit" in ascending order and keeps profitable rows only. The checks
  // below read that column back as total_return_pct.
  const auto page = resolved<proto::KorrivaneSweepPage>(
      "daemon_korrivane_rows",
      R"({"id":)" + std::to_string(id) + R"(,"query":["profit",false,0,10,true,false,0]})");
  EXPECT_EQ(page.total, 48);
  // The filter must drop at least one row, otherwise the check that all rows are profitable would
  // say nothing about it. The filtered count may exceed the page's limit of 10, so it is not
  // compared with the number of rows.
  EXPECT_LT(page.filtered, 48);
  EXPECT_LE(page.rows.size(), 10u);
  EXPECT_TRUE(std::ranges::all_of(page.rows, [](const auto& r) { return r.net_profit > 0; }));
  EXPECT_TRUE(std::ranges::is_sorted(page.rows, {}, &proto::KorrivaneRowView::total_return_pct));
  // The sets are listed once per page and a row names its set by index, so each row's target_set
  // must be below the size of this list. The ASSERT guards the access to element 1.
  ASSERT_EQ(page.target_sets.size(), 2u);
  EXPECT_EQ(page.target_sets[1].size(), 2u);
  EXPECT_TRUE(std::ranges::all_of(page.rows, [](const auto& r) { return r.target_set < 2; }));
  // A Talvor page of this job has no rows: the job made none of that family.
  EXPECT_EQ(page_of_talvor(id), 0);
}

TEST_F(LabRun, CancelStopsARunningSweepAndDeleteRemovesIt) {
  const std::int64_t id = start_sweep();
  // Two steps start the sweep but do not finish it, so it is still running for the busy check and
  // for the cancel.
  standin_.step_lab();
  standin_.step_lab();
  // The backtest history is in use while a sweep runs.
  EXPECT_EQ(call("daemon_cache_clear_backtest"),
            (Answer{false, R"({"code":"backtest_cache_busy","message":"идёт перебор: кэш )"
                           R"(истории нельзя очистить"})"}));
  EXPECT_EQ(call("daemon_job_cancel", R"({"id":)" + std::to_string(id) + "}"),
            (Answer{true, "null"}));
  // A cancelled job stays in the list with its finish time set, until it is deleted.
  const auto cancelled = job(id);
  EXPECT_EQ(cancelled.status, "cancelled");
  EXPECT_TRUE(cancelled.finished_ms.has_value());
  EXPECT_FALSE(standin_.step_lab());  // nothing is left to run
  EXPECT_EQ(job(id).status, "cancelled");
  // Cancelling again changes nothing and is no failure.
  EXPECT_EQ(call("daemon_job_cancel", R"({"id":)" + std::to_string(id) + "}"),
            (Answer{true, "null"}));
  // The same command was refused while the sweep ran. It succeeds now because the cancelled job no
  // longer holds the history.
  EXPECT_TRUE(call("daemon_cache_clear_backtest").resolved);

  EXPECT_EQ(call("daemon_job_delete", R"({"id":)" + std::to_string(id) + "}"),
            (Answer{true, "null"}));
  // The list is walked by hand because job() would report a missing id as a failure, and here the
  // id has to be missing.
  for (const auto& j : resolved<proto::JobsResponse>("daemon_jobs", "{}").jobs) {
    EXPECT_NE(j.id, id);
  }
  EXPECT_EQ(call("daemon_sweep_rows",
                 R"({"id":)" + std::to_string(id) + R"(,"query":["x",true,0,1,false,false,0]})"),
            (Answer{false, R"({"code":"job_not_found","message":"задача не найдена"})"}));
}

TEST_F(LabRun, SweepThatCannotRunFailsWithItsRefusal) {
  struct Case {
    const char* name;
    std::string request;
    std::string refusal;
  };
  std::string empty_grid = sweep_request();
  // The 25 is the length of the text being searched for, so the two must change together. A min of
  // 6 above a max of 5 leaves the orders axis without a value, and the whole product with it.
  empty_grid.replace(empty_grid.find(R"("orders":{"min":4,"max":5)"), 25,
                     R"("orders":{"min":6,"max":5)");
  // In the first case the position is found in one call's string and used on another's, which
  // works because sweep_request returns the same text each time.
  for (const Case& c : {
           Case{"symbol the history source lacks",
                std::string(sweep_request()).replace(sweep_request().find("BTCUSDT"), 7, "XYZUSDT"),
                R"({"code":"backtest_symbol_not_listed","params":{"symbol":"XYZUSDT"},)"
                R"("message":"источник истории не торгует XYZUSDT"})"},
           Case{"empty grid", empty_grid,
                R"({"code":"grid_empty","message":"сетка параметров пуста"})"},
       }) {
    // The start itself succeeds even for a request that cannot run. The refusal appears on the job
    // only after it has been stepped.
    const auto id =
        resolved<proto::JobCreated>("daemon_sweep_start", R"({"request":)" + c.request + "}").id;
    standin_.finish_lab();
    const auto failed = job(id);
    EXPECT_EQ(failed.status, "failed") << c.name;
    // The refusal is dereferenced on the next line, so its absence must end the test here. This
    // leaves the whole test, not just the current case.
    ASSERT_TRUE(failed.refusal.has_value()) << c.name;
    EXPECT_EQ(json::to_text(*failed.refusal), c.refusal) << c.name;
  }
}

TEST_F(LabRun, ReportRunsToItsEquityCurveAndTrades) {
  // The config is taken from the first coin in the server's state, so the report runs on one the
  // server itself holds. The state must have at least one coin.
  const std::string config = json::to_text(
      read_state([](const talvor::standin::DaemonState& s) { return s.coins.front().config; }));
  const std::string request = R"({"request":{"config":)" + config + R"(,"from_ms":)" +
                              std::to_string(kYearStart) + R"(,"to_ms":)" +
                              std::to_string(kYearStart + 90 * 24 * kHour) + "}}";
  const auto ticket = resolved<proto::ReportTicket>("daemon_report_start", request);
  const std::string id = R"({"id":)" + std::to_string(ticket.report_id) + "}";
  // Only the start of the answer is compared, because a running report's answer has more fields
  // after these. Before the first step no stage is checked.
  EXPECT_TRUE(call("daemon_report_get", id).json.starts_with(R"({"state":"running",)"));
  standin_.step_lab();
  EXPECT_TRUE(
      call("daemon_report_get", id)
          .json.starts_with(
              R"({"state":"running","stage":"загрузка свечей","stage_code":"loading_candles")"));
  standin_.finish_lab();
  const auto status = resolved<proto::ReportStatus>("daemon_report_get", id);
  // The status is a variant with one alternative per state, so get_if gives null for a report in
  // any other state. The ASSERT has to come before the dereference below.
  const auto* done = std::get_if<proto::ReportDone>(&status);
  ASSERT_NE(done, nullptr);
  const auto& report = done->report;
  EXPECT_FALSE(report.trades.empty());
  // The curve has one point per trade. That is why its last point can be compared with the equity
  // after the last trade.
  EXPECT_EQ(report.equity.size(), report.trades.size());
  EXPECT_EQ(report.summary.trades_total, report.trades.size());
  EXPECT_TRUE(std::ranges::is_sorted(report.equity, {}, &talvor::engine::EquityPoint::ts_ms));
  EXPECT_EQ(report.equity.back().equity, report.trades.back().equity_after);

  // A newer report takes the server's one place: the first is gone.
  const auto second = resolved<proto::ReportTicket>("daemon_report_start", request);
  EXPECT_EQ(call("daemon_report_get", id), (Answer{true, R"({"state":"gone"})"}));
  // No step is taken after the second start, so this cancels a report before it has done any work.
  // It then answers "cancelled", unlike the replaced one, which answers "gone".
  const std::string second_id = R"({"id":)" + std::to_string(second.report_id) + "}";
  EXPECT_EQ(call("daemon_report_cancel", second_id), (Answer{true, "null"}));
  EXPECT_EQ(call("daemon_report_get", second_id), (Answer{true, R"({"state":"cancelled"})"}));

  // An id the server never issued is no report, not a forgotten one.
  const std::string never = R"({"id":)" + std::to_string(second.report_id + 1) + "}";
  for (const char* command : {"daemon_report_get", "daemon_report_cancel"}) {
    EXPECT_EQ(call(command, never),
              (Answer{false, R"({"code":"report_not_found","message":"отчёт не найден"})"}))
        << command;
  }
}

TEST_F(LabRun, ReportOfTooShortAHistoryFailsWithItsRefusal) {
  const std::string config = json::to_text(
      read_state([](const talvor::standin::DaemonState& s) { return s.coins.front().config; }));
  // A window from 0 to 1 ms holds no complete bar, hence "bars":0 in the refusal. The start is
  // still accepted and gives a ticket.
  const auto ticket = resolved<proto::ReportTicket>(
      "daemon_report_start", R"({"request":{"config":)" + config + R"(,"from_ms":0,"to_ms":1}})");
  standin_.finish_lab();
  // The command resolves even though the report failed: the failure is a state of the report, with
  // its text in error and again inside the structured refusal.
  EXPECT_EQ(call("daemon_report_get", R"({"id":)" + std::to_string(ticket.report_id) + "}"),
            (Answer{true, R"({"state":"failed","error":"слишком короткая история","refusal":)"
                          R"({"code":"history_too_short","params":{"bars":0},"message":)"
                          R"("слишком короткая история"}})"}));
}

// One calculator request and the start of the outcome it gives.
struct CalcCase {
  // Also the suffix of the generated test's name, so it must be unique and use only letters,
  // digits and underscores.
  const char* name;
  std::int64_t hours;  // the window's length
  std::string fields;  // margin, max_orders, min_gap_pct and entry
  // Compared as a prefix. The refused cases end with the closing brace and so pin the whole
  // answer, while "ready" stops after the interval and leaves the computed part open.
  std::string outcome;
  // Lets the test framework print the case by its name in messages.
  friend void PrintTo(const CalcCase& c, std::ostream* os) { *os << c.name; }
};

// Takes the helpers from LabRun and the case from the parameter interface, so each case gets a
// fixture of its own.
class CalcOutcomes : public LabRun, public testing::WithParamInterface<CalcCase> {};

TEST_P(CalcOutcomes, AreTheJobsAnswer) {
  const CalcCase& c = GetParam();
  // The comma before the fields is written here, so a case's fields must not start with one,
  // unlike the extra text of sweep_request.
  const std::string request = R"({"request":{"symbol":"BTCUSDT","interval":"60","from_ms":)" +
                              std::to_string(kYearStart) + R"(,"to_ms":)" +
                              std::to_string(kYearStart + c.hours * kHour) + "," + c.fields + "}}";
  const auto id = resolved<proto::JobCreated>("daemon_calc_start", request).id;
  const std::string by_id = R"({"id":)" + std::to_string(id) + "}";
  // Asked before any step, the result is refused as not ready. This is different from a finished
  // job that has none.
  EXPECT_EQ(call("daemon_calc_result", by_id),
            (Answer{false, R"({"code":"result_not_ready","message":"результата ещё нет"})"}));
  standin_.finish_lab();
  const Answer answer = call("daemon_calc_result", by_id);
  // A calculator refusal such as budget_too_small is an outcome of a job that ran to its end, so
  // the command resolves for every case.
  EXPECT_TRUE(answer.resolved);
  EXPECT_TRUE(answer.json.starts_with(c.outcome)) << answer.json;
}

// Each refused case changes the ready one just enough to meet its own limit. A window of 100 hours
// gives 100 bars where 200 are needed, while 300 and 600 hours pass that check and are refused
// later for other reasons. A margin of 10 is below the 25.0 needed for five orders.
INSTANTIATE_TEST_SUITE_P(
    Calculator, CalcOutcomes,
    testing::Values(
        CalcCase{"ready", 24 * 365, R"("margin":100,"max_orders":5,"min_gap_pct":1)",
                 R"({"outcome":"ready","symbol":"BTCUSDT","interval":"60",)"},
        CalcCase{"not_enough_history", 100, R"("margin":100,"max_orders":5)",
                 R"({"outcome":"refused","kind":"not_enough_history","bars":100,"need":200})"},
        CalcCase{"budget_too_small", 24 * 365, R"("margin":10,"max_orders":5)",
                 R"({"outcome":"refused","kind":"budget_too_small","need":25.0})"},
        CalcCase{"grid_too_dense", 24 * 365, R"("margin":100,"max_orders":10,"min_gap_pct":11)",
                 R"({"outcome":"refused","kind":"grid_too_dense"})"},
        CalcCase{"no_entries", 600,
                 R"("margin":100,"max_orders":5,"entry":{"kind":"rsi","period":14,)"
                 R"("entry_below":30})",
                 R"({"outcome":"refused","kind":"no_entries"})"},
        CalcCase{"too_few_points", 300, R"("margin":100,"max_orders":5)",
                 R"({"outcome":"refused","kind":"too_few_points","points":7})"}),
    [](const auto& c) { return std::string(c.param.name); });

// The window is 100 hours of a symbol the history source does not list, so the job itself fails.
// The command then refuses with the job's status, where a calculator refusal would have resolved
// with an outcome.
TEST_F(LabRun, CalculatorJobThatFailedHasNoOutcome) {
  const auto id =
      resolved<proto::JobCreated>("daemon_calc_start",
                                  R"({"request":{"symbol":"XYZUSDT","interval":"60","from_ms":0,)"
                                  R"("to_ms":360000000,"margin":100,"max_orders":5}})")
          .id;
  standin_.finish_lab();
  EXPECT_EQ(call("daemon_calc_result", R"({"id":)" + std::to_string(id) + "}"),
            (Answer{false, R"({"code":"result_absent","params":{"status":"failed"},)"
                           R"("message":"задача завершилась без результата"})"}));
}

}  // namespace
