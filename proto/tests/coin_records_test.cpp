// Coin configuration, coin status, the coins list and the archive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cases.hpp"
#include "talvor/proto/archive.hpp"
#include "talvor/proto/coin_config.hpp"
#include "talvor/proto/coin_status.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;
using cases::Case;

namespace {

// The thirteen required keys, in an order of their own.
const std::string config =
    R"({"symbol":"BTCUSDT","interval":"15","margin":500,"leverage":3,"rsi_period":14,)"
    R"("rsi_entry":30,"tp_pct":1.5,"adx_period":0,"adx_threshold":0,"orders":5,)"
    R"("coverage_pct":20,"multiplier_pct":50,"log_coef":1.2})";
// What `config` becomes once read and written: keys in declared order, floating point values with
// a decimal part, and defaults filled in. `reinvest_pct` defaults to 100, not 0. The `korrivane`
// and `entry` records are absent here because they are left out when empty.
const std::string config_written =
    R"({"symbol":"BTCUSDT","interval":"15","strategy":"talvor","margin":500.0,"leverage":3.0,)"
    R"("rsi_period":14,"rsi_entry":30.0,"tp_pct":1.5,"adx_period":0,"adx_threshold":0.0,)"
    R"("exit_mode":"fixed","trail_activation_pct":0.0,"trail_distance_pct":0.0,)"
    R"("exit_base":"average","orders":5,"coverage_pct":20.0,"multiplier_pct":50.0,)"
    R"("log_coef":1.2,"grid_shape":"offset","power_coef":0.0,"reinvest":false,)"
    R"("reinvest_pct":100})";

// `config` with one more key put in before the closing brace.
std::string config_with(const std::string& member) {
  // `member` may hold several pairs separated by commas. A key that `config` already has ends up
  // in the text twice, which the duplicate field cases rely on.
  return config.substr(0, config.size() - 1) + "," + member + "}";
}
// Edits the written form, which has the defaulted keys too, so the result can serve as expected
// output or as input.
std::string written_with(const std::string& from, const std::string& to) {
  std::string out = config_written;
  // Replaces the first occurrence only. `from` must occur in the text: otherwise find gives npos
  // and replace throws std::out_of_range.
  out.replace(out.find(from), from.size(), to);
  return out;
}

// Reads a configuration in its object and array forms and checks what is written back or which
// error comes out. The expected errors are compared word for word, so a change of wording in the
// codec shows up here.
TEST(CoinConfig, Reading) {
  // `margin_usdt` is a second name for `margin`, so giving both is a duplicate. `reinvest_pct`
  // takes the full u8 range: 0 and 255 read, 256 and -1 are invalid values, 50.5 is an invalid
  // type. The array form has 24 places and must reach `log_coef`, the 20th: 20 elements read with
  // four defaults, 19 are too few and 25 too many. Null counts as absent for `korrivane` and
  // `entry` but is refused for numbers and for `targets`. Unknown keys such as `old` are skipped.
  const Case table[] = {
      {"required_keys_only", config, config_written},
      {"margin_usdt_written_as_margin", written_with("\"margin\":500.0", "\"margin_usdt\":500"),
       config_written},
      {"reinvest_pct_0_stays_0", config_with(R"("reinvest_pct":0)"),
       written_with("\"reinvest_pct\":100", "\"reinvest_pct\":0")},
      {"reinvest_pct_255", config_with(R"("reinvest_pct":255)"),
       written_with("\"reinvest_pct\":100", "\"reinvest_pct\":255")},
      {"korrivane_null_not_written", config_with(R"("korrivane":null,"entry":null,"old":{"a":1})"),
       config_written},
      {"korrivane_defaults_and_empty_targets_left_out",
       config_with(R"("strategy":"korrivane","korrivane":{"sma_period":20,"band_pct":0.5,)"
                   R"("stop_pct":2,"targets":[]})"),
       written_with("\"strategy\":\"talvor\"",
                    R"("strategy":"korrivane","korrivane":{"sma_period":20,"line_type":"sma",)"
                    R"("band_pct":0.5,"sides":"both","stop_pct":2.0,"candle_type":"japanese",)"
                    R"("first_entry":"flip_only"})")},
      {"korrivane_array_form_with_targets",
       config_with(
           R"("korrivane":[20,"hma",0.5,"long_only",2,[[1,50],{"price_pct":2,"size_pct":50}]])"),
       written_with(
           "\"strategy\":\"talvor\"",
           R"("strategy":"talvor","korrivane":{"sma_period":20,"line_type":"hma",)"
           R"("band_pct":0.5,"sides":"long_only","stop_pct":2.0,"targets":[{"price_pct":1.0,)"
           R"("size_pct":50.0},{"price_pct":2.0,"size_pct":50.0}],"candle_type":"japanese",)"
           R"("first_entry":"flip_only"})")},
      {"entry_filters_in_slot_form",
       config_with(R"("entry":{"rsi":{"period":14,"entry_below":30}})"),
       written_with("\"rsi_entry\":30.0,",
                    R"("rsi_entry":30.0,"entry":{"rsi":{"period":14,"entry_below":30.0}},)")},
      {"array_form_through_log_coef",
       R"(["S","D","talvor",null,1,1,0,0,null,1,0,0,"trailing",1,0.5,"breakeven",2,10,0,1])",
       R"({"symbol":"S","interval":"D","strategy":"talvor","margin":1.0,"leverage":1.0,)"
       R"("rsi_period":0,"rsi_entry":0.0,"tp_pct":1.0,"adx_period":0,"adx_threshold":0.0,)"
       R"("exit_mode":"trailing","trail_activation_pct":1.0,"trail_distance_pct":0.5,)"
       R"("exit_base":"breakeven","orders":2,"coverage_pct":10.0,"multiplier_pct":0.0,)"
       R"("log_coef":1.0,"grid_shape":"offset","power_coef":0.0,"reinvest":false,)"
       R"("reinvest_pct":100})"},
      {"array_form_short_of_log_coef",
       R"(["S","D","talvor",null,1,1,0,0,null,1,0,0,"fixed",0,0,"average",2,10,0])", "",
       "invalid length 19, expected struct CoinConfig with 24 elements"},
      {"array_form_too_long",
       R"(["S","D","talvor",null,1,1,0,0,null,1,0,0,"fixed",0,0,"average",2,10,0,1,"offset",0,)"
       R"(false,100,1])",
       "", "invalid length 25, expected fewer elements in array"},
      {"margin_and_margin_usdt", config_with(R"("margin_usdt":500)"), "",
       "duplicate field `margin`"},
      {"reinvest_pct_256", config_with(R"("reinvest_pct":256)"), "",
       "invalid value: integer `256`, expected u8"},
      {"reinvest_pct_negative", config_with(R"("reinvest_pct":-1)"), "",
       "invalid value: integer `-1`, expected u8"},
      {"reinvest_pct_fraction", config_with(R"("reinvest_pct":50.5)"), "",
       "invalid type: floating point `50.5`, expected u8"},
      {"orders_beyond_u32", written_with("\"orders\":5", "\"orders\":4294967296"), "",
       "invalid value: integer `4294967296`, expected u32"},
      {"power_coef_null", config_with(R"("power_coef":null)"), "",
       "invalid type: null, expected f64"},
      {"leverage_null", written_with("\"leverage\":3.0", "\"leverage\":null"), "",
       "invalid type: null, expected f64"},
      {"unknown_strategy", config_with(R"("strategy":"grid")"), "",
       "unknown variant `grid`, expected `talvor` or `korrivane`"},
      {"unknown_interval", written_with("\"interval\":\"15\"", "\"interval\":\"2h\""), "",
       "unknown variant `2h`, expected one of `1`, `3`, `5`, `15`, `30`, `60`, `120`, `240`, `D`"},
      {"korrivane_not_a_record", config_with(R"("korrivane":5)"), "",
       "invalid type: integer `5`, expected struct KorrivaneParams"},
      {"korrivane_targets_null",
       config_with(R"("korrivane":{"sma_period":20,"band_pct":0.5,"stop_pct":2,"targets":null})"),
       "", "invalid type: null, expected a sequence"},
      {"korrivane_missing_stop", config_with(R"("korrivane":{"sma_period":20,"band_pct":0.5})"), "",
       "missing field `stop_pct`"},
      {"korrivane_unknown_sides",
       config_with(R"("korrivane":{"sma_period":20,"band_pct":0.5,"stop_pct":1,"sides":"up"})"), "",
       "unknown variant `up`, expected one of `both`, `long_only`, `short_only`"},
      {"margin_as_text", written_with("\"margin\":500.0", "\"margin\":\"250\""), "",
       "invalid type: string \"250\", expected f64"},
      {"symbol_twice", config_with(R"("symbol":"BTCUSDT")"), "", "duplicate field `symbol`"},
  };
  cases::check_all<proto::CoinConfig>(table);
}

// JSON has no number for infinity, so the writer puts null, and a required f64 does not accept
// null. Such a value can therefore be written but does not survive the round trip.
TEST(CoinConfig, NonFiniteLeverageIsWrittenAsNullAndRefusedBack) {
  auto read = json::from_text<proto::CoinConfig>(config);
  ASSERT_TRUE(read.has_value());
  // Set on the record after reading, since JSON text has no way to spell infinity.
  read->leverage = std::numeric_limits<double>::infinity();
  const std::string text = json::to_text(*read);
  EXPECT_NE(text.find(R"("leverage":null)"), std::string::npos);
  EXPECT_FALSE(json::from_text<proto::CoinConfig>(text).has_value());
}

// Takes the other reading path: the text is parsed, turned into a tree and read with from_tree. It
// must give the same record as from_text, with the same defaults.
TEST(CoinConfig, ReadFromTheCommandArgument) {
  const auto read = cases::from_argument<proto::CoinConfig>(config);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, *json::from_text<proto::CoinConfig>(config));
  EXPECT_EQ(read->margin, 500.0);
  // The key is absent from `config`, so this shows that the default is applied on the tree path as
  // well.
  EXPECT_EQ(read->reinvest_pct, 100);

  // Missing fields are reported in declared order, not in the order of the text: an object with
  // only `margin` and `leverage` lacks many keys, and `symbol` is the one named.
  const struct {
    std::string json;
    const char* error;
  } refused[] = {
      {"{}", "missing field `symbol`"},
      {R"({"margin":1,"leverage":1})", "missing field `symbol`"},
      {config_with(R"("margin_usdt":500)"), "duplicate field `margin`"},
      {"5", "invalid type: integer `5`, expected struct CoinConfig"},
      {R"(["S","D"])", "invalid length 2, expected struct CoinConfig with 24 elements"},
  };
  for (const auto& c : refused) {
    const auto r = cases::from_argument<proto::CoinConfig>(c.json);
    ASSERT_FALSE(r.has_value()) << c.json;
    // Compared without without_position, because an error from a tree carries no line position to
    // cut off.
    EXPECT_EQ(r.error().message, c.error) << c.json;
  }
}

// A coin status holding only its eight required keys.
const std::string status = R"({"symbol":"BTCUSDT","state":"running","in_position":false,)"
                           R"("grid_prices":[],"realized_pnl":0,"grid_filled":0,"grid_total":5,)"
                           R"("config":)" +
                           config + "}";
// Shows the two ways an empty option is written. `avg_entry`, `qty`, `tp_price`, `tp_error`,
// `pending_config` and `breakeven_price` appear as null, while `side`, `stop_refusal`, `warmup`,
// `awaiting_side`, `targets`, `bands` and `liq_price` are left out.
const std::string status_written =
    R"({"connection":0,"symbol":"BTCUSDT","state":"running","in_position":false,)"
    R"("avg_entry":null,"qty":null,"tp_price":null,"tp_error":null,"trail_armed":false,)"
    R"("pending_config":null,"stop_manual":false,"grid_prices":[],"grid_qty":[],)"
    R"("breakeven_price":null,"realized_pnl":0.0,"reinvested":0.0,"grid_filled":0,)"
    R"("grid_total":5,"grid_unplaced":0,"close_unconfirmed":false,"stop_after_cycle":false,)"
    R"("tp_manual":false,"config":)" +
    config_written + "}";

std::string status_with(const std::string& member) {
  // `status` ends with the brace of `config` and then its own. Only the last one is cut, so
  // `member` lands in the coin and not in its nested configuration.
  return status.substr(0, status.size() - 1) + "," + member + "}";
}
std::string coins_of(const std::string& coin) {
  return R"({"coins":[)" + coin + "]}";
}
// `not_resumed` and `last_entry_ms` are written even when the reply had neither, so they appear
// here though coins_of leaves them out.
std::string coins_written(const std::string& coin) {
  return R"({"coins":[)" + coin + R"(],"not_resumed":[],"last_entry_ms":null})";
}
// `text` with each `from` replaced by its `to`, in turn.
std::string replaced(std::string text,
                     std::initializer_list<std::pair<std::string, std::string>> edits) {
  // Works on the result of the previous edit and changes only the first match, so the order of the
  // edits matters. In `status` the first `symbol` is the coin's own and the one inside `config`
  // stays as it is. A `from` that does not occur makes replace throw.
  for (const auto& [from, to] : edits) text.replace(text.find(from), from.size(), to);
  return text;
}

// Checks coins through the whole reply, so an error deep inside a coin or its configuration must
// come out of the outer read with its wording unchanged.
TEST(CoinsResponse, ReadingCoinStatus) {
  // The configuration together with the coin's closing brace marks the end of the coin, where
  // `liq_price` is written as the last field.
  const std::string config_end = config_written + "}";
  // Keys and variant names are matched with case: `Symbol` is an unknown key and does not stand in
  // for `symbol`, and `LONG` is no side. A side may also be an object with a null value, so
  // {"short":null} is written as "short", while {"long":1} is refused. An empty warmup `series` is
  // dropped on writing, and an entry in a filled one gains `seeding` as false. For u32 counts,
  // 4294967296 is one past the largest value and 3.0 is refused as floating point although it is
  // whole.
  const Case table[] = {
      {"required_keys_only", coins_of(status), coins_written(status_written)},
      {"null_options_read_as_none",
       coins_of(status_with(R"("realized_total":null,"tp_price":null,"bands":null,"side":null)")),
       coins_written(status_written)},
      {"views_sides_and_refusals",
       coins_of(status_with(
           R"("side":"long","awaiting_side":{"short":null},"targets":[{"price":2,"qty":1}],)"
           R"("bands":{"sma":1,"upper":2,"lower":0.5},"warmup":{"have":10,"need":200,"series":[]},)"
           R"("liq_price":0.25,"stop_refusal":{"code":"stop_rejected","params":{"detail":"d"},)"
           R"("message":"d"},"Symbol":"x","deep":[[[{"a":[]}]]])")),
       coins_written(replaced(
           status_written,
           {{R"("stop_manual":false,)",
             R"("side":"long","stop_refusal":{"code":"stop_rejected","params":{"detail":"d"},)"
             R"("message":"d"},"stop_manual":false,"warmup":{"have":10,"need":200},)"
             R"("awaiting_side":"short","targets":[{"price":2.0,"qty":1.0}],)"
             R"("bands":{"sma":1.0,"upper":2.0,"lower":0.5},)"},
            {config_end, config_written + R"(,"liq_price":0.25})"}}))},
      {"warmup_series_and_pending_config",
       coins_of(status_with(R"("warmup":{"have":1,"need":2,"series":[{"tf":"60","have":10,)"
                            R"("need":200}]},"pending_config":)" +
                            config)),
       coins_written(replaced(
           status_written,
           {{R"("pending_config":null,"stop_manual":false,)",
             R"("pending_config":)" + config_written +
                 R"(,"stop_manual":false,"warmup":{"have":1,"need":2,"series":[{"tf":"60",)"
                 R"("have":10,"need":200,"seeding":false}]},)"}}))},
      {"grid_prices_missing", coins_of(replaced(status, {{R"("grid_prices":[],)", ""}})), "",
       "missing field `grid_prices`"},
      {"state_and_config_missing_names_state",
       R"({"coins":[{"symbol":"S","in_position":false,"grid_prices":[],"realized_pnl":0,)"
       R"("grid_filled":0,"grid_total":0}]})",
       "", "missing field `state`"},
      {"capital_symbol_is_undeclared",
       coins_of(replaced(status, {{R"("symbol":"BTCUSDT")", R"("Symbol":"BTCUSDT")"}})), "",
       "missing field `symbol`"},
      {"realized_pnl_null",
       coins_of(replaced(status, {{R"("realized_pnl":0)", R"("realized_pnl":null)"}})), "",
       "invalid type: null, expected f64"},
      {"grid_price_null",
       coins_of(replaced(status, {{R"("grid_prices":[])", R"("grid_prices":[1,null])"}})), "",
       "invalid type: null, expected f64"},
      {"grid_filled_fraction",
       coins_of(replaced(status, {{R"("grid_filled":0)", R"("grid_filled":3.0)"}})), "",
       "invalid type: floating point `3.0`, expected u32"},
      {"grid_filled_negative",
       coins_of(replaced(status, {{R"("grid_filled":0)", R"("grid_filled":-1)"}})), "",
       "invalid value: integer `-1`, expected u32"},
      {"grid_filled_beyond_u32",
       coins_of(replaced(status, {{R"("grid_filled":0)", R"("grid_filled":4294967296)"}})), "",
       "invalid value: integer `4294967296`, expected u32"},
      {"symbol_twice", coins_of(status_with(R"("symbol":"BTCUSDT")")), "",
       "duplicate field `symbol`"},
      {"side_in_capitals", coins_of(status_with(R"("side":"LONG")")), "",
       "unknown variant `LONG`, expected `long` or `short`"},
      {"side_buy", coins_of(status_with(R"("side":"buy")")), "",
       "unknown variant `buy`, expected `long` or `short`"},
      {"side_object_with_value", coins_of(status_with(R"("side":{"long":1})")), "",
       "invalid type: integer `1`, expected unit variant"},
      {"seeding_series_tf_as_number",
       coins_of(
           status_with(R"("warmup":{"have":1,"need":2,"series":[{"tf":15,"have":1,"need":2}]})")),
       "", "invalid type: integer `15`, expected string or map"},
      {"nested_config_refused", coins_of(replaced(status, {{R"("orders":5)", R"("orders":"5")"}})),
       "", "invalid type: string \"5\", expected u32"},
      {"no_coins", R"({"not_resumed":[]})", "", "missing field `coins`"},
      {"coins_not_a_list", R"({"coins":{}})", "", "invalid type: map, expected a sequence"},
  };
  cases::check_all<proto::CoinsResponse>(table);
}

// In the array form a value's place decides its field, so options that the object form leaves out
// still need a null in their place. Adding or moving a field in the record shifts the values here.
TEST(CoinsResponse, CoinStatusArrayForm) {
  // The 38 values through `config`, as the object form above would list them.
  const std::string values =
      R"([0,"S","paused",true,1.5,2,null,null,null,false,null,null,null,null,null,false,null,)"
      R"(null,null,null,null,null,[],null,[1],[2],null,0,null,0,1,2,0,null,false,false,false,)" +
      config;
  // Stops at `config`, the 38th of 39 places. This is enough, because only the trailing
  // `liq_price` may be left off.
  const auto view = json::from_text<proto::CoinStatusView>(values + "]");
  ASSERT_TRUE(view.has_value()) << view.error().message;
  // The fifth element, right after `in_position`.
  EXPECT_EQ(view->avg_entry, 1.5);
  // The neighbouring lists hold different numbers, [1] for `grid_prices` and [2] for `grid_qty`,
  // so reading them in the wrong order would fail here.
  EXPECT_EQ(view->grid_qty, std::vector<double>{2});
  EXPECT_FALSE(view->liq_price.has_value());
  // One more element fills the 39th place, and the integer 7 is read as the double 7.0.
  const auto with_liq = json::from_text<proto::CoinStatusView>(values + ",7]");
  ASSERT_TRUE(with_liq.has_value()) << with_liq.error().message;
  EXPECT_EQ(with_liq->liq_price, 7.0);
  // The length error gives the full count of 39, not the 38 that would already be enough. This
  // read is from text, so the position is cut off before comparing.
  EXPECT_EQ(cases::without_position(
                json::from_text<proto::CoinStatusView>(R"([0,"S","paused",true])").error().message),
            "invalid length 4, expected struct CoinStatusView with 39 elements");
}

// Leaves out `connection`, `config` and `realized_pnl`, and gives a reason without `params`, so
// that the defaults for these can be seen in the written form.
const std::string not_resumed =
    R"({"symbol":"ETHUSDT","state":"error","reason":{"code":"coin_resuming","message":"m"},)"
    R"("retrying":true,"since_ms":5,"attempts":2})";
// The missing configuration is written as null, whereas the reason's missing `params` stay left
// out. `connection` becomes 0 and `realized_pnl` becomes 0.0.
const std::string not_resumed_written =
    R"({"connection":0,"symbol":"ETHUSDT","config":null,"state":"error","reason":)"
    R"({"code":"coin_resuming","message":"m"},"retrying":true,"since_ms":5,"attempts":2,)"
    R"("realized_pnl":0.0})";

// Covers the parts of the reply beside the running coins: the coins that were not resumed and the
// time of the last entry, both of which may be absent.
TEST(CoinsResponse, ReadingNotResumedCoins) {
  // An absent `last_entry_ms` and a null one read the same. The array form has nine places and
  // only the last, `realized_pnl`, may be missing: eight elements read, two do not. In the object
  // form `config` may be absent or null alike, but `reason`, `retrying` and `attempts` must be
  // there. State "s" and reason code "c" are kept as plain text.
  const Case table[] = {
      {"only_coins_empty", R"({"coins":[]})",
       R"({"coins":[],"not_resumed":[],"last_entry_ms":null})"},
      {"last_entry_ms_null", R"({"coins":[],"last_entry_ms":null})",
       R"({"coins":[],"not_resumed":[],"last_entry_ms":null})"},
      {"last_entry_ms_kept", R"({"coins":[],"last_entry_ms":17})",
       R"({"coins":[],"not_resumed":[],"last_entry_ms":17})"},
      {"without_config_connection_realized_pnl",
       R"({"coins":[],"not_resumed":[)" + not_resumed + "]}",
       R"({"coins":[],"not_resumed":[)" + not_resumed_written + R"(],"last_entry_ms":null})"},
      {"config_null",
       R"({"coins":[],"not_resumed":[)" + replaced(not_resumed, {{"{", R"({"config":null,)"}}) +
           "]}",
       R"({"coins":[],"not_resumed":[)" + not_resumed_written + R"(],"last_entry_ms":null})"},
      {"array_form_of_eight",
       R"({"coins":[],"not_resumed":[[1,"S",null,"s",{"code":"c","message":"m"},false,1,0]]})",
       R"({"coins":[],"not_resumed":[{"connection":1,"symbol":"S","config":null,"state":"s",)"
       R"("reason":{"code":"c","message":"m"},"retrying":false,"since_ms":1,"attempts":0,)"
       R"("realized_pnl":0.0}],"last_entry_ms":null})"},
      {"array_form_without_config", R"({"coins":[],"not_resumed":[[1,"S"]]})", "",
       "invalid length 2, expected struct NotResumedCoin with 9 elements"},
      {"without_reason",
       R"({"coins":[],"not_resumed":[)" +
           replaced(not_resumed, {{R"("reason":{"code":"coin_resuming","message":"m"},)", ""}}) +
           "]}",
       "", "missing field `reason`"},
      {"without_retrying",
       R"({"coins":[],"not_resumed":[)" + replaced(not_resumed, {{R"("retrying":true,)", ""}}) +
           "]}",
       "", "missing field `retrying`"},
      {"without_attempts",
       R"({"coins":[],"not_resumed":[)" + replaced(not_resumed, {{R"(,"attempts":2)", ""}}) + "]}",
       "", "missing field `attempts`"},
  };
  cases::check_all<proto::CoinsResponse>(table);
}

// Archived coins embed a full configuration, so its defaults must be filled in here too, in the
// middle of the outer record.
TEST(ArchiveResponse, Reading) {
  // `connection` is left out on purpose; the written form below must show it as 0.
  const std::string coin = R"({"id":9,"symbol":"S","config":)" + config +
                           R"(,"started_at_ms":1,"stopped_at_ms":2,"stop_kind":"manual_kept",)"
                           R"("realized_pnl":-3.5})";
  const std::string coin_written = R"({"id":9,"connection":0,"symbol":"S","config":)" +
                                   config_written +
                                   R"(,"started_at_ms":1,"stopped_at_ms":2,)"
                                   R"("stop_kind":"manual_kept","realized_pnl":-3.5})";
  // The same coin is read as an object and as an array, and both must write the same text. The
  // array may still hold its configuration in object form. Here the last place, `realized_pnl`, is
  // required: eight elements read, seven are refused, and null is refused as well. `connection`
  // can be left out of the object only, since in the array it sits before required values.
  const Case table[] = {
      {"connection_defaults_unknown_stop_kind_kept", R"({"coins":[)" + coin + "]}",
       R"({"coins":[)" + coin_written + "]}"},
      {"empty", R"({"coins":[]})", R"({"coins":[]})"},
      {"array_form_of_eight", R"({"coins":[[9,0,"S",)" + config + R"(,1,2,"manual_kept",-3.5]]})",
       R"({"coins":[)" + coin_written + "]}"},
      {"array_form_of_seven", R"({"coins":[[9,0,"S",)" + config + R"(,1,2,"kept"]]})", "",
       "invalid length 7, expected struct ArchivedCoinView with 8 elements"},
      {"realized_pnl_missing",
       R"({"coins":[)" + replaced(coin, {{R"(,"realized_pnl":-3.5)", ""}}) + "]}", "",
       "missing field `realized_pnl`"},
      {"realized_pnl_null",
       R"({"coins":[)" + replaced(coin, {{R"("realized_pnl":-3.5)", R"("realized_pnl":null)"}}) +
           "]}",
       "", "invalid type: null, expected f64"},
  };
  cases::check_all<proto::ArchiveResponse>(table);
}

}  // namespace
