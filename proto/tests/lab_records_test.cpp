// Lab requests, sweep pages, reports, calculator outcomes and candle columns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cases.hpp"
#include "talvor/proto/calc_job.hpp"
#include "talvor/proto/candle_columns.hpp"
#include "talvor/proto/lab_requests.hpp"
#include "talvor/proto/report.hpp"
#include "talvor/proto/sweep_page.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;
using cases::Case;

namespace {

// Drops the record's last character, which must be its closing brace, and puts it back after the
// new member. The record needs at least one member already, because the comma is added
// unconditionally. Nothing looks for an existing key, so adding `"net_profit":1` to a row that has
// one yields the repeated key that the duplicate cases need.
std::string with(const std::string& record, const std::string& member) {
  return record.substr(0, record.size() - 1) + "," + member + "}";
}
// Swaps the first occurrence and leaves later ones alone. If `from` is absent, find gives npos and
// std::string::replace throws std::out_of_range, so a pattern that no longer matches its fixture
// fails the test instead of leaving the input unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// One range shared by both sets of axes. The string constants here are concatenated from one
// another during static initialisation, which runs top to bottom within a source file, so a
// constant must stay below the ones it is built from.
const std::string range = R"({"min":1,"max":2,"step":1})";
const std::string talvor_axes = R"({"rsi_period":)" + range + R"(,"rsi_entry":)" + range +
                                R"(,"tp_pct":)" + range + R"(,"orders":)" + range +
                                R"(,"coverage_pct":)" + range + R"(,"multiplier_pct":)" + range +
                                R"(,"log_coef":)" + range + "}";
// Three axes where the talvor set has seven. The text is a complete JSON object, so it can follow
// a key in an object request or stand as an element of an array request.
const std::string korrivane_axes =
    R"({"sma_period":)" + range + R"(,"band_pct":)" + range + R"(,"stop_pct":)" + range + "}";

// Sends the text through the reader and the writer to get its written form. Tests that embed the
// result check where the axes land inside a request, not how the axes themselves are spelled.
template <class T>
std::string rewritten(const std::string& text) {
  return json::to_text(*cases::from_argument<T>(text));
}

// The ten required keys of a talvor sweep request.
const std::string sweep = R"({"symbol":"BTCUSDT","interval":"60","from_ms":1,"to_ms":2,"axes":)" +
                          talvor_axes +
                          R"(,"adx_period":0,"adx_threshold":0,"margin":10000,"leverage":2,)"
                          R"("min_trade_days":0})";

// `margin_usdt` is read as a second name for `margin`, so sending both counts as one field given
// twice. A null deposit, mmr or lot and a false lot_fallback leave no trace in the output, while
// mmr_fallback is written even when false.
TEST(SweepRequest, ReadFromTheArgumentAndWritten) {
  const std::string axes = rewritten<talvor::engine::TalvorAxes>(talvor_axes);
  // The ten required keys plus six that were filled in: min_gap_pct, oos_pct, reinvest,
  // reinvest_pct, mmr_fallback and row_rules. reinvest_pct defaults to 100, the others to zero or
  // false. Floating-point fields gain `.0` even for whole input, so margin 10000 comes out as
  // 10000.0 while from_ms stays 1.
  const std::string sixteen_keys =
      R"({"symbol":"BTCUSDT","interval":"60","from_ms":1,"to_ms":2,"axes":)" + axes +
      R"(,"adx_period":0,"adx_threshold":0.0,"margin":10000.0,"leverage":2.0,)"
      R"("min_trade_days":0.0,"min_gap_pct":0.0,"oos_pct":0.0,"reinvest":false,)"
      R"("reinvest_pct":100,"mmr_fallback":false,"row_rules":0})";
  // Two bad numbers sit just past their types: 256 is one above the u8 maximum, and
  // 9223372036854775808 is 2^63, one above the i64 maximum. 1700000000000.0 has a whole value but
  // is refused for being written with a decimal point. With both axes and margin missing, the
  // error names axes, the earlier of the two in written order.
  const struct {
    const char* name;
    std::string json;
    // For stored_fields_kept this shows what reading fills in: the lot pair [0.001,0.001] becomes
    // an object with qty_step and min_qty, and a tier holding just a rate gains a null up_to and a
    // zero deduction. The inner replacement inserts these fields, then the outer one turns
    // row_rules from 0 into 6.
    std::string written;
    // Defaults to empty so that accepted rows can leave it out. A non-empty text is what sends a
    // row into the refusal branch of the loop.
    std::string error = {};
  } table[] = {
      {"required_keys_only", sweep, sixteen_keys},
      {"margin_usdt", replaced(sweep, R"("margin":)", R"("margin_usdt":)"), sixteen_keys},
      {"deposit_null_lot_fallback_false_not_written",
       with(sweep, R"("deposit":null,"lot_fallback":false,"mmr":null,"lot":null,"x":1)"),
       sixteen_keys},
      {"stored_fields_kept",
       with(sweep, R"("reinvest_pct":0,"deposit":500,"mmr":{"tiers":[{"rate":0.01}]},)"
                   R"("lot":[0.001,0.001],"lot_fallback":true,"row_rules":6)"),
       replaced(replaced(sixteen_keys, R"("reinvest_pct":100,"mmr_fallback":false,)",
                         R"("reinvest_pct":0,"deposit":500.0,"mmr":{"tiers":[{"up_to":null,)"
                         R"("rate":0.01,"deduction":0.0}],"close_fee":0.0},"mmr_fallback":false,)"
                         R"("lot":{"qty_step":0.001,"min_qty":0.001},"lot_fallback":true,)"),
                R"("row_rules":0)", R"("row_rules":6)")},
      {"margin_and_margin_usdt", with(sweep, R"("margin_usdt":1)"), "", "duplicate field `margin`"},
      {"reinvest_pct_256", with(sweep, R"("reinvest_pct":256)"), "",
       "invalid value: integer `256`, expected u8"},
      {"from_ms_fraction", replaced(sweep, R"("from_ms":1)", R"("from_ms":1700000000000.0)"), "",
       "invalid type: floating point `1700000000000.0`, expected i64"},
      {"from_ms_beyond_i64", replaced(sweep, R"("from_ms":1)", R"("from_ms":9223372036854775808)"),
       "", "invalid value: integer `9223372036854775808`, expected i64"},
      {"axes_and_margin_missing_names_axes",
       replaced(replaced(sweep, R"(,"margin":10000)", ""), R"("axes":)" + talvor_axes + ",", ""),
       "", "missing field `axes`"},
  };
  for (const auto& c : table) {
    // Names the row in any failure message. It matters because a failed ASSERT returns from the
    // whole test, so the rows after it do not run.
    SCOPED_TRACE(c.name);
    const auto r = cases::from_argument<proto::SweepRequest>(c.json);
    if (!c.error.empty()) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error().message;
    // The tree orders keys by bytes; the written body follows the table.
    EXPECT_EQ(json::to_text(*r), c.written);
  }
}

// This request needs seven keys, and an array may stop after those seven because the remaining
// fields take their defaults. Unlike the talvor sweep, it does not accept `margin_usdt`: the key
// is passed over and `margin` is then reported missing.
TEST(KorrivaneSweepRequest, ReadFromTheArgument) {
  const std::string request = R"({"symbol":"S","interval":"D","from_ms":1,"to_ms":2,"axes":)" +
                              korrivane_axes + R"(,"margin":100,"leverage":1})";
  const auto read = cases::from_argument<proto::KorrivaneSweepRequest>(request);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(json::to_text(*read),
            R"({"symbol":"S","interval":"D","from_ms":1,"to_ms":2,"axes":)" +
                rewritten<talvor::engine::KorrivaneAxes>(korrivane_axes) +
                R"(,"margin":100.0,"leverage":1.0,"oos_pct":0.0,"mmr_fallback":false,)"
                R"("row_rules":0})");
  // The seven values are matched by position: symbol, interval, from_ms, to_ms, axes, margin,
  // leverage. Reordering the struct's fields would therefore change the meaning of array input
  // without touching the object form.
  const auto array_of_7 = cases::from_argument<proto::KorrivaneSweepRequest>(
      R"(["S","D",1,2,)" + korrivane_axes + ",100,1]");
  ASSERT_TRUE(array_of_7.has_value()) << array_of_7.error().message;
  // Comparing the structs also covers the fields that neither input gave, so the defaults must
  // agree between the two forms.
  EXPECT_EQ(*array_of_7, *read);

  const struct {
    std::string json;
    const char* error;
  } refused[] = {
      {replaced(request, R"("margin":)", R"("margin_usdt":)"), "missing field `margin`"},
      {R"(["S","D",1,2,)" + korrivane_axes + ",100]",
       "invalid length 6, expected struct KorrivaneSweepRequest with 14 elements"},
      {R"(["S","D",1,2,)" + korrivane_axes + ",100,1,0,null,null,false,null,false,0,1]",
       "invalid length 15, expected fewer elements in array"},
  };
  for (const auto& c : refused) {
    const auto r = cases::from_argument<proto::KorrivaneSweepRequest>(c.json);
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error().message, c.error);
  }
}

// Six keys are required and min_gap_pct is filled in as 0.0. An absent entry is left out of the
// output instead of being written as null. The to_ms value 86399999 is the last millisecond of a
// day that starts at 0, since 24 * 3600 * 1000 is 86400000.
TEST(CalcJobRequest, ReadFromTheArgument) {
  const std::string request =
      R"({"symbol":"S","interval":"15","from_ms":0,"to_ms":86399999,"margin":1000,"max_orders":8})";
  const auto read = cases::from_argument<proto::CalcJobRequest>(request);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(json::to_text(*read),
            R"({"symbol":"S","interval":"15","from_ms":0,"to_ms":86399999,"margin":1000.0,)"
            R"("max_orders":8,"min_gap_pct":0.0})");
  // Checks just that the optional entry is present after reading; its inner values are not
  // compared here.
  const auto with_entry = cases::from_argument<proto::CalcJobRequest>(
      with(request, R"("entry":{"rsi":{"period":14,"entry_below":30}})"));
  ASSERT_TRUE(with_entry.has_value()) << with_entry.error().message;
  EXPECT_TRUE(with_entry->entry.has_value());
  // max_orders takes neither a fraction nor a negative number. The assertion covers the refusal
  // alone, so the wording of these two errors is not fixed by this test.
  for (const char* bad : {"8.5", "-1"}) {
    EXPECT_FALSE(cases::from_argument<proto::CalcJobRequest>(
                     replaced(request, R"("max_orders":8)", std::string(R"("max_orders":)") + bad))
                     .has_value())
        << bad;
  }
  // Calculator jobs do not know `margin_usdt` either, so renaming the key amounts to leaving
  // margin out.
  EXPECT_EQ(cases::from_argument<proto::CalcJobRequest>(
                replaced(request, R"("margin":)", R"("margin_usdt":)"))
                .error()
                .message,
            "missing field `margin`");
}

// Used as a member value in the object form of a report request and as the first element of the
// array form, so both forms carry the same configuration.
const std::string config =
    R"({"symbol":"S","interval":"15","margin":500,"leverage":1,"rsi_period":0,"rsi_entry":0,)"
    R"("tp_pct":1,"adx_period":0,"adx_threshold":0,"orders":2,"coverage_pct":10,)"
    R"("multiplier_pct":0,"log_coef":1})";

// A report request has four elements, the last being the deposit, which may be missing. An array
// of three therefore equals an object whose deposit is null, and an array of two fails because it
// ends before to_ms.
TEST(ReportRequest, ReadFromTheArgument) {
  const auto object = cases::from_argument<proto::ReportRequest>(
      R"({"config":)" + config + R"(,"from_ms":1,"to_ms":2,"deposit":null})");
  ASSERT_TRUE(object.has_value()) << object.error().message;
  const auto array = cases::from_argument<proto::ReportRequest>("[" + config + ",1,2]");
  ASSERT_TRUE(array.has_value()) << array.error().message;
  EXPECT_EQ(*array, *object);
  // An empty deposit must vanish from the output entirely, key included. Searching for the bare
  // word is enough, as the configuration contains no such text.
  EXPECT_EQ(json::to_text(*object).find("deposit"), std::string::npos);
  EXPECT_EQ(cases::from_argument<proto::ReportRequest>("[" + config + ",1]").error().message,
            "invalid length 2, expected struct ReportRequest with 4 elements");
}

// Holds the seventeen keys a row cannot do without. The integer fields are orders, rsi_period,
// adx_period and the two trade counts; the others come back with a decimal point.
const std::string row17 =
    R"({"rsi_period":14,"rsi_entry":30,"tp_pct":1,"orders":5,"coverage_pct":20,)"
    R"("multiplier_pct":50,"log_coef":1,"adx_period":0,"adx_threshold":0,"net_profit":10,)"
    R"("total_return_pct":1,"closed_trades":12,"trades_filter_passed":12,"win_rate_pct":50,)"
    R"("profit_factor":2,"max_drawdown_pct":3,"recovery_factor":4})";
// Thirty keys: the seventeen given, six with a non-null default such as exit_mode `fixed` and
// grid_shape `offset`, and seven written as null. The defaults appear in the middle of the record
// because output follows the field order, not the input order.
const std::string row17_written =
    R"({"rsi_period":14,"rsi_entry":30.0,"tp_pct":1.0,"exit_mode":"fixed",)"
    R"("trail_activation_pct":0.0,"trail_distance_pct":0.0,"exit_base":"average","orders":5,)"
    R"("coverage_pct":20.0,"multiplier_pct":50.0,"log_coef":1.0,"grid_shape":"offset",)"
    R"("power_coef":0.0,"adx_period":0,"adx_threshold":0.0,"net_profit":10.0,)"
    R"("total_return_pct":1.0,"closed_trades":12,"trades_filter_passed":12,"win_rate_pct":50.0,)"
    R"("profit_factor":2.0,"max_drawdown_pct":3.0,"recovery_factor":4.0,"max_trade_days":null,)"
    R"("oos_return_pct":null,"oos_net_profit":null,"oos_closed_trades":null,)"
    R"("oos_max_drawdown_pct":null,"open_trade_days":null,"open_trade_pnl_pct":null})";

// Wraps exactly one row, so filtered is 1. The total of 120 differs from it on purpose of the
// format: reading passes both numbers on without comparing them with the row count.
std::string page_of(const std::string& row) {
  return R"({"rows":[)" + row + R"(],"filtered":1,"total":120})";
}

// Optional row fields come in two kinds. An absent oos_return_pct is written as null, while
// liquidated and oos_liquidated disappear when absent, so an explicit `"liquidated":false` stays
// distinguishable from no answer. Undeclared keys are skipped, but their values must still be
// well-formed JSON: `"extra":[1,}` fails with `expected value`.
TEST(SweepPage, Reading) {
  // A row gives a name, the input and the expected output; refused input has an empty output
  // followed by the error text. Array rows are held to the declared field count, so 28 elements
  // are refused against 39.
  const Case table[] = {
      {"seventeen_required_keys_written_with_30", page_of(row17), page_of(row17_written)},
      {"liquidated_false_kept_null_left_out",
       page_of(with(row17, R"("liquidated":false,"oos_liquidated":null,"oos_return_pct":null,)"
                           R"("extra":{"deep":[[]]})")),
       page_of(with(row17_written, R"("liquidated":false)"))},
      {"empty_page", R"({"rows":[],"filtered":0,"total":120})",
       R"({"rows":[],"filtered":0,"total":120})"},
      {"profit_factor_null",
       page_of(replaced(row17, R"("profit_factor":2)", R"("profit_factor":null)")), "",
       "invalid type: null, expected f64"},
      {"closed_trades_fraction",
       page_of(replaced(row17, R"("closed_trades":12)", R"("closed_trades":12.0)")), "",
       "invalid type: floating point `12.0`, expected u32"},
      {"oos_closed_trades_negative", page_of(with(row17, R"("oos_closed_trades":-1)")), "",
       "invalid value: integer `-1`, expected u32"},
      {"net_profit_twice", page_of(with(row17, R"("net_profit":1)")), "",
       "duplicate field `net_profit`"},
      {"malformed_undeclared_value", page_of(with(row17, R"("extra":[1,)")), "", "expected value"},
      {"row_array_of_28",
       R"({"rows":[[14,30,null,1,"fixed",0,0,"average",5,20,50,1,"offset",0,)"
       R"(0,0,10,1,12,12,50,2,3,4,null,null,null,null]],"filtered":1,"total":1})",
       "", "invalid length 28, expected struct SweepRowView with 39 elements"},
  };
  cases::check_all<proto::SweepPage>(table);
}

// Thirteen keys are given and nineteen written. line_type becomes `sma`, first_entry becomes
// `any_signal`, and the four oos fields become null. target_sets has no default, so even an empty
// page must carry it.
TEST(KorrivaneSweepPage, Reading) {
  const std::string row =
      R"({"sma_period":20,"band_pct":0.5,"stop_pct":2,"sides":"both","candle_type":"japanese",)"
      R"("target_set":2,"net_profit":1,"total_return_pct":1,"closed_trades":1,"win_rate_pct":100,)"
      R"("profit_factor":1,"max_drawdown_pct":1,"recovery_factor":1})";
  const std::string row_written =
      R"({"sma_period":20,"line_type":"sma","band_pct":0.5,"stop_pct":2.0,"sides":"both",)"
      R"("candle_type":"japanese","target_set":2,"first_entry":"any_signal","net_profit":1.0,)"
      R"("total_return_pct":1.0,"closed_trades":1,"win_rate_pct":100.0,"profit_factor":1.0,)"
      R"("max_drawdown_pct":1.0,"recovery_factor":1.0,"oos_return_pct":null,)"
      R"("oos_net_profit":null,"oos_closed_trades":null,"oos_max_drawdown_pct":null})";
  // A target may arrive as a pair or as an object. The pair [1,50] is read by position as
  // price_pct 1 and size_pct 50, and both forms are written as objects. An empty set stays in
  // place, which keeps the positions of the sets after it.
  const std::string sets = R"([[],[[1,50]],[{"price_pct":2,"size_pct":100}]])";
  const std::string sets_written =
      R"([[],[{"price_pct":1.0,"size_pct":50.0}],[{"price_pct":2.0,"size_pct":100.0}]])";
  const Case table[] = {
      {"defaults_and_target_set_passed_on",
       R"({"rows":[)" + row + R"(],"filtered":1,"total":1,"target_sets":)" + sets + "}",
       R"({"rows":[)" + row_written + R"(],"filtered":1,"total":1,"target_sets":)" + sets_written +
           "}"},
      {"without_target_sets", R"({"rows":[],"filtered":0,"total":0})", "",
       "missing field `target_sets`"},
  };
  cases::check_all<proto::KorrivaneSweepPage>(table);
}

// The four keys a summary needs. Reading adds ten more: eight written as null and the two fallback
// flags as false.
const std::string summary = R"({"days":30,"return_pct_per_month":1.5,"orders":5,"trades_total":3})";
const std::string summary_written =
    R"({"row":null,"days":30.0,"return_pct_per_month":1.5,"avg_win":null,"avg_loss":null,)"
    R"("best_trade":null,"worst_trade":null,"avg_trade_ms":null,"peak_load_pct":null,)"
    R"("peak_orders_filled":null,"orders":5,"trades_total":3,"mmr_fallback":false,)"
    R"("lot_fallback":false})";
const std::string payload =
    R"({"symbol":"S","interval":"60","from_ms":0,"to_ms":9,"first_bar_ms":0,"last_bar_ms":8,)"
    R"("bars":9,"summary":)" +
    summary + R"(,"trades":[],"grid_adds":[],"equity":[],"skipped":[]})";
// Reading adds open_at_end as null, between equity and skipped, and truncated as false at the very
// end. The Korrivane case relies on that ending: it replaces `"truncated":false}` to append its
// own block.
const std::string payload_written =
    R"({"symbol":"S","interval":"60","from_ms":0,"to_ms":9,"first_bar_ms":0,"last_bar_ms":8,)"
    R"("bars":9,"summary":)" +
    summary_written +
    R"(,"trades":[],"grid_adds":[],"equity":[],"open_at_end":null,"skipped":[],)"
    R"("truncated":false})";

// The state key selects which fields are required, and it may come last in the object. Keys
// foreign to the chosen state are skipped, so `gone` accepts an empty report that `done` would
// refuse for its missing fields.
TEST(ReportStatus, Reading) {
  // Eleven keys; reading adds liquidated as false and three counters as 0. In the same case the
  // entry [1,"long",2] is read by position and written as an object with ts_ms, side and price.
  const std::string metrics =
      R"({"net_profit":1,"total_return_pct":2,"closed_trades":3,"win_rate_pct":4,)"
      R"("gross_profit":5,"gross_loss":6,"profit_factor":7,"max_drawdown":8,)"
      R"("max_drawdown_pct":9,"recovery_factor":10,"final_equity":11})";
  const Case table[] = {
      {"running_without_stage_code", R"({"state":"running","stage":"s","stage_code":null,"pct":5})",
       R"({"state":"running","stage":"s","pct":5.0})"},
      {"running_with_stage_code",
       R"({"pct":5,"stage":"s","stage_code":"sweeping","state":"running"})",
       R"({"state":"running","stage":"s","stage_code":"sweeping","pct":5.0})"},
      {"failed_without_refusal", R"({"state":"failed","error":"boom"})",
       R"({"state":"failed","error":"boom"})"},
      {"failed_with_refusal",
       R"({"state":"failed","error":"boom","refusal":{"code":"report_failed","params":)"
       R"({"detail":"boom"},"message":"boom"}})",
       R"({"state":"failed","error":"boom","refusal":{"code":"report_failed","params":)"
       R"({"detail":"boom"},"message":"boom"}})"},
      {"gone_with_further_keys", R"({"state":"gone","report":{},"x":1})", R"({"state":"gone"})"},
      {"cancelled", R"({"state":"cancelled"})", R"({"state":"cancelled"})"},
      {"done_talvor_payload", R"({"state":"done","report":)" + payload + "}",
       R"({"state":"done","report":)" + payload_written + "}"},
      {"done_korrivane_payload",
       R"({"state":"done","report":)" +
           with(payload, R"("truncated":true,"korrivane":{"metrics":)" + metrics +
                             R"(,"trades":[],"entries":[[1,"long",2]]})") +
           "}",
       R"({"state":"done","report":)" +
           replaced(payload_written, R"("truncated":false})",
                    R"("truncated":true,"korrivane":{"metrics":{"net_profit":1.0,)"
                    R"("total_return_pct":2.0,"closed_trades":3,"win_rate_pct":4.0,)"
                    R"("gross_profit":5.0,"gross_loss":6.0,"profit_factor":7.0,)"
                    R"("max_drawdown":8.0,"max_drawdown_pct":9.0,"recovery_factor":10.0,)"
                    R"("final_equity":11.0,"liquidated":false,"margin_skips":0,"lot_skips":0,)"
                    R"("targets_cut":0},"trades":[],"entries":[{"ts_ms":1,"side":"long",)"
                    R"("price":2.0}],"open_at_end":null}})") +
           "}"},
      {"unknown_state", R"({"state":"paused"})", "",
       "unknown variant `paused`, expected one of `running`, `done`, `failed`, `cancelled`, "
       "`gone`"},
      {"no_state", R"({"stage":"s","pct":1})", "", "missing field `state`"},
      {"done_without_report", R"({"state":"done"})", "", "missing field `report`"},
      {"running_without_pct", R"({"state":"running","stage":"s"})", "", "missing field `pct`"},
      {"running_pct_null", R"({"state":"running","stage":"s","pct":null})", "",
       "invalid type: null, expected f64"},
      {"days_null",
       R"({"state":"done","report":)" + replaced(payload, R"("days":30)", R"("days":null)") + "}",
       "", "invalid type: null, expected f64"},
      {"unknown_interval",
       R"({"state":"done","report":)" +
           replaced(payload, R"("interval":"60")", R"("interval":"2")") + "}",
       "",
       "unknown variant `2`, expected one of `1`, `3`, `5`, `15`, `30`, `60`, `120`, `240`, `D`"},
  };
  cases::check_all<proto::ReportStatus>(table);
  // JSON has no NaN, so the writer puts null, which the running_pct_null row shows the reader
  // refusing. Such a status can be written but not read back. The value is built directly because
  // no JSON text could produce it.
  EXPECT_EQ(json::to_text(proto::ReportStatus(proto::ReportRunning{"s", {}, std::nan("")})),
            R"({"state":"running","stage":"s","pct":null})");
  // The largest 64-bit unsigned value, 2^64 - 1, must keep all its digits. Passing through a
  // double would round it to 2^64.
  EXPECT_EQ(json::to_text(proto::ReportTicket{18446744073709551615u}),
            R"({"report_id":18446744073709551615})");
}

// The percentile pairs remain arrays when written, unlike targets and entries, which turn into
// objects. Both numbers in a pair are floating point, so [90,5] becomes [90.0,5.0].
const std::string excursions =
    R"({"points":1,"horizon_bars":2,"depth":[],"percentile":[[90,5]],"max_depth_pct":7})";
const std::string excursions_written =
    R"({"points":1,"horizon_bars":2,"depth":[],"percentile":[[90.0,5.0]],"max_depth_pct":7.0})";
// Life pairs mix types: the first number is floating point and the second an integer, so [50,3] is
// written as [50.0,3]. Neither plan nor refusal is given, and take_written shows that both are
// then left out.
const std::string take = R"({"tp_pct":1,"closed_share":0.9,"median_bars":3,"life":[[50,3]],)"
                         R"("max_bars":9,"excursions":)" +
                         excursions + "}";
const std::string take_written = R"({"tp_pct":1.0,"closed_share":0.9,"median_bars":3,)"
                                 R"("life":[[50.0,3]],"max_bars":9,"excursions":)" +
                                 excursions_written + "}";

// Two tags are involved: outcome chooses between ready and refused, and for refused, kind chooses
// the fields. The type of `need` depends on the kind, so 12.5 is accepted for budget_too_small
// while 2.5 fails for not_enough_history, which wants a u64. Reading does not compare picked with
// the takes: 7 passes with a single take.
TEST(CalcOutcome, Reading) {
  const Case table[] = {
      {"refused_no_entries", R"({"kind":"no_entries","outcome":"refused"})",
       R"({"outcome":"refused","kind":"no_entries"})"},
      {"refused_budget_fractional_need",
       R"({"outcome":"refused","kind":"budget_too_small","need":12.5})",
       R"({"outcome":"refused","kind":"budget_too_small","need":12.5})"},
      {"ready_tag_last_picked_beyond_takes",
       R"({"symbol":"S","interval":"D","from_ms":0,"to_ms":1,"bars":100,"cap_bars":10,)"
       R"("entry_points":5,"takes":[)" +
           with(take, R"("plan":null,"refusal":{"kind":"too_few_points","points":3})") +
           R"(],"picked":7,"outcome":"ready"})",
       R"({"outcome":"ready","symbol":"S","interval":"D","from_ms":0,"to_ms":1,"bars":100,)"
       R"("cap_bars":10,"entry_points":5,"takes":[)" +
           with(take_written, R"("refusal":{"kind":"too_few_points","points":3})") +
           R"(],"picked":7})"},
      {"take_without_plan_or_refusal",
       R"({"outcome":"ready","symbol":"S","interval":"D","from_ms":0,"to_ms":1,"bars":1,)"
       R"("cap_bars":1,"entry_points":0,"takes":[)" +
           take + R"(],"picked":0})",
       R"({"outcome":"ready","symbol":"S","interval":"D","from_ms":0,"to_ms":1,"bars":1,)"
       R"("cap_bars":1,"entry_points":0,"takes":[)" +
           take_written + R"(],"picked":0})"},
      {"unknown_outcome", R"({"outcome":"failed"})", "",
       "unknown variant `failed`, expected `ready` or `refused`"},
      {"outcome_a_number", R"({"outcome":1})", "",
       "invalid type: integer `1`, expected variant identifier"},
      {"outcome_twice", R"({"outcome":"refused","outcome":"refused","kind":"no_entries"})", "",
       "duplicate field `outcome`"},
      {"no_outcome", R"({"kind":"no_entries"})", "", "missing field `outcome`"},
      {"unknown_kind", R"({"outcome":"refused","kind":"too_late"})", "",
       "unknown variant `too_late`, expected one of `not_enough_history`, `no_entries`, "
       "`too_few_points`, `budget_too_small`, `grid_too_dense`"},
      {"history_need_fractional",
       R"({"outcome":"refused","kind":"not_enough_history","bars":1,"need":2.5})", "",
       "invalid type: floating point `2.5`, expected u64"},
      {"history_need_missing", R"({"outcome":"refused","kind":"not_enough_history","bars":1})", "",
       "missing field `need`"},
  };
  cases::check_all<proto::CalcOutcome>(table);
}

// Shows that writing is more lenient than reading. A NaN is set after a normal read, since JSON
// text cannot carry one, and the result is written without an error but cannot be read again.
TEST(CalcOutcome, NonFiniteTakeIsWrittenAsNullAndRefusedBack) {
  auto variant = json::from_text<proto::TakeVariant>(take);
  ASSERT_TRUE(variant.has_value()) << variant.error().message;
  variant->tp_pct = std::numeric_limits<double>::quiet_NaN();
  const std::string text = json::to_text(*variant);
  // The expected prefix `{"tp_pct":null` is 14 characters long, hence the length; tp_pct is the
  // first field written.
  EXPECT_EQ(text.substr(0, 14), R"({"tp_pct":null)");
  EXPECT_FALSE(json::from_text<proto::TakeVariant>(text).has_value());
}

// The columns t, o, h, l and c are read independently. Lengths 2, 1, 0, 0 and 1 are accepted
// together, so code that walks them with a shared index cannot rely on reading to have matched
// them. Times must be integers, and a null price is refused.
TEST(CandleColumns, Reading) {
  const Case table[] = {
      {"empty_range",
       R"({"symbol":"S","interval":"60","display":"15","t":[],"o":[],"h":[],"l":[],"c":[]})",
       R"({"symbol":"S","interval":"60","display":"15","t":[],"o":[],"h":[],"l":[],"c":[]})"},
      {"unequal_lengths_read",
       R"({"symbol":"S","interval":"60","display":"120","t":[1,2],"o":[1],"h":[],"l":[],"c":[3]})",
       R"({"symbol":"S","interval":"60","display":"120","t":[1,2],"o":[1.0],"h":[],"l":[],)"
       R"("c":[3.0]})"},
      {"missing_display", R"({"symbol":"S","interval":"60","t":[],"o":[],"h":[],"l":[],"c":[]})",
       "", "missing field `display`"},
      {"null_price",
       R"({"symbol":"S","interval":"60","display":"60","t":[1],"o":[null],"h":[],"l":[],"c":[]})",
       "", "invalid type: null, expected f64"},
      {"fractional_time",
       R"({"symbol":"S","interval":"60","display":"60","t":[1.5],"o":[],"h":[],"l":[],"c":[]})", "",
       "invalid type: floating point `1.5`, expected i64"},
  };
  cases::check_all<proto::CandleColumns>(table);
  // Infinity is written as null, just as NaN is. The fields not named here keep their defaults,
  // which shows that interval and display both start out as `1` and that the other columns start
  // empty.
  EXPECT_EQ(
      json::to_text(proto::CandleColumns{.symbol = "S", .o = {INFINITY}}),
      R"({"symbol":"S","interval":"1","display":"1","t":[],"o":[null],"h":[],"l":[],"c":[]})");
}

}  // namespace
