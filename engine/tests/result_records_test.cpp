// The simulation and calculator result records, read on the buffered path the
// server's tagged replies use, and written back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "paths.hpp"
#include "talvor/engine/backtest.hpp"
#include "talvor/engine/calc.hpp"
#include "talvor/engine/korrivane_sim.hpp"

namespace json = talvor::json;
namespace engine = talvor::engine;

namespace {

struct Case {
  const char* name;
  std::string text;
  std::string written;  // empty with an error
  // The default lets a case that should read leave this out; an empty error is what selects the
  // success checks in check_all.
  std::string error = {};
};

// Reads each case from buffered content; a good one must write `written` and
// read back from it as the same value.
template <class T, std::size_t N>
void check_all(const Case (&table)[N]) {
  for (const Case& c : table) {
    // Failures come from shared lines in this loop, so the trace is what tells which case they
    // belong to.
    SCOPED_TRACE(c.name);
    const auto read = paths::read_on<T>(paths::On::Buffered, c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(read.has_value()) << json::to_text(*read);
      EXPECT_EQ(read.error().message, c.error);
      // A refused case has no value to write, so the remaining checks are skipped.
      continue;
    }
    ASSERT_TRUE(read.has_value()) << read.error().message;
    const std::string written = json::to_text(*read);
    EXPECT_EQ(written, c.written);
    // The first comparison fixes the exact text, and this one shows that the text loses nothing,
    // including defaults that were filled in and optional keys that were left out.
    EXPECT_EQ(paths::read_on<T>(paths::On::Buffered, written), *read);
  }
}

// Holds the keys without a default and nothing else; removing one from this text makes it fail.
// Most doubles are given as whole numbers, so the cases also cover integers read into double
// fields.
const std::string row_required =
    R"({"rsi_period":14,"rsi_entry":30,"tp_pct":1,"orders":5,"coverage_pct":20,)"
    R"("multiplier_pct":50,"log_coef":1,"adx_period":0,"adx_threshold":0,"net_profit":10,)"
    R"("total_return_pct":1,"closed_trades":3,"trades_filter_passed":3,"win_rate_pct":100,)"
    R"("gross_profit":10,"gross_loss":0,"profit_factor":2,"max_drawdown":1,)"
    R"("max_drawdown_pct":0.1,"recovery_factor":10,"final_equity":1010,"pnl_std_dev":0.5})";
// Keys follow the declaration order, not the input's order, with the defaults filled in between.
// Doubles gain a decimal, as in 30.0, while counters such as orders stay whole.
const std::string row_written =
    R"({"rsi_period":14,"rsi_entry":30.0,"tp_pct":1.0,"orders":5,"coverage_pct":20.0,)"
    R"("multiplier_pct":50.0,"log_coef":1.0,"grid_shape":"offset","power_coef":0.0,)"
    R"("adx_period":0,"adx_threshold":0.0,"exit_mode":"fixed","trail_activation_pct":0.0,)"
    R"("trail_distance_pct":0.0,"exit_base":"average","net_profit":10.0,"total_return_pct":1.0,)"
    R"("closed_trades":3,"trades_filter_passed":3,"win_rate_pct":100.0,"gross_profit":10.0,)"
    R"("gross_loss":0.0,"profit_factor":2.0,"max_drawdown":1.0,"max_drawdown_pct":0.1,)"
    R"("recovery_factor":10.0,"final_equity":1010.0,"pnl_std_dev":0.5,"max_trade_days":0.0,)"
    R"("open_trade_days":0.0,"open_trade_pnl_pct":0.0,"liquidated":false,"margin_skips":0,)"
    R"("grid_cut":0,"lot_skips":0,"lot_cut":0})";

// Drops the closing brace and appends, so the record has to be an object with at least one member.
// Nothing checks for an existing key, which is how the duplicate case gets its repeat.
std::string with(const std::string& record, const std::string& member) {
  return record.substr(0, record.size() - 1) + "," + member + "}";
}
// The member text has to match exactly and include one comma: the trailing one, or the leading one
// for the last member. Otherwise the rest isn't valid JSON. If the text isn't found, erase throws
// std::out_of_range, so a stale case can't pass unnoticed.
std::string without(std::string record, const std::string& member) {
  record.erase(record.find(member), member.size());
  return record;
}

// Optional keys that are absent or null aren't written, which is why 36 keys appear for a record
// of 40 elements. Undeclared keys are skipped, but a repeated declared key is an error. A null is
// refused for power_coef, although leaving it out gives 0. With tp_pct and net_profit both
// missing, the first declared is named.
TEST(SweepRow, Reading) {
  // The replace length 19 is the size of the "liquidated":false, text including its comma and has
  // to change with it. For closed_trades, 3.0 is a wrong type even though it is whole, while -1 is
  // the right type with a value out of range. The array of 29 ends at pnl_std_dev, the last
  // required field, so 28 elements are too few. Its twelfth element is an optional field given as
  // null, and is therefore absent from the output.
  const Case table[] = {
      {"required_keys_only_written_with_36", row_required, row_written},
      {"liq_price_null_left_out_undeclared_skipped",
       with(row_required, R"("liq_price":null,"oos_return_pct":5,"reinvest":true)"), row_written},
      {"liquidation_kept",
       with(row_required, R"("liquidated":true,"liq_ts_ms":-5,"liq_price":0.5)"),
       std::string(row_written)
           .replace(row_written.find(R"("liquidated":false,)"), 19,
                    R"("liquidated":true,"liq_ts_ms":-5,"liq_price":0.5,)")},
      {"tp_pct_and_net_profit_missing_names_tp_pct",
       without(without(row_required, R"("tp_pct":1,)"), R"("net_profit":10,)"), "",
       "missing field `tp_pct`"},
      {"pnl_std_dev_missing", without(row_required, R"(,"pnl_std_dev":0.5)"), "",
       "missing field `pnl_std_dev`"},
      {"power_coef_null", with(row_required, R"("power_coef":null)"), "",
       "invalid type: null, expected f64"},
      {"closed_trades_fraction",
       with(without(row_required, R"("closed_trades":3,)"), R"("closed_trades":3.0)"), "",
       "invalid type: floating point `3.0`, expected u32"},
      {"closed_trades_text",
       with(without(row_required, R"("closed_trades":3,)"), R"("closed_trades":"3")"), "",
       "invalid type: string \"3\", expected u32"},
      {"closed_trades_negative",
       with(without(row_required, R"("closed_trades":3,)"), R"("closed_trades":-1)"), "",
       "invalid value: integer `-1`, expected u32"},
      {"grid_shape_twice", with(row_required, R"("grid_shape":"offset","grid_shape":"power")"), "",
       "duplicate field `grid_shape`"},
      {"array_of_29",
       R"([14,30,1,5,20,50,1,"power",2,0,0,null,"trailing",1,0.5,"breakeven",10,1,3,3,100,10,0,)"
       R"(2,1,0.1,10,1010,0.5])",
       R"({"rsi_period":14,"rsi_entry":30.0,"tp_pct":1.0,"orders":5,"coverage_pct":20.0,)"
       R"("multiplier_pct":50.0,"log_coef":1.0,"grid_shape":"power","power_coef":2.0,)"
       R"("adx_period":0,"adx_threshold":0.0,"exit_mode":"trailing","trail_activation_pct":1.0,)"
       R"("trail_distance_pct":0.5,"exit_base":"breakeven","net_profit":10.0,)"
       R"("total_return_pct":1.0,"closed_trades":3,"trades_filter_passed":3,"win_rate_pct":100.0,)"
       R"("gross_profit":10.0,"gross_loss":0.0,"profit_factor":2.0,"max_drawdown":1.0,)"
       R"("max_drawdown_pct":0.1,"recovery_factor":10.0,"final_equity":1010.0,"pnl_std_dev":0.5,)"
       R"("max_trade_days":0.0,"open_trade_days":0.0,"open_trade_pnl_pct":0.0,"liquidated":false,)"
       R"("margin_skips":0,"grid_cut":0,"lot_skips":0,"lot_cut":0})"},
      {"array_of_28",
       R"([14,30,1,5,20,50,1,"power",2,0,0,null,"trailing",1,0.5,"breakeven",10,1,3,3,100,10,0,)"
       R"(2,1,0.1,10,1010])",
       "", "invalid length 28, expected struct SweepRow with 40 elements"},
      {"not_a_record", "true", "", "invalid type: boolean `true`, expected struct SweepRow"},
  };
  check_all<engine::SweepRow>(table);
}

// A row can hold an infinite profit factor in memory, but its text can't be read again: the null
// that replaces it isn't accepted for a required number.
TEST(SweepRow, NonFiniteProfitFactorIsWrittenAsNullAndRefusedBack) {
  auto row = paths::read_on<engine::SweepRow>(paths::On::Buffered, row_required);
  ASSERT_TRUE(row.has_value());
  // Set on the record after reading, because JSON text has no way to express infinity.
  row->profit_factor = std::numeric_limits<double>::infinity();
  const std::string text = json::to_text(*row);
  EXPECT_NE(text.find(R"("profit_factor":null)"), std::string::npos);
  EXPECT_EQ(paths::read_on<engine::SweepRow>(paths::On::Buffered, text).error().message,
            "invalid type: null, expected f64");
}

// Eleven required keys. The times are whole numbers and the other fields, apart from idx, are
// doubles, which shows in how each is written.
const std::string trade_required =
    R"({"idx":1,"entry_ts_ms":1500,"entry_price":100,"exit_ts_ms":2000,"exit_price":101,"qty":1,)"
    R"("gross_pnl":1,"entry_fee":0.1,"exit_fee":0.1,"net_pnl":0.8,"equity_after":1000.8})";

// The tables share one checker, but each record has its own rules on which keys may be missing.
TEST(TradeRecords, Reading) {
  // An array can't skip a position, so it has to give the tenth and eleventh elements, funding and
  // liquidation loss, although their keys are optional in an object. It may stop after the
  // thirteenth, equity_after; with 12 that required value is missing. The time 1.5e3 equals 1500
  // but is parsed as floating point and refused, and this is reported before the many missing
  // keys. A missing exit_reason becomes tp.
  const Case trades[] = {
      {"required_keys_only_written_with_20", trade_required,
       R"({"idx":1,"entry_ts_ms":1500,"entry_price":100.0,"exit_ts_ms":2000,"exit_price":101.0,)"
       R"("qty":1.0,"gross_pnl":1.0,"entry_fee":0.1,"exit_fee":0.1,"funding_fee":0.0,)"
       R"("liq_loss":0.0,"net_pnl":0.8,"equity_after":1000.8,"first_price":0.0,"first_qty":0.0,)"
       R"("orders_filled":0,"peak_cash":0.0,"cycle_budget":0.0,"exit_reason":"tp",)"
       R"("orders_placed":0})"},
      {"array_of_13", R"([1,1500,100,2000,101,1,1,0.1,0.1,0,0,0.8,1000.8])",
       R"({"idx":1,"entry_ts_ms":1500,"entry_price":100.0,"exit_ts_ms":2000,"exit_price":101.0,)"
       R"("qty":1.0,"gross_pnl":1.0,"entry_fee":0.1,"exit_fee":0.1,"funding_fee":0.0,)"
       R"("liq_loss":0.0,"net_pnl":0.8,"equity_after":1000.8,"first_price":0.0,"first_qty":0.0,)"
       R"("orders_filled":0,"peak_cash":0.0,"cycle_budget":0.0,"exit_reason":"tp",)"
       R"("orders_placed":0})"},
      {"array_of_12", R"([1,1500,100,2000,101,1,1,0.1,0.1,0,0,0.8])", "",
       "invalid length 12, expected struct DetailedTrade with 21 elements"},
      {"without_idx", without(trade_required, R"("idx":1,)"), "", "missing field `idx`"},
      {"exit_reason_capitalised", with(trade_required, R"("exit_reason":"Liquidation")"), "",
       "unknown variant `Liquidation`, expected one of `tp`, `tp_at_close`, `trail`, "
       "`trail_at_close`, `liquidation`"},
      {"time_with_exponent", R"({"idx":1,"entry_ts_ms":1.5e3})", "",
       "invalid type: floating point `1500.0`, expected i64"},
  };
  check_all<engine::DetailedTrade>(trades);

  // Here idx has a default of 0, while a closed trade requires it. The output places it after
  // exit_fee_estimate, following the declaration. With both end_price and exit_fee_estimate
  // missing, the error names the one declared first.
  const Case open[] = {
      {"without_idx_reads_0",
       R"({"entry_ts_ms":1,"entry_price":2,"end_ts_ms":3,"end_price":4,"qty":5,"floating_pnl":6,)"
       R"("entry_fee":7,"exit_fee_estimate":8,"liq_at_end":9})",
       R"({"entry_ts_ms":1,"entry_price":2.0,"end_ts_ms":3,"end_price":4.0,"qty":5.0,)"
       R"("floating_pnl":6.0,"funding_fee":0.0,"entry_fee":7.0,"exit_fee_estimate":8.0,"idx":0,)"
       R"("first_price":0.0,"first_qty":0.0,"orders_filled":0,"peak_cash":0.0,"cycle_budget":0.0,)"
       R"("liq_at_end":9.0,"orders_placed":0})"},
      {"end_price_and_fee_estimate_missing_names_end_price",
       R"({"entry_ts_ms":1,"entry_price":2,"end_ts_ms":3,"qty":5,"floating_pnl":6,"entry_fee":7})",
       "", "missing field `end_price`"},
  };
  check_all<engine::OpenPositionAtEnd>(open);

  // A null liq_after is treated as absent and not written, while a missing trade_idx becomes 0 and
  // is. Two array elements leave out the required qty, so the length error reports 2 of 5.
  const Case fills[] = {
      {"liq_after_null_and_no_trade_idx", R"({"ts_ms":1,"price":2,"qty":3,"liq_after":null})",
       R"({"ts_ms":1,"price":2.0,"qty":3.0,"trade_idx":0})"},
      {"array_of_two", "[1,2]", "", "invalid length 2, expected struct GridFill with 5 elements"},
  };
  check_all<engine::GridFill>(fills);

  // The unknown key holds an array, so skipping it means passing over a nested value and not just
  // a single token.
  const Case points[] = {
      {"undeclared_key_dropped", R"({"ts_ms":1,"equity":2,"drawdown_pct":0,"x":[1]})",
       R"({"ts_ms":1,"equity":2.0,"drawdown_pct":0.0})"},
  };
  check_all<engine::EquityPoint>(points);

  // The reason is accepted as an object with an empty payload, a form that buffered content
  // allows, and is written back as the bare name. There is no default reason: leaving it out is an
  // error.
  const Case skipped[] = {
      {"reason_margin_shortfall",
       R"({"ts_ms":1,"exec_price":2,"committed_cash":3,"reason":{"margin_shortfall":{}}})",
       R"({"ts_ms":1,"exec_price":2.0,"committed_cash":3.0,"reason":"margin_shortfall"})"},
      {"reason_missing", R"({"ts_ms":1,"exec_price":2,"committed_cash":3})", "",
       "missing field `reason`"},
  };
  check_all<engine::SkippedSignal>(skipped);
}

TEST(KorrivaneSimRecords, Reading) {
  // The eleven required metrics. The written form adds liquidated and three counters, which makes
  // 15 keys; the absent liquidation price isn't among them.
  const std::string metrics =
      R"({"net_profit":1,"total_return_pct":2,"closed_trades":3,"win_rate_pct":4,)"
      R"("gross_profit":5,"gross_loss":6,"profit_factor":7,"max_drawdown":8,)"
      R"("max_drawdown_pct":9,"recovery_factor":10,"final_equity":11})";
  const std::string metrics_written =
      R"({"net_profit":1.0,"total_return_pct":2.0,"closed_trades":3,"win_rate_pct":4.0,)"
      R"("gross_profit":5.0,"gross_loss":6.0,"profit_factor":7.0,"max_drawdown":8.0,)"
      R"("max_drawdown_pct":9.0,"recovery_factor":10.0,"final_equity":11.0,"liquidated":false,)"
      R"("margin_skips":0,"lot_skips":0,"targets_cut":0})";
  // Inserting at position 1 puts the fractional counter right after the opening brace, so it is
  // the first key read. Whole or not, a number with a decimal point isn't accepted for a u32.
  const Case metric_cases[] = {
      {"required_only_written_with_15", metrics, metrics_written},
      {"liq_price_null", with(metrics, R"("liq_price":null)"), metrics_written},
      {"closed_trades_fraction",
       without(metrics, R"("closed_trades":3,)").insert(1, R"("closed_trades":3.0,)"), "",
       "invalid type: floating point `3.0`, expected u32"},
  };
  check_all<engine::korrivane_sim::Metrics>(metric_cases);

  // The liquidation price is the optional fourth element, so an array of three reads and one of
  // two doesn't. The side has to be a name: a number is refused and not taken as the enumerator's
  // index.
  const Case entries[] = {
      {"without_liq_price", R"({"ts_ms":1,"side":"short","price":2})",
       R"({"ts_ms":1,"side":"short","price":2.0})"},
      {"array_of_three", R"([1,"long",2])", R"({"ts_ms":1,"side":"long","price":2.0})"},
      {"array_of_two", R"([1,"long"])", "",
       "invalid length 2, expected struct Entry with 4 elements"},
      {"side_as_number", R"({"ts_ms":1,"side":0,"price":2})", "",
       "invalid type: integer `0`, expected string or map"},
  };
  check_all<engine::korrivane_sim::Entry>(entries);

  // The first case has a negative pnl and comes back with its keys in the same order. The second
  // lacks two enumerations and shows that neither has a default, with side reported because it is
  // declared before reason.
  const Case closed[] = {
      {"every_key",
       R"({"side":"long","entry_ts_ms":1,"exit_ts_ms":2,"entry_price":3,"exit_price":4,"qty":5,)"
       R"("pnl":-6,"reason":"forbidden"})",
       R"({"side":"long","entry_ts_ms":1,"exit_ts_ms":2,"entry_price":3.0,"exit_price":4.0,)"
       R"("qty":5.0,"pnl":-6.0,"reason":"forbidden"})"},
      {"side_and_reason_missing_names_side",
       R"({"entry_ts_ms":1,"exit_ts_ms":2,"entry_price":3,"exit_price":4,"qty":5,"pnl":6})", "",
       "missing field `side`"},
  };
  check_all<engine::korrivane_sim::ClosedTrade>(closed);
}

TEST(CalcRecords, Reading) {
  // The count is the largest 64-bit unsigned value. It has to come back digit for digit, which a
  // reader going through double would fail, since it would round to 18446744073709551616.
  const std::string window =
      R"({"coverage":[10,30],"orders":[3,8],"multiplier":[0,50],"power":[1,2],"tp":[1,2],)"
      R"("combinations":18446744073709551615})";
  // The pairs keep their element types: coverage is written with decimals, while orders stays
  // whole.
  const std::string window_written =
      R"({"coverage":[10.0,30.0],"orders":[3,8],"multiplier":[0.0,50.0],"power":[1.0,2.0],)"
      R"("tp":[1.0,2.0],"combinations":18446744073709551615})";
  // The axes come first in this text but last in the written form, and the ladder row is given as
  // an array of seven and written as an object. The case therefore covers both the reordering and
  // the change of form.
  const std::string plan = R"({"axes":)" + window +
                           R"(,"coverage_pct":20,"orders":12,"multiplier_pct":10,"power_coef":1.5,)"
                           R"("tp_pct":1,"share_beyond":0.05,"rebound_needed_pct":3,)"
                           R"("coverage_table":[],"ladder":[[0,1,10,1,1,0.1,true]]})";
  // The short inputs work because a bad value is reported as soon as it is read, before missing
  // keys are looked for: orders of 12.0 fails although most of the record is absent. With only
  // coverage_pct given, the first gap is orders. The value 4294967296 is one above the largest
  // u32, so it is a value error and not a type error. Pairs take exactly two elements, and a
  // boolean isn't read from 1.
  const Case plans[] = {
      {"keys_in_declaration_order_empty_table", plan,
       R"({"coverage_pct":20.0,"orders":12,"multiplier_pct":10.0,"power_coef":1.5,"tp_pct":1.0,)"
       R"("share_beyond":0.05,"rebound_needed_pct":3.0,"coverage_table":[],"ladder":[)"
       R"({"depth_pct":0.0,"price_ratio":1.0,"cost":10.0,"avg_ratio":1.0,)"
       R"("required_rebound_pct":1.0,"budget_used":0.1,"placeable":true}],"axes":)" +
           window_written + "}",
       ""},
      {"without_axes", R"({"coverage_pct":20})", "", "missing field `orders`"},
      {"orders_fraction", R"({"orders":12.0})", "",
       "invalid type: floating point `12.0`, expected u32"},
      {"orders_beyond_u32", R"({"orders":4294967296})", "",
       "invalid value: integer `4294967296`, expected u32"},
      {"placeable_as_number",
       R"({"ladder":[{"depth_pct":0,"price_ratio":1,"cost":1,"avg_ratio":1,)"
       R"("required_rebound_pct":1,"budget_used":0,"placeable":1}]})",
       "", "invalid type: integer `1`, expected a boolean"},
      {"coverage_pair_of_one", R"({"axes":{"coverage":[10]}})", "",
       "invalid length 1, expected a tuple of size 2"},
      {"coverage_pair_of_three", R"({"axes":{"coverage":[10,20,30]}})", "",
       "invalid length 3, expected fewer elements in array"},
      {"recover_null", R"({"coverage_table":[[1,0,1,1,1,null,false]]})", "",
       "invalid type: null, expected f64"},
  };
  check_all<engine::CalcResult>(plans);

  // Empty lists are valid and are written, but a missing list is an error, so percentile can't be
  // left out even when there are no points. Its entries are pairs, and a third element is refused.
  // A depth row in array form has points third, so 2.5 there is a wrong type, while -1 in the
  // object form is an integer out of range for u64.
  const Case excursions[] = {
      {"empty_lists",
       R"({"points":0,"horizon_bars":10,"depth":[],"percentile":[],"max_depth_pct":0})",
       R"({"points":0,"horizon_bars":10,"depth":[],"percentile":[],"max_depth_pct":0.0})"},
      {"without_percentile", R"({"points":0,"horizon_bars":10,"depth":[],"max_depth_pct":0})", "",
       "missing field `percentile`"},
      {"percentile_of_three", R"({"percentile":[[90,5,1]]})", "",
       "invalid length 3, expected fewer elements in array"},
      {"depth_points_negative", R"({"depth":[{"depth_pct":1,"share":0.5,"points":-1,"events":1}]})",
       "", "invalid value: integer `-1`, expected u64"},
      {"depth_points_fraction", R"({"depth":[[1,0.5,2.5,1]]})", "",
       "invalid type: floating point `2.5`, expected u64"},
  };
  check_all<engine::Excursions>(excursions);
}

}  // namespace
