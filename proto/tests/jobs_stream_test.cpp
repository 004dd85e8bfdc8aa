// Jobs, the live stream's messages and the candle cache statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cases.hpp"
#include "talvor/proto/cache_stats.hpp"
#include "talvor/proto/jobs.hpp"
#include "talvor/proto/live_stream.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;
using cases::Case;

namespace {

// The smallest job the reader takes: the required keys and nothing else. Its counterpart below
// shows what a round trip adds.
const std::string queued_job =
    R"({"id":3,"kind":"sweep","status":"queued","progress":0,"stage":"","created_ms":1,)"
    R"("params_json":"{}"})";
// Ten unset options appear as null and the progress 0 becomes 0.0. `stage_code`, `stage_params`
// and `refusal` follow another rule: when unset they are left out altogether.
const std::string queued_job_written =
    R"({"id":3,"kind":"sweep","status":"queued","progress":0.0,"stage":"","created_ms":1,)"
    R"("started_ms":null,"finished_ms":null,"error":null,"params_json":"{}","rows":null,)"
    R"("best_return_pct":null,"best_oos_return_pct":null,"from_ms":null,"to_ms":null,)"
    R"("insample_to_ms":null,"data_from_ms":null})";

// `params_json` is a string that is carried and not parsed, so `not json {` survives the trip.
// `stage_params` must be a map; its keys are free and are written in sorted order, `done` before
// `total` whatever the input order.
TEST(JobsResponse, Reading) {
  // A job in array form has 20 places, with `created_ms` eighth and `params_json` thirteenth. The
  // last two, `insample_to_ms` and `data_from_ms`, may be left off, so 18 elements are read and 17
  // are refused, with a message that still counts 20. Unset options before that point need an
  // explicit null.
  const Case table[] = {
      {"queued_job_ten_options_null", R"({"jobs":[)" + queued_job + "]}",
       R"({"jobs":[)" + queued_job_written + R"(],"has_more":false})"},
      {"null_refusal_and_stage_code_left_out",
       R"({"jobs":[{"id":3,"kind":"calc","status":"running","progress":12.5,"stage":"s",)"
       R"("stage_code":null,"refusal":null,"stage_params":{"total":500,"done":120},)"
       R"("created_ms":1,"params_json":"not json {"}],"has_more":true})",
       R"({"jobs":[{"id":3,"kind":"calc","status":"running","progress":12.5,"stage":"s",)"
       R"("stage_params":{"done":120,"total":500},"created_ms":1,"started_ms":null,)"
       R"("finished_ms":null,"error":null,"params_json":"not json {","rows":null,)"
       R"("best_return_pct":null,"best_oos_return_pct":null,"from_ms":null,"to_ms":null,)"
       R"("insample_to_ms":null,"data_from_ms":null}],"has_more":true})"},
      {"failed_job_refusal_without_params",
       R"({"jobs":[{"id":4,"kind":"sweep","status":"failed","progress":100,"stage":"",)"
       R"("created_ms":1,"started_ms":2,"finished_ms":3,"error":"boom","refusal":)"
       R"({"code":"job_failed","message":"boom"},"params_json":"{}","rows":10,)"
       R"("best_return_pct":5.5,"best_oos_return_pct":-1,"from_ms":0,"to_ms":9,)"
       R"("insample_to_ms":8,"data_from_ms":1}]})",
       R"({"jobs":[{"id":4,"kind":"sweep","status":"failed","progress":100.0,"stage":"",)"
       R"("created_ms":1,"started_ms":2,"finished_ms":3,"error":"boom","refusal":)"
       R"({"code":"job_failed","message":"boom"},"params_json":"{}","rows":10,)"
       R"("best_return_pct":5.5,"best_oos_return_pct":-1.0,"from_ms":0,"to_ms":9,)"
       R"("insample_to_ms":8,"data_from_ms":1}],"has_more":false})"},
      {"array_form_of_eighteen",
       R"({"jobs":[[3,"calc","done",100,"",null,null,1,null,null,null,null,"{}",null,null,)"
       R"(null,null,null]]})",
       R"({"jobs":[{"id":3,"kind":"calc","status":"done","progress":100.0,"stage":"",)"
       R"("created_ms":1,"started_ms":null,"finished_ms":null,"error":null,"params_json":"{}",)"
       R"("rows":null,"best_return_pct":null,"best_oos_return_pct":null,"from_ms":null,)"
       R"("to_ms":null,"insample_to_ms":null,"data_from_ms":null}],"has_more":false})"},
      {"array_form_of_seventeen",
       R"({"jobs":[[3,"calc","done",100,"",null,null,1,null,null,null,null,"{}",null,null,)"
       R"(null,null]]})",
       "", "invalid length 17, expected struct JobView with 20 elements"},
      {"job_without_params_json",
       R"({"jobs":[{"id":3,"kind":"k","status":"s","progress":0,"stage":"","created_ms":1}]})", "",
       "missing field `params_json`"},
      {"stage_params_not_an_object",
       R"({"jobs":[{"id":3,"kind":"k","status":"s","progress":0,"stage":"","stage_params":[1]}]})",
       "", "invalid type: sequence, expected a map"},
      {"progress_null", R"({"jobs":[{"id":3,"kind":"k","status":"s","progress":null}]})", "",
       "invalid type: null, expected f64"},
  };
  // `stage_params_not_an_object` and `progress_null` also lack required keys that come later, yet
  // the error is about the wrong value: a bad value is reported where it is met, before missing
  // keys are counted.
  cases::check_all<proto::JobsResponse>(table);
}

// An id must be written as an integer: 7.0 is refused although it is whole. The reverse is
// allowed, as float fields such as `progress` take 100 and write 100.0.
TEST(JobCreated, Reading) {
  const Case table[] = {
      {"extra_key_dropped", R"({"id":7,"extra":1})", R"({"id":7})"},
      {"fraction", R"({"id":7.0})", "", "invalid type: floating point `7.0`, expected i64"},
  };
  cases::check_all<proto::JobCreated>(table);
}

// The `type` key selects the event and may stand anywhere in the object, even last as in the
// `market` row. The other keys can therefore not be interpreted until it has been found. Writing
// puts it first.
TEST(WsServerEvent, Reading) {
  // In the array form the type comes first and the event's fields follow, so `["market",false]` is
  // a market event that is not connected. Unknown keys such as `rows` in a job are dropped, but a
  // repeated key is an error, for `type` as for a field of the event.
  const Case table[] = {
      {"job_without_stage_code_and_params",
       R"({"type":"job","id":7,"status":"running","progress":42.5,"stage":""})",
       R"({"type":"job","id":7,"status":"running","progress":42.5,"stage":""})"},
      {"job_stage_code_null_left_out",
       R"({"id":7,"status":"running","progress":1,"stage":"s","stage_code":null,"rows":5,)"
       R"("stage_params":{"b":1,"a":[true]},"type":"job"})",
       R"({"type":"job","id":7,"status":"running","progress":1.0,"stage":"s",)"
       R"("stage_params":{"a":[true],"b":1}})"},
      {"kline",
       R"({"type":"kline","symbol":"BTCUSDT","interval":"1","confirm":false,"candle":)"
       R"({"start_ts_ms":60000,"open":1,"high":2,"low":0.5,"close":1.5,"volume":3,"turnover":4}})",
       R"({"type":"kline","symbol":"BTCUSDT","interval":"1","candle":{"start_ts_ms":60000,)"
       R"("open":1.0,"high":2.0,"low":0.5,"close":1.5,"volume":3.0,"turnover":4.0},)"
       R"("confirm":false})"},
      {"ticker_without_price", R"({"type":"ticker","symbol":"S","price_24h_pcnt":-0.05})",
       R"({"type":"ticker","symbol":"S","last_price":null,"price_24h_pcnt":-0.05})"},
      {"market", R"({"connected":true,"type":"market"})", R"({"type":"market","connected":true})"},
      {"backfilled", R"({"type":"backfilled","symbol":"S","interval":"D"})",
       R"({"type":"backfilled","symbol":"S","interval":"D"})"},
      {"array_form", R"(["market",false])", R"({"type":"market","connected":false})"},
      {"job_progress_null",
       R"({"type":"job","id":7,"status":"running","progress":null,"stage":""})", "",
       "invalid type: null, expected f64"},
      {"job_id_fraction", R"({"type":"job","id":7.5,"status":"r","progress":1,"stage":""})", "",
       "invalid type: floating point `7.5`, expected i64"},
      {"job_id_too_large",
       R"({"type":"job","id":9223372036854775808,"status":"r","progress":1,"stage":""})", "",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"unknown_type", R"({"type":"trade"})", "",
       "unknown variant `trade`, expected one of `job`, `kline`, `ticker`, `market`, "
       "`backfilled`"},
      {"no_type", R"({"symbol":"X"})", "", "missing field `type`"},
      {"type_twice", R"({"type":"market","connected":true,"type":"market"})", "",
       "duplicate field `type`"},
      {"type_not_a_string", R"({"type":1,"connected":true})", "",
       "invalid type: integer `1`, expected variant identifier"},
      {"variant_key_twice", R"({"type":"market","connected":true,"connected":true})", "",
       "duplicate field `connected`"},
      {"kline_candle_without_turnover",
       R"({"type":"kline","symbol":"S","interval":"1","confirm":true,"candle":)"
       R"({"start_ts_ms":1,"open":1,"high":1,"low":1,"close":1,"volume":1}})",
       "", "missing field `turnover`"},
      {"not_an_object", R"("market")", "",
       "invalid type: string \"market\", expected internally tagged enum WsServerEvent"},
  };
  // Unset options differ by event: a ticker without a price writes `last_price` as null, while a
  // job without a stage code leaves that key out. Errors inside a nested candle, such as a missing
  // `turnover`, come out with the same text as at the top level.
  cases::check_all<proto::WsServerEvent>(table);
}

TEST(WsServerEvent, TypeNamesTheInterfaceEvent) {
  // The event structs are passed directly here, and the name returned is the same word that the
  // `type` key carries in JSON.
  EXPECT_EQ(proto::type_of(proto::MarketEvent{true}), "market");
  EXPECT_EQ(proto::type_of(proto::BackfilledEvent{}), "backfilled");
  // JSON has no NaN, so it goes out as null. The trip is one way: the row `job_progress_null`
  // above shows the reader refusing exactly that value.
  EXPECT_EQ(json::to_text(proto::WsServerEvent(proto::JobEvent{
                .id = 1, .status = "running", .progress = std::nan(""), .stage = ""})),
            R"({"type":"job","id":1,"status":"running","progress":null,"stage":""})");
}

// H1 is sent as `60`, the word the exchange intervals use, not as its C++ name. An unset
// connection leaves its key out, so a request without one carries just the symbol and the
// interval; a set one is written last.
TEST(WsClientOp, WrittenByteForByte) {
  EXPECT_EQ(json::to_text(proto::WsClientOp(
                proto::WatchChart{"BTCUSDT", talvor::engine::Timeframe::H1, std::nullopt})),
            R"({"op":"watch_chart","symbol":"BTCUSDT","interval":"60"})");
  EXPECT_EQ(json::to_text(
                proto::WsClientOp(proto::WatchChart{"BTCUSDT", talvor::engine::Timeframe::H1, 3})),
            R"({"op":"watch_chart","symbol":"BTCUSDT","interval":"60","connection":3})");
}

// `backtest_bytes` is the only key with a default, 0, in both forms: `[[],0,0]` fills series,
// total_rows and db_bytes and leaves the fourth place unset. The other three are required.
TEST(CacheStats, Reading) {
  // Two series may share a symbol as long as each is its own entry, here with intervals `1` and
  // `60`. Intervals are matched as words against a fixed list of nine, so `2` is refused although
  // it is a number of the same shape.
  const Case table[] = {
      {"without_backtest_bytes",
       R"({"series":[{"symbol":"S","interval":"1","rows":10,"oldest_ms":1,"newest_ms":2},)"
       R"({"symbol":"S","interval":"60","rows":1,"oldest_ms":1,"newest_ms":1}],)"
       R"("total_rows":11,"db_bytes":4096})",
       R"({"series":[{"symbol":"S","interval":"1","rows":10,"oldest_ms":1,"newest_ms":2},)"
       R"({"symbol":"S","interval":"60","rows":1,"oldest_ms":1,"newest_ms":1}],)"
       R"("total_rows":11,"db_bytes":4096,"backtest_bytes":0})"},
      {"empty_series_array_form", R"([[],0,0])",
       R"({"series":[],"total_rows":0,"db_bytes":0,"backtest_bytes":0})"},
      {"fraction", R"({"series":[],"total_rows":1.5,"db_bytes":0})", "",
       "invalid type: floating point `1.5`, expected i64"},
      {"unknown_timeframe",
       R"({"series":[{"symbol":"S","interval":"2","rows":1,"oldest_ms":1,"newest_ms":1}]})", "",
       "unknown variant `2`, expected one of `1`, `3`, `5`, `15`, `30`, `60`, `120`, `240`, `D`"},
      {"missing_db_bytes", R"({"series":[],"total_rows":1})", "", "missing field `db_bytes`"},
  };
  // The counts are i64 and take no fraction, so 1.5 rows is an error and not 1 or 2. In
  // `unknown_timeframe` the totals are missing as well, but the bad interval comes first in the
  // text and is the one reported.
  cases::check_all<proto::CacheStats>(table);
}

}  // namespace
