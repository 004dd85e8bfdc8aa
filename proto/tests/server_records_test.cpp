// Instruments, server info, host statistics, balances and logs.
#include <gtest/gtest.h>

#include <sstream>

#include "cases.hpp"
#include "talvor/proto/instruments.hpp"
#include "talvor/proto/server_info.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;
using cases::Case;

namespace {

// Pins down how the server's descriptive records are read from JSON and written back. Most tests
// are tables whose rows give a name, an input and either the text expected after a round trip or,
// when that is empty, the exact error. The expected texts show which absent fields come back as
// null, which as a default and which are left out. The last test looks at writing only, where a
// secret must reach the request body but not debug output.
TEST(InstrumentsResponse, Reading) {
  // A missing "items" reads as an empty list, while an explicit null is refused. A kind that is
  // not known, differs in case ("Crypto") or is an object becomes "other", so a new kind does not
  // make the whole list unreadable; a number is still an error. Items may also come as arrays in
  // field order, as in ["a","crypto"].
  const Case table[] = {
      {"without_items", R"({"symbols":["BTCUSDT"]})", R"({"symbols":["BTCUSDT"],"items":[]})"},
      {"item_without_name_and_listing",
       R"({"symbols":[],"items":[{"symbol":"spot:AAPL","kind":"stock"}]})",
       R"({"symbols":[],"items":[{"symbol":"spot:AAPL","kind":"stock"}]})"},
      {"unknown_and_odd_kinds_read_as_other",
       R"({"symbols":[],"items":[{"symbol":"A","kind":"bond"},{"symbol":"B","kind":"Crypto"},)"
       R"({"symbol":"C","kind":""},{"symbol":"D","kind":"other","name":"Dee","listed_ms":5},)"
       R"({"symbol":"E","kind":{"bond":null}}]})",
       R"({"symbols":[],"items":[{"symbol":"A","kind":"other"},{"symbol":"B","kind":"other"},)"
       R"({"symbol":"C","kind":"other"},{"symbol":"D","kind":"other","name":"Dee","listed_ms":5},)"
       R"({"symbol":"E","kind":"other"}]})"},
      {"every_named_kind",
       R"({"symbols":[],"items":[["a","crypto"],["b","stock"],["c","etf"],["d","commodity"],)"
       R"(["e","index"]]})",
       R"({"symbols":[],"items":[{"symbol":"a","kind":"crypto"},{"symbol":"b","kind":"stock"},)"
       R"({"symbol":"c","kind":"etf"},{"symbol":"d","kind":"commodity"},)"
       R"({"symbol":"e","kind":"index"}]})"},
      {"kind_a_number", R"({"symbols":[],"items":[{"symbol":"A","kind":3}]})", "",
       "invalid type: integer `3`, expected string or map"},
      {"kind_missing", R"({"symbols":[],"items":[{"symbol":"A"}]})", "", "missing field `kind`"},
      {"listed_fraction", R"({"symbols":[],"items":[{"symbol":"A","kind":"etf","listed_ms":1.5}]})",
       "", "invalid type: floating point `1.5`, expected i64"},
      {"items_null", R"({"symbols":[],"items":null})", "",
       "invalid type: null, expected a sequence"},
  };
  cases::check_all<proto::InstrumentsResponse>(table);
}

TEST(InstrumentView, Reading) {
  // Absent optional numbers do not all come back alike: min_notional, max_leverage and last_price
  // are written as null, but max_market_qty is left out. Whole numbers are accepted for floating
  // fields and written with a fraction, so 1 becomes 1.0 and 1e3 becomes 1000.0. A required number
  // such as qty_step may not be null.
  const Case table[] = {
      {"unknowns_null_max_market_qty_left_out",
       R"({"symbol":"S","qty_step":0.001,"min_order_qty":0.001,"price_tick":0.1})",
       R"({"symbol":"S","qty_step":0.001,"min_order_qty":0.001,"price_tick":0.1,)"
       R"("min_notional":null,"max_leverage":null,"last_price":null})"},
      {"every_key",
       R"({"symbol":"S","qty_step":1,"min_order_qty":1,"price_tick":0.5,"min_notional":5,)"
       R"("max_leverage":100,"last_price":27000.5,"max_market_qty":1e3})",
       R"({"symbol":"S","qty_step":1.0,"min_order_qty":1.0,"price_tick":0.5,"min_notional":5.0,)"
       R"("max_leverage":100.0,"last_price":27000.5,"max_market_qty":1000.0})"},
      {"qty_step_null", R"({"symbol":"S","qty_step":null})", "",
       "invalid type: null, expected f64"},
  };
  cases::check_all<proto::InstrumentView>(table);
  // This type is only written here, so it gets a direct comparison in place of a table row.
  EXPECT_EQ(json::to_text(proto::ResolvedInstrument{"BTCUSDT"}), R"({"symbol":"BTCUSDT"})");
}

TEST(InfoResponse, Reading) {
  // Just these three keys are enough for a successful read; the remaining fields keep their
  // defaults, which the whole-struct comparison below confirms.
  const auto minimal = json::from_text<proto::InfoResponse>(
      R"({"service":"s","version":"1.2","protocol_version":56})");
  ASSERT_TRUE(minimal.has_value()) << minimal.error().message;
  EXPECT_EQ(*minimal,
            (proto::InfoResponse{.service = "s", .version = "1.2", .protocol_version = 56}));
  // A server that speaks another protocol version must still be readable, so that the caller can
  // see the mismatch. The input has to differ from the built-in constant for this to prove
  // anything.
  EXPECT_NE(minimal->protocol_version, proto::protocol_version);

  // The free-space value is 2^64 - 1, the largest unsigned 64-bit number. It would not fit a
  // signed integer and would lose digits in a double, so it shows that the field is read as an
  // unsigned integer all the way.
  const auto full = json::from_text<proto::InfoResponse>(
      R"({"service":"s","version":"v","protocol_version":58,"quote_asset":"USDC",)"
      R"("exchange":"hyperliquid","disk_free_bytes":18446744073709551615,"connections":)"
      R"([{"id":0,"exchange":"hyperliquid","mode":"mainnet","primary":true,"quote_asset":"USDC"}]})");
  ASSERT_TRUE(full.has_value()) << full.error().message;
  EXPECT_EQ(full->exchange, proto::ExchangeId::Hyperliquid);
  EXPECT_EQ(full->disk_free_bytes, 18446744073709551615u);
  // Stops the test unless exactly one connection was read.
  ASSERT_EQ(full->connections.size(), 1u);

  // The version must be an integer within 32 unsigned bits. 4294967296 is 2^32, one past the
  // largest value, and 57.0 is refused for its type although its value is whole.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {R"({"service":"s","version":"v"})", "missing field `protocol_version`"},
      {R"({"service":"s","version":"v","protocol_version":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"service":"s","version":"v","protocol_version":57.0})",
       "invalid type: floating point `57.0`, expected u32"},
      {R"({"service":"s","version":"v","protocol_version":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
  };
  for (const auto& c : refused) {
    const auto r = json::from_text<proto::InfoResponse>(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    // Errors from reading text carry a position, which is cut off here so that the table holds the
    // message alone.
    EXPECT_EQ(cases::without_position(r.error().message), c.error);
  }
}

TEST(SystemInfo, Reading) {
  // Every field may be absent: measurements are then written as null, market_connected as false,
  // and an empty connection list is left out. load_avg is all or nothing, with exactly three
  // numbers, so two or four are refused rather than padded or cut. A connection needs its id, but
  // its own market_connected also falls back to false.
  const Case table[] = {
      {"empty_object", "{}",
       R"({"disk_total_bytes":null,"disk_free_bytes":null,"db_bytes":null,"backtest_bytes":null,)"
       R"("logs_bytes":null,"mem_total_bytes":null,"mem_available_bytes":null,"cpu_cores":null,)"
       R"("load_avg":null,"boot_ms":null,"daemon_started_ms":null,"market_connected":false,)"
       R"("exchange_ping_ms":null})"},
      {"load_and_links",
       R"({"cpu_cores":4,"load_avg":[0.5,1,2.25],"connections":[{"id":1,"exchange_ping_ms":40}]})",
       R"({"disk_total_bytes":null,"disk_free_bytes":null,"db_bytes":null,"backtest_bytes":null,)"
       R"("logs_bytes":null,"mem_total_bytes":null,"mem_available_bytes":null,"cpu_cores":4,)"
       R"("load_avg":[0.5,1.0,2.25],"boot_ms":null,"daemon_started_ms":null,)"
       R"("market_connected":false,"exchange_ping_ms":null,"connections":[{"id":1,)"
       R"("market_connected":false,"exchange_ping_ms":40}]})"},
      {"load_avg_of_two", R"({"load_avg":[0.5,1]})", "",
       "invalid length 2, expected an array of length 3"},
      {"load_avg_of_four", R"({"load_avg":[0.5,1,2,3]})", "",
       "invalid length 4, expected an array of length 3"},
      {"load_avg_not_numbers", R"({"load_avg":[0.5,"1",2]})", "",
       "invalid type: string \"1\", expected f64"},
      {"cpu_cores_negative", R"({"cpu_cores":-4})", "",
       "invalid value: integer `-4`, expected u32"},
      {"link_without_id", R"({"connections":[{"market_connected":true}]})", "",
       "missing field `id`"},
  };
  cases::check_all<proto::SystemInfo>(table);
}

TEST(AccountBalance, Reading) {
  // Only "configured" is needed at the top level. Absent amounts, mode and error are written as
  // null, whereas an absent refusal is left out altogether. When a refusal is present it must be
  // complete, so one with a code and no message makes the whole balance unreadable.
  const Case table[] = {
      {"not_configured_all_null", R"({"configured":false})",
       R"({"configured":false,"mode":null,"equity":null,"available":null,"wallet":null,)"
       R"("error":null})"},
      {"failure_with_refusal",
       R"({"configured":true,"mode":"demo","equity":null,"available":null,"wallet":null,)"
       R"("error":"timeout","refusal":{"code":"exchange_unreachable","message":"m"}})",
       R"({"configured":true,"mode":"demo","equity":null,"available":null,"wallet":null,)"
       R"("error":"timeout","refusal":{"code":"exchange_unreachable","message":"m"}})"},
      {"amounts", R"({"configured":true,"equity":10,"available":7.5,"wallet":9})",
       R"({"configured":true,"mode":null,"equity":10.0,"available":7.5,"wallet":9.0,)"
       R"("error":null})"},
      {"refusal_without_message", R"({"configured":true,"refusal":{"code":"c"}})", "",
       "missing field `message`"},
      {"configured_missing", R"({"equity":1})", "", "missing field `configured`"},
  };
  cases::check_all<proto::AccountBalance>(table);
}

TEST(LogsResponse, Reading) {
  // Unlike the instrument items above, "lines" has no default: an empty object is an error and not
  // an empty log. The target is required on a line as well.
  const Case table[] = {
      {"lines", R"({"lines":[{"ts_ms":1,"level":"TRACE","target":"zudiziv::coin","message":"m"}]})",
       R"({"lines":[{"ts_ms":1,"level":"TRACE","target":"zudiziv::coin","message":"m"}]})"},
      {"line_without_target", R"({"lines":[{"ts_ms":1,"level":"INFO","message":"m"}]})", "",
       "missing field `target`"},
      {"no_lines", "{}", "", "missing field `lines`"},
  };
  cases::check_all<proto::LogsResponse>(table);
}

TEST(PairingTokenPush, WrittenForTheBodyNeverPrinted) {
  // The token is wrapped in a Secret, and the two outputs below must treat it differently: JSON
  // text carries the real value because the receiver needs it, while the stream operator puts
  // asterisks in its place.
  const proto::PairingTokenPush push{json::Secret("tok-123")};
  EXPECT_EQ(json::to_text(push), R"({"token":"tok-123"})");
  // Streams the whole struct and not just the token, since a log line would print the struct and
  // the mask has to hold through it.
  std::ostringstream debug;
  debug << push;
  EXPECT_EQ(debug.str(), "PairingTokenPush { token: *** }");
}

}  // namespace
