// The trade journal, candles, the watchlist and the coin action bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cases.hpp"
#include "talvor/proto/coin_actions.hpp"
#include "talvor/proto/klines.hpp"
#include "talvor/proto/trades.hpp"
#include "talvor/proto/watchlist.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;
using cases::Case;

namespace {

// Serves the writing tests further down; a JSON input cannot carry this value.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// `kind` and `side` are plain strings on this side, so words nobody listed, like `rebate` and
// `sideways`, pass through unchanged. A closed enumeration would refuse the whole page over one
// new word.
TEST(TradesResponse, Reading) {
  // A trade in array form has 11 places and only the last, `side`, may be left off.
  // `[1,0,"S",1,"tp_close",1,2,0.1,null,4]` has ten, with null for `pnl` in ninth place and 4 for
  // `cycle_id`. The object form may omit `connection`, which becomes 0, and `pnl`.
  const Case table[] = {
      {"connection_defaults_to_0_pnl_and_side_written_as_null",
       R"({"trades":[{"id":7,"symbol":"BTCUSDT","ts_ms":1700000000000,"kind":"entry","qty":0.5,)"
       R"("price":100,"fee":0.01,"cycle_id":3}]})",
       R"({"trades":[{"id":7,"connection":0,"symbol":"BTCUSDT","ts_ms":1700000000000,)"
       R"("kind":"entry","qty":0.5,"price":100.0,"fee":0.01,"pnl":null,"cycle_id":3,)"
       R"("side":null}],"has_more":false})"},
      {"unknown_kind_and_side_words_carried",
       R"({"trades":[{"id":1,"connection":2,"symbol":"S","ts_ms":1,"kind":"rebate","qty":1,)"
       R"("price":1,"fee":0,"pnl":-1.5,"cycle_id":1,"side":"sideways","x":{}}],"has_more":true})",
       R"({"trades":[{"id":1,"connection":2,"symbol":"S","ts_ms":1,"kind":"rebate","qty":1.0,)"
       R"("price":1.0,"fee":0.0,"pnl":-1.5,"cycle_id":1,"side":"sideways"}],"has_more":true})"},
      {"array_form_side_left_off", R"({"trades":[[1,0,"S",1,"tp_close",1,2,0.1,null,4]]})",
       R"({"trades":[{"id":1,"connection":0,"symbol":"S","ts_ms":1,"kind":"tp_close","qty":1.0,)"
       R"("price":2.0,"fee":0.1,"pnl":null,"cycle_id":4,"side":null}],"has_more":false})"},
      {"empty_page", R"({"trades":[]})", R"({"trades":[],"has_more":false})"},
      {"array_form_needs_pnl", R"({"trades":[[1,0,"S",1,"k",1,2,0.1]]})", "",
       "invalid length 8, expected struct TradeView with 11 elements"},
      {"has_more_null", R"({"trades":[],"has_more":null})", "",
       "invalid type: null, expected a boolean"},
      {"qty_null_refuses_the_page",
       R"({"trades":[{"id":1,"symbol":"S","ts_ms":1,"kind":"k","qty":null,"price":1,"fee":0,)"
       R"("cycle_id":1}]})",
       "", "invalid type: null, expected f64"},
      {"fraction_in_id", R"({"trades":[{"id":1.0}]})", "",
       "invalid type: floating point `1.0`, expected i64"},
      {"missing_cycle_id",
       R"({"trades":[{"id":1,"symbol":"S","ts_ms":1,"kind":"k","qty":1,"price":1,"fee":0}]})", "",
       "missing field `cycle_id`"},
      {"id_twice", R"({"trades":[{"id":1,"id":1}]})", "", "duplicate field `id`"},
      {"no_trades", R"({"has_more":false})", "", "missing field `trades`"},
  };
  // One bad trade refuses the page: a null `qty` is not read as 0 and the entry is not skipped. A
  // second `id` is reported as a duplicate even though the other required keys are also absent.
  cases::check_all<proto::TradesResponse>(table);
}

TEST(TradeSymbolsResponse, Reading) {
  const Case table[] = {
      {"symbols", R"({"symbols":["A","B"]})", R"({"symbols":["A","B"]})"},
      {"element_not_a_string", R"({"symbols":["A",1]})", "",
       "invalid type: integer `1`, expected a string"},
  };
  cases::check_all<proto::TradeSymbolsResponse>(table);
}

// Unlike a trade, a candle has no optional places: all seven are needed in either form, so an
// array of six fails and a null turnover is not taken as 0. Whole prices are read as floats and
// written with a decimal, 5 as 5.0.
TEST(KlinesResponse, Reading) {
  // The interval must be a string from the fixed list: the number 60 fails by type and `1h` by
  // value, while `"60"` and `"D"` are accepted. The undeclared `confirm` is skipped, since a
  // candle carries no such field.
  const Case table[] = {
      {"integer_prices_read_as_floats_undeclared_key_skipped",
       R"({"symbol":"BTCUSDT","interval":"60","klines":[{"start_ts_ms":1,"open":5,"high":6,)"
       R"("low":4,"close":5.5,"volume":10,"turnover":55,"confirm":true}]})",
       R"({"symbol":"BTCUSDT","interval":"60","klines":[{"start_ts_ms":1,"open":5.0,)"
       R"("high":6.0,"low":4.0,"close":5.5,"volume":10.0,"turnover":55.0}]})"},
      {"empty_page", R"({"symbol":"S","interval":"D","klines":[]})",
       R"({"symbol":"S","interval":"D","klines":[]})"},
      {"candle_array_form", R"(["S","1",[[1,1,1,1,1,1,1]]])",
       R"({"symbol":"S","interval":"1","klines":[{"start_ts_ms":1,"open":1.0,"high":1.0,)"
       R"("low":1.0,"close":1.0,"volume":1.0,"turnover":1.0}]})"},
      {"candle_array_form_needs_seven", R"(["S","1",[[1,1,1,1,1,1]]])", "",
       "invalid length 6, expected struct WireKline with 7 elements"},
      {"interval_as_number", R"({"symbol":"S","interval":60,"klines":[]})", "",
       "invalid type: integer `60`, expected string or map"},
      {"interval_unknown", R"({"symbol":"S","interval":"1h","klines":[]})", "",
       "unknown variant `1h`, expected one of `1`, `3`, `5`, `15`, `30`, `60`, `120`, `240`, `D`"},
      {"missing_klines", R"({"symbol":"S","interval":"5"})", "", "missing field `klines`"},
      {"fraction_in_start", R"({"symbol":"S","interval":"5","klines":[{"start_ts_ms":1.5}]})", "",
       "invalid type: floating point `1.5`, expected i64"},
      {"null_turnover",
       R"({"symbol":"S","interval":"5","klines":[{"start_ts_ms":1,"open":1,"high":1,"low":1,)"
       R"("close":1,"volume":1,"turnover":null}]})",
       "", "invalid type: null, expected f64"},
      {"text_after_the_body", R"({"symbol":"S","interval":"5","klines":[]} x)", "",
       "trailing characters"},
  };
  // The last row is a complete, valid body followed by `x`. Reading must not stop at the closing
  // brace, or a damaged response would pass as a good one.
  cases::check_all<proto::KlinesResponse>(table);
}

// Here the candle comes from a value that is already parsed, not from text, so the change from
// integer to float has to work on this path too: the 5 for `open` must arrive as 5.0.
TEST(KlinesResponse, CandleFromBufferedStreamContent) {
  const auto value = json::parse_text(
      R"({"start_ts_ms":1,"open":5,"high":6,"low":4,"close":5,"volume":0,"turnover":0})");
  const auto candle = json::from_buffered<proto::WireKline>(*value);
  ASSERT_TRUE(candle.has_value()) << candle.error().message;
  EXPECT_EQ(candle->open, 5.0);
}

TEST(Watchlist, ReadingAndWriting) {
  const Case table[] = {
      {"empty", R"({"symbols":[]})", R"({"symbols":[]})"},
      {"no_symbols", "{}", "", "missing field `symbols`"},
      {"element_not_a_string", R"({"symbols":[null]})", "",
       "invalid type: null, expected a string"},
  };
  // An empty list is a valid answer, but the key itself must be there. A null among the symbols
  // refuses the list and is not dropped.
  cases::check_all<proto::WatchlistResponse>(table);
  EXPECT_EQ(json::to_text(proto::WatchlistAdd{"ETHUSDT"}), R"({"symbol":"ETHUSDT"})");
}

TEST(CoinActions, RequestBodies) {
  EXPECT_EQ(json::to_text(proto::StopCoinRequest{proto::StopKind::AfterCycle}),
            R"({"kind":"after_cycle"})");
  EXPECT_EQ(json::to_text(proto::StopCoinRequest{proto::StopKind::KeepPosition}),
            R"({"kind":"keep_position"})");
  // An unset take price is sent as null, so the key is always in the body. The percentage below is
  // written unscaled: 100 goes out as 100.0.
  EXPECT_EQ(json::to_text(proto::MoveTakeRequest{}), R"({"price":null})");
  EXPECT_EQ(json::to_text(proto::MoveTakeRequest{101.25}), R"({"price":101.25})");
  EXPECT_EQ(json::to_text(proto::PartialCloseRequest{100}), R"({"percent":100.0})");
  // NaN and infinity do not make the writer fail; each turns into null without a sign to the
  // caller. In a MoveStopRequest that leaves a body with no price, so a number has to be checked
  // before the request is built.
  EXPECT_EQ(json::to_text(proto::PartialCloseRequest{nan}), R"({"percent":null})");
  EXPECT_EQ(json::to_text(proto::MoveStopRequest{nan}), R"({"price":null})");
  EXPECT_EQ(json::to_text(proto::MoveStopRequest{-INFINITY}), R"({"price":null})");
}

// A kind may be the bare word or a map with that word as its single key and null as its value. Two
// keys are refused, even when both are known words, and `after cycle` with a space does not match
// `after_cycle`.
TEST(CoinActions, StopKindFromTheCommandArgument) {
  struct {
    const char* json;
    const char* error;  // empty: close_and_stop
  } const table[] = {
      {R"("close_and_stop")", ""},
      {R"({"close_and_stop":null})", ""},
      {R"("after cycle")",
       "unknown variant `after cycle`, expected one of `close_and_continue`, `close_and_stop`, "
       "`keep_position`, `after_cycle`"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {R"({"close_and_stop":null,"keep_position":null})",
       "invalid value: map, expected map with a single key"},
  };
  for (const auto& c : table) {
    const auto kind = cases::from_argument<proto::StopKind>(c.json);
    // The rows that must succeed name the same kind in its two forms, so the expected value is
    // fixed here and needs no column of its own.
    if (*c.error == '\0') {
      ASSERT_TRUE(kind.has_value()) << c.json << ": " << kind.error().message;
      EXPECT_EQ(*kind, proto::StopKind::CloseAndStop);
    } else {
      ASSERT_FALSE(kind.has_value()) << c.json;
      EXPECT_EQ(kind.error().message, c.error);
    }
  }
}

}  // namespace
