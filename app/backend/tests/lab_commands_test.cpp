// The lab commands against a stand-in server over real TLS: each command's
// request and answer, the arguments refused before anything is sent, and the
// stand-in's job 1, a finished Talvor sweep of 1,800 rows.
#include <gtest/gtest.h>

#include "server_rows.hpp"
#include "talvor/proto/cache_stats.hpp"
#include "talvor/proto/candle_columns.hpp"
#include "talvor/proto/instruments.hpp"
#include "talvor/proto/jobs.hpp"
#include "talvor/proto/report.hpp"

namespace {

using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;
namespace proto = talvor::proto;

Expected jobs_listed() {
  return resolves_with([](const DaemonState& s) { return proto::JobsResponse{s.jobs, false}; });
}

// Expects exact text and ignores the state, which suits rows whose reply is scripted. The
// comparison then also covers the order of keys, the way numbers are written and which fields are
// left out. The string is captured by value, so a temporary may be passed.
Expected resolves_text(std::string json) {
  return [json](const DaemonState&) { return Answer{true, json}; };
}

// Reads the statistics from the state when the row is checked, not when the table is built. The
// commands that clear something answer with the same statistics as the one that reads them, so
// they share this helper.
Expected cache_stats() {
  return resolves_with([](const DaemonState& s) { return s.cache; });
}

// The query of a page as the spec's example gives it.
const std::string page_query =
    R"({"sort":"profit","desc":true,"offset":100,"limit":100,"only_profitable":false,)"
    R"("only_passed":true,"min_trades":0})";

// Adds nothing to ServerRows; it gives this file's rows a suite name of their own, to which the
// three tables below attach.
class LabRows : public ServerRows {};

TEST_P(LabRows, SendTheirRequestAndAnswerWithTheServersReply) {
  check_row();
}

// The before key precedes limit even when the JSON has them the other way round. A null before is
// dropped, but 0 is sent and finds no jobs. Cancelling ignores the reply's body, so "[1,2,3]"
// still resolves to null. Job ids are signed: -4 goes out and the refusal is the answer. Job 1 is
// a sweep, so its calculation result is refused by kind. In the last row the reply
// {"outcome":"done"} fails at column 17, the closing quote of "done", and the parser's text
// appears both in the detail and in the message.
INSTANTIATE_TEST_SUITE_P(
    Jobs, LabRows,
    testing::Values(
        ServerRow{"jobs_without_arguments", "daemon_jobs", "{}", "GET", "/v1/jobs", std::nullopt,
                  jobs_listed()},
        ServerRow{"jobs_with_a_limit", "daemon_jobs", R"({"limit":50})", "GET", "/v1/jobs?limit=50",
                  std::nullopt, jobs_listed()},
        ServerRow{"jobs_before", "daemon_jobs", R"({"before":7})", "GET", "/v1/jobs?before=7",
                  std::nullopt, jobs_listed()},
        ServerRow{"jobs_before_then_limit", "daemon_jobs", R"({"limit":50,"before":7})", "GET",
                  "/v1/jobs?before=7&limit=50", std::nullopt, jobs_listed()},
        ServerRow{"jobs_before_null", "daemon_jobs", R"({"before":null})", "GET", "/v1/jobs",
                  std::nullopt, jobs_listed()},
        ServerRow{"jobs_before_0_is_sent", "daemon_jobs", R"({"before":0})", "GET",
                  "/v1/jobs?before=0", std::nullopt,
                  resolves_with([](const DaemonState&) { return proto::JobsResponse{}; })},
        ServerRow{"cancel_a_finished_job", "daemon_job_cancel", R"({"id":1})", "POST",
                  "/v1/jobs/1/cancel", std::nullopt, resolves_null()},
        ServerRow{"cancel_answers_null_whatever_the_body", "daemon_job_cancel", R"({"id":1})",
                  "POST", "/v1/jobs/1/cancel", std::nullopt, resolves_null(), "[1,2,3]"},
        ServerRow{"delete", "daemon_job_delete", R"({"id":1})", "DELETE", "/v1/jobs/1",
                  std::nullopt, resolves_null()},
        ServerRow{"delete_of_an_unknown_job", "daemon_job_delete", R"({"id":-4})", "DELETE",
                  "/v1/jobs/-4", std::nullopt,
                  rejected_with(R"({"code":"job_not_found","message":"задача не найдена"})")},
        ServerRow{"calc_result_of_a_sweep", "daemon_calc_result", R"({"id":1})", "GET",
                  "/v1/jobs/1", std::nullopt,
                  rejected_with(R"({"code":"job_kind_unknown","params":{"kind":"sweep"},)"
                                R"("message":"у задачи другой вид: sweep"})")},
        ServerRow{"calc_result_not_an_outcome", "daemon_calc_result", R"({"id":1})", "GET",
                  "/v1/jobs/1", std::nullopt,
                  rejected_with(R"({"code":"transport","params":{"detail":"не удалось )"
                                R"(разобрать ответ демона: unknown variant `done`, expected )"
                                R"(`ready` or `refused` at line 1 column 17"},"message":"не )"
                                R"(удалось разобрать ответ демона: unknown variant `done`, )"
                                R"(expected `ready` or `refused` at line 1 column 17"})"),
                  R"({"outcome":"done"})"}),
    row_name<ServerRow>);

// The query's fields go out in a fixed order, from sort to min_trades, with the ranges last as f.
// The Korrivane command takes the same query but leaves out only_passed and the ranges, even when
// they are given. A sort key is encoded and not checked here: "a&b=c" travels as a%26b%3Dc, and
// the refusal names it in its plain form. Rows for job 12 need no such job in the state, because
// their replies are scripted.
INSTANTIATE_TEST_SUITE_P(
    Pages, LabRows,
    testing::Values(
        ServerRow{"talvor_page_keys_in_order", "daemon_sweep_rows",
                  R"({"id":12,"query":)" + page_query + "}", "GET",
                  "/v1/jobs/12/rows?sort=profit&desc=true&offset=100&limit=100&only_profitable="
                  "false&only_passed=true&min_trades=0",
                  std::nullopt, resolves_with([](const DaemonState&) {
                    // The values stand for rows, filtered and total, in that order. The scripted
                    // body has the same 3 and 9 and one more field, "extra", which SweepPage has
                    // no place for, so it must be missing from the answer.
                    return proto::SweepPage{{}, 3, 9};
                  }),
                  R"({"rows":[],"filtered":3,"total":9,"extra":"dropped"})"},
        ServerRow{"korrivane_page_sends_no_passed_flag_or_ranges", "daemon_korrivane_rows",
                  R"({"id":12,"query":{"sort":"profit","desc":true,"offset":100,"limit":100,)"
                  R"("only_profitable":false,"only_passed":true,"min_trades":0,)"
                  R"("ranges":[{"field":"win_rate_pct","min":50}]}})",
                  "GET",
                  "/v1/jobs/12/korrivane-rows?sort=profit&desc=true&offset=100&limit=100&"
                  "only_profitable=false&min_trades=0",
                  std::nullopt, resolves_with([](const DaemonState&) {
                    // This page type has a fourth member, the target sets. The scripted body
                    // carries it as an empty list.
                    return proto::KorrivaneSweepPage{{}, 0, 0, {}};
                  }),
                  R"({"rows":[],"filtered":0,"total":0,"target_sets":[]})"},
        ServerRow{
            "ranges_follow_as_f", "daemon_sweep_rows",
            R"({"id":1,"query":["net_profit",false,0,0,true,false,5,)"
            R"([{"field":"win_rate_pct","min":50,"max":null},["max_drawdown_pct",null,20]]]})",
            "GET",
            "/v1/jobs/1/rows?sort=net_profit&desc=false&offset=0&limit=0&only_profitable="
            "true&only_passed=false&min_trades=5&f=win_rate_pct:50:,max_drawdown_pct::20",
            std::nullopt, resolves_with([](const DaemonState&) {
              // The reply is an empty page, so this row turns on the target. Its two ranges come
              // in both accepted forms, an object and an array of three. Each becomes
              // field:min:max with a null bound left blank, so 50 and null give win_rate_pct:50:
              // while null and 20 give max_drawdown_pct::20, joined by a comma.
              return proto::SweepPage{{}, 0, 0};
            }),
            R"({"rows":[],"filtered":0,"total":0})"},
        ServerRow{"sort_key_encoded_and_judged_by_the_server", "daemon_sweep_rows",
                  R"({"id":1,"query":["a&b=c",false,0,10,false,false,0]})", "GET",
                  "/v1/jobs/1/rows?sort=a%26b%3Dc&desc=false&offset=0&limit=10&only_profitable="
                  "false&only_passed=false&min_trades=0",
                  std::nullopt,
                  rejected_with(R"({"code":"rows_filter_invalid","params":{"field":"a&b=c"},)"
                                R"("message":"фильтр по полю a&b=c неприменим"})")}),
    row_name<ServerRow>);

// Report ids are unsigned 64-bit, and the largest, 18446744073709551615, must pass without losing
// digits. Report answers are written anew from what was read: unknown fields vanish, pct 5 becomes
// 5.0 and a null refusal is left out. The candle window is not compared locally, so 100 to -5
// reaches the server, which refuses it. Encoding protects the structure of the target: "&" and "="
// become %26 and %3D in a query, and the slash of "HYPE/USDC:USDC" becomes %2F so that the symbol
// stays one path segment, while its colon is kept.
INSTANTIATE_TEST_SUITE_P(
    ReportsCandlesCache, LabRows,
    testing::Values(
        ServerRow{"report_the_server_no_longer_holds", "daemon_report_get", R"({"id":5})", "GET",
                  "/v1/backtest/report/5", std::nullopt, resolves_text(R"({"state":"gone"})"),
                  R"({"state":"gone","since":"restart"})"},
        ServerRow{"report_running_without_a_stage_code", "daemon_report_get",
                  R"({"id":18446744073709551615})", "GET",
                  "/v1/backtest/report/18446744073709551615", std::nullopt,
                  resolves_text(R"({"state":"running","stage":"x","pct":5.0})"),
                  R"({"pct":5,"stage":"x","more":1,"state":"running"})"},
        ServerRow{"report_failed_with_its_refusal", "daemon_report_get", R"({"id":3})", "GET",
                  "/v1/backtest/report/3", std::nullopt,
                  resolves_text(R"({"state":"failed","error":"мало истории","refusal":{"code":)"
                                R"("history_too_short","params":{"bars":12},"message":"мало )"
                                R"(истории"}})"),
                  R"({"state":"failed","error":"мало истории","refusal":{"code":)"
                  R"("history_too_short","params":{"bars":12},"message":"мало истории"}})"},
        ServerRow{"report_failed_without_a_refusal", "daemon_report_get", R"({"id":3})", "GET",
                  "/v1/backtest/report/3", std::nullopt,
                  resolves_text(R"({"state":"failed","error":"сбой"})"),
                  R"({"state":"failed","error":"сбой","refusal":null})"},
        ServerRow{"report_cancel_null_whatever_the_body", "daemon_report_cancel", R"({"id":3})",
                  "POST", "/v1/backtest/report/3/cancel", std::nullopt, resolves_null(),
                  "not json"},
        ServerRow{
            "candles_with_no_local_check_of_the_window", "daemon_backtest_candles",
            R"({"symbol":"BTCUSDT","interval":"15","fromMs":100,"toMs":-5,"display":"60"})", "GET",
            "/v1/backtest/candles?symbol=BTCUSDT&interval=15&from_ms=100&to_ms=-5&"
            "display=60",
            std::nullopt,
            rejected_with(R"({"code":"period_reversed","message":"конец периода раньше начала"})")},
        ServerRow{
            "candles_symbol_encoded", "daemon_backtest_candles",
            R"({"symbol":"BTC&x=1","interval":"D","fromMs":0,"toMs":0,"display":"D"})", "GET",
            "/v1/backtest/candles?symbol=BTC%26x%3D1&interval=D&from_ms=0&to_ms=0&"
            "display=D",
            std::nullopt,
            rejected_with(R"({"code":"symbol_invalid","message":"неверный символ BTC&x=1"})")},
        ServerRow{"instruments_query_reduced", "daemon_backtest_instruments",
                  R"({"query":" btc-usdt "})", "GET", "/v1/backtest/instruments?query=BTCUSDT",
                  std::nullopt, resolves_with([](const DaemonState&) {
                    // The reduced query BTCUSDT finds one symbol. The 32 characters kept in the
                    // next row, three runs of A to J and then AB, find none.
                    return proto::InstrumentsResponse{{"BTCUSDT"}, {}};
                  })},
        ServerRow{"instruments_query_of_40_letters_keeps_32", "daemon_backtest_instruments",
                  R"({"query":"abcdefghijabcdefghijabcdefghijabcdefghij"})", "GET",
                  "/v1/backtest/instruments?query=ABCDEFGHIJABCDEFGHIJABCDEFGHIJAB", std::nullopt,
                  resolves_with([](const DaemonState&) { return proto::InstrumentsResponse{}; })},
        ServerRow{"instruments_query_fully_dropped_is_still_sent", "daemon_backtest_instruments",
                  R"({"query":"€ -/ ü"})", "GET", "/v1/backtest/instruments?query=", std::nullopt,
                  resolves_with([](const DaemonState& s) {
                    // With the query reduced to nothing, the server lists all it has cached: one
                    // symbol for each series, in the order of the state and with no duplicates
                    // removed.
                    proto::InstrumentsResponse out;
                    for (const auto& series : s.cache.series) out.symbols.push_back(series.symbol);
                    return out;
                  })},
        ServerRow{"cache_stats", "daemon_cache_stats", "{}", "GET", "/v1/cache", std::nullopt,
                  cache_stats()},
        ServerRow{"cache_clear", "daemon_cache_clear", "{}", "DELETE", "/v1/cache/klines",
                  std::nullopt, cache_stats()},
        ServerRow{"cache_clear_symbol", "daemon_cache_clear_symbol", R"({"symbol":"ETHUSDT"})",
                  "DELETE", "/v1/cache/klines/ETHUSDT", std::nullopt, cache_stats()},
        ServerRow{"cache_clear_symbol_slash_stays_in_its_segment", "daemon_cache_clear_symbol",
                  R"({"symbol":"HYPE/USDC:USDC"})", "DELETE", "/v1/cache/klines/HYPE%2FUSDC:USDC",
                  std::nullopt, cache_stats()},
        ServerRow{"cache_clear_backtest", "daemon_cache_clear_backtest", "{}", "DELETE",
                  "/v1/cache/backtest", std::nullopt, cache_stats()}),
    row_name<ServerRow>);

// Each row ends with the argument the refusal has to name. A fault deeper down is put on the outer
// argument: the interval "1h" within a request is reported as "request", whereas the candle
// command, which takes its interval directly, reports "interval".
class LabArguments : public ArgumentRows {};

TEST_P(LabArguments, AreRefusedBeforeAnythingIsSent) {
  check_row();
}

// A page query given as an array has seven or eight elements, so six and nine are refused. Ranges
// may be absent but not null, and min_trades is required. With both id and query wrong, id is
// named, as it is read first. Report ids are unsigned, so -1 stops here, unlike the job id -4 that
// is sent above. The cache symbols "", "." and ".." are refused because they would change the
// path: ".." climbs from /v1/cache/klines to /v1/cache, and an empty one leaves the path that
// clears every symbol.
INSTANTIATE_TEST_SUITE_P(
    Lab, LabArguments,
    testing::Values(
        ArgumentRow{"jobs_limit_negative", "daemon_jobs", R"({"limit":-1})", "limit"},
        ArgumentRow{"jobs_limit_beyond_u32", "daemon_jobs", R"({"limit":4294967296})", "limit"},
        ArgumentRow{"jobs_before_fraction", "daemon_jobs", R"({"before":1.5})", "before"},
        ArgumentRow{"cancel_id_fraction", "daemon_job_cancel", R"({"id":1.5})", "id"},
        ArgumentRow{"delete_id_as_text", "daemon_job_delete", R"({"id":"1"})", "id"},
        ArgumentRow{"calc_result_without_id", "daemon_calc_result", "{}", "id"},
        ArgumentRow{"sweep_start_without_request", "daemon_sweep_start", "{}", "request"},
        ArgumentRow{"korrivane_start_request_without_axes", "daemon_sweep_korrivane",
                    R"({"request":{"symbol":"BTCUSDT","interval":"60","from_ms":0,"to_ms":1,)"
                    R"("margin":1,"leverage":1}})",
                    "request"},
        ArgumentRow{"calc_start_interval_unknown", "daemon_calc_start",
                    R"({"request":{"symbol":"BTCUSDT","interval":"1h","from_ms":0,"to_ms":1,)"
                    R"("margin":1,"max_orders":1}})",
                    "request"},
        ArgumentRow{"rows_query_of_six", "daemon_sweep_rows",
                    R"({"id":1,"query":["profit",true,0,10,false,false]})", "query"},
        ArgumentRow{"rows_query_of_nine", "daemon_sweep_rows",
                    R"({"id":1,"query":["profit",true,0,10,false,false,0,[],1]})", "query"},
        ArgumentRow{"rows_query_ranges_null", "daemon_sweep_rows",
                    R"({"id":1,"query":{"sort":"profit","desc":true,"offset":0,"limit":10,)"
                    R"("only_profitable":false,"only_passed":false,"min_trades":0,"ranges":null}})",
                    "query"},
        ArgumentRow{"rows_query_without_min_trades", "daemon_korrivane_rows",
                    R"({"id":1,"query":{"sort":"profit","desc":true,"offset":0,"limit":10,)"
                    R"("only_profitable":false,"only_passed":false}})",
                    "query"},
        ArgumentRow{"rows_query_offset_fraction", "daemon_sweep_rows",
                    R"({"id":1,"query":["profit",true,0.5,10,false,false,0]})", "query"},
        ArgumentRow{"rows_id_read_before_the_query", "daemon_sweep_rows",
                    R"({"id":-0.5,"query":[]})", "id"},
        ArgumentRow{"report_get_negative_id", "daemon_report_get", R"({"id":-1})", "id"},
        ArgumentRow{"report_cancel_fraction", "daemon_report_cancel", R"({"id":1.5})", "id"},
        ArgumentRow{"report_start_without_config", "daemon_report_start",
                    R"({"request":{"from_ms":0,"to_ms":1}})", "request"},
        ArgumentRow{"candles_interval_240m", "daemon_backtest_candles",
                    R"({"symbol":"BTCUSDT","interval":"240m","fromMs":0,"toMs":1,"display":"D"})",
                    "interval"},
        ArgumentRow{"candles_display_1h", "daemon_backtest_candles",
                    R"({"symbol":"BTCUSDT","interval":"60","fromMs":0,"toMs":1,"display":"1h"})",
                    "display"},
        ArgumentRow{"candles_without_from", "daemon_backtest_candles",
                    R"({"symbol":"BTCUSDT","interval":"60","toMs":1,"display":"60"})", "fromMs"},
        ArgumentRow{"instruments_query_number", "daemon_backtest_instruments", R"({"query":5})",
                    "query"},
        ArgumentRow{"cache_symbol_parent_segment", "daemon_cache_clear_symbol",
                    R"({"symbol":".."})", "symbol"},
        ArgumentRow{"cache_symbol_dot", "daemon_cache_clear_symbol", R"({"symbol":"."})", "symbol"},
        ArgumentRow{"cache_symbol_empty", "daemon_cache_clear_symbol", R"({"symbol":""})",
                    "symbol"}),
    row_name<ArgumentRow>);

// The table above checks which argument is blamed; this test checks the reason given for it, once
// for the array form and once for the object form.
TEST_F(ServerCommandTest, RowsQueryFormsNameTheirFault) {
  struct Case {
    std::string query;
    std::string reason;
  };
  for (const Case& c : {
           // The message speaks of 8 elements although 7 are accepted too, since the ranges at the
           // end may be left out.
           Case{R"(["profit",true,0,10,false,false])",
                "invalid length 6, expected struct RowsQuery with 8 elements"},
           Case{R"({"sort":"profit","desc":true,"offset":0,"limit":10,"only_profitable":false,)"
                R"("only_passed":false})",
                "missing field `min_trades`"},
       }) {
    const Answer answer = call("daemon_sweep_rows", R"({"id":1,"query":)" + c.query + "}");
    EXPECT_FALSE(answer.resolved);
    // The reason is looked for anywhere in the answer, because it is wrapped in further text
    // there.
    EXPECT_NE(answer.json.find(c.reason), std::string::npos) << answer.json;
  }
  // Checked once after the loop, which covers both calls: neither may have reached the server.
  EXPECT_TRUE(standin_.requests().empty());
}

// Object and array, with or without empty ranges, have to end in one and the same target, so the
// interface may use whichever form it likes.
TEST_F(ServerCommandTest, RowsQueryFormsThatMeanTheSameSendTheSamePath) {
  // Holds the members without their braces, so that the cases below can append a further key
  // before closing the object.
  const std::string object =
      R"("sort":"net_profit","desc":false,"offset":0,"limit":5,"only_profitable":false,)"
      R"("only_passed":false,"min_trades":0)";
  // Empty ranges must add no f key, and the unknown key "colour" is ignored rather than refused.
  // The two array forms are wrapped in std::string because the elements of a braced list in a
  // range-based for must all have one type, and the first three already are strings.
  for (const std::string& query :
       {"{" + object + "}", "{" + object + R"(,"ranges":[]})", "{" + object + R"(,"colour":1})",
        std::string(R"(["net_profit",false,0,5,false,false,0])"),
        std::string(R"(["net_profit",false,0,5,false,false,0,[]])")}) {
    // Forgets the request of the previous form, so that the count and the index below refer to
    // this one.
    standin_.clear_requests();
    const Answer answer = call("daemon_sweep_rows", R"({"id":1,"query":)" + query + "}");
    EXPECT_TRUE(answer.resolved) << query << answer.json;
    // An ASSERT, because the next check reads element 0 and must not run on an empty list.
    ASSERT_EQ(standin_.requests().size(), 1u);
    EXPECT_EQ(standin_.requests()[0].target,
              "/v1/jobs/1/rows?sort=net_profit&desc=false&offset=0&limit=5&only_profitable=false&"
              "only_passed=false&min_trades=0")
        << query;
  }
}

}  // namespace
