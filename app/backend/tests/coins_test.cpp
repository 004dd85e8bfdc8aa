// The coin commands against a stand-in server with the demo's coins: BTCUSDT
// (three orders filled), ETHUSDT (one), SOLUSDT (none) and XRPUSDT (paused) on
// the primary connection, HYPEUSDT (two) on connection 1.
#include <gtest/gtest.h>

#include "server_rows.hpp"

namespace {

using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;

// Expects the full coin list of one connection, since a coin command that succeeds answers with
// that list and not just with the coin it touched. The list is taken from the state handed in at
// check time, so the same helper serves rows that change a coin and rows that only read.
Expected coins_of(std::int64_t connection) {
  return resolves_with([connection](const DaemonState& s) { return s.coins_of(connection); });
}

// A whole configuration as the interface sends it.
const std::string doge_config =
    R"({"symbol":"DOGEUSDT","interval":"15","margin":50,"leverage":3,"rsi_period":14,)"
    R"("rsi_entry":30,"tp_pct":1.5,"adx_period":14,"adx_threshold":20,"orders":4,)"
    R"("coverage_pct":20,"multiplier_pct":10,"log_coef":1})";

// Separate from the base fixture so that its two tables run only through the test below.
class CoinRows : public ServerRows {};

// Covers the Lifecycle and StopsAndCloses rows alike.
TEST_P(CoinRows, SendTheirRequestAndAnswerWithTheServersReply) {
  check_row();
}

// Connection 0 and a null connection both mean no query piece, while any other number is written
// out, even -3, which the server then refuses. The list command is different: it looks only at
// "all", so a connection beside it is ignored. A POST with nothing to say sends the JSON text
// null, a DELETE sends no body. The slash in btc/usdt becomes %2F; left bare it would split the
// symbol into two path segments.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, CoinRows,
    testing::Values(
        ServerRow{"list_of_the_primary_connection", "daemon_coins", "{}", "GET", "/v1/coins",
                  std::nullopt, coins_of(0)},
        ServerRow{"list_ignores_a_connection", "daemon_coins", R"({"connection":1,"all":false})",
                  "GET", "/v1/coins", std::nullopt, coins_of(0)},
        ServerRow{"list_of_all_connections", "daemon_coins", R"({"all":true,"connection":1})",
                  "GET", "/v1/coins?connection=all", std::nullopt,
                  resolves_with([](const DaemonState& s) { return s.all_coins(); })},
        ServerRow{"pause", "daemon_coin_pause", R"({"symbol":"BTCUSDT"})", "POST",
                  "/v1/coins/BTCUSDT/pause", "null", coins_of(0)},
        ServerRow{"pause_with_connection_0_is_unbound", "daemon_coin_pause",
                  R"({"connection":0,"symbol":"BTCUSDT"})", "POST", "/v1/coins/BTCUSDT/pause",
                  "null", coins_of(0)},
        ServerRow{"resume_on_a_connection", "daemon_coin_resume",
                  R"({"connection":1,"symbol":"HYPEUSDT"})", "POST",
                  "/v1/coins/HYPEUSDT/resume?connection=1", "null", coins_of(1)},
        ServerRow{"retry_of_a_running_coin", "daemon_coin_retry", R"({"symbol":"ETHUSDT"})", "POST",
                  "/v1/coins/ETHUSDT/retry", "null", coins_of(0)},
        ServerRow{"adopt", "daemon_coin_adopt", R"({"symbol":"SOLUSDT","connection":null})", "POST",
                  "/v1/coins/SOLUSDT/adopt", "null", coins_of(0)},
        ServerRow{"adopt_refused_in_position", "daemon_coin_adopt", R"({"symbol":"BTCUSDT"})",
                  "POST", "/v1/coins/BTCUSDT/adopt", "null",
                  rejected_with(R"({"code":"coin_in_position","message":"монета уже ведёт )"
                                R"(позицию"})")},
        ServerRow{"drop_pending_without_one", "daemon_coin_drop_pending", R"({"symbol":"BTCUSDT"})",
                  "DELETE", "/v1/coins/BTCUSDT/config/pending", std::nullopt,
                  rejected_with(R"({"code":"no_pending_config","message":"новых настроек в )"
                                R"(ожидании нет"})")},
        ServerRow{"symbol_keeps_its_case_and_its_slash_stays_inside_the_segment",
                  "daemon_coin_pause", R"({"symbol":"btc/usdt"})", "POST",
                  "/v1/coins/btc%2Fusdt/pause", "null",
                  rejected_with(R"({"code":"coin_not_found","message":"монета не запущена"})")},
        ServerRow{"negative_connection", "daemon_coin_pause",
                  R"({"connection":-3,"symbol":"BTCUSDT"})", "POST",
                  "/v1/coins/BTCUSDT/pause?connection=-3", "null",
                  rejected_with(R"({"code":"connection_not_found","message":"подключение не )"
                                R"(найдено"})")}),
    row_name<ServerRow>);

// The symbol goes into the path, the connection into the query, and only the remaining argument
// into the body. Numbers are written as floating point, so 30 is sent as 30.0 and 50 as 50.0. For
// the take, a missing price and a null one both send null, whereas 0 is a real price and is sent
// as 0.0. A percent of 150 passes through to the server, whose refusal is the answer.
INSTANTIATE_TEST_SUITE_P(
    StopsAndCloses, CoinRows,
    testing::Values(
        ServerRow{"stop_after_cycle", "daemon_coin_stop",
                  R"({"symbol":"ETHUSDT","kind":"after_cycle"})", "POST", "/v1/coins/ETHUSDT/stop",
                  R"({"kind":"after_cycle"})", coins_of(0)},
        ServerRow{"stop_keeping_the_position", "daemon_coin_stop",
                  R"({"connection":1,"symbol":"HYPEUSDT","kind":"keep_position"})", "POST",
                  "/v1/coins/HYPEUSDT/stop?connection=1", R"({"kind":"keep_position"})",
                  coins_of(1)},
        ServerRow{"move_stop", "daemon_coin_move_stop",
                  R"({"connection":1,"symbol":"HYPEUSDT","price":30})", "POST",
                  "/v1/coins/HYPEUSDT/stop-price?connection=1", R"({"price":30.0})", coins_of(1)},
        ServerRow{"move_stop_refusal_with_its_number", "daemon_coin_move_stop",
                  R"({"symbol":"BTCUSDT","price":1000000.5})", "POST",
                  "/v1/coins/BTCUSDT/stop-price", R"({"price":1000000.5})",
                  // The refusal names the market's price at the stand-in's moment.
                  [](const DaemonState& state) {
                    // The refusal carries the market's price and not the 1000000.5 that was sent,
                    // so the expected text can only be built once the state is at hand. Writing
                    // the number with to_text gives it the same form as the other JSON numbers.
                    return Answer{false, R"({"code":"stop_long_above_price","params":{"price":)" +
                                             talvor::json::to_text(state.price_of("BTCUSDT")) +
                                             R"(},"message":"стоп лонга должен быть ниже цены"})"};
                  }},
        ServerRow{"move_take_without_a_price", "daemon_coin_move_take", R"({"symbol":"BTCUSDT"})",
                  "POST", "/v1/coins/BTCUSDT/take", R"({"price":null})", coins_of(0)},
        ServerRow{"move_take_with_price_null", "daemon_coin_move_take",
                  R"({"symbol":"BTCUSDT","price":null})", "POST", "/v1/coins/BTCUSDT/take",
                  R"({"price":null})", coins_of(0)},
        ServerRow{"move_take_to_zero_is_a_price", "daemon_coin_move_take",
                  R"({"symbol":"BTCUSDT","price":0})", "POST", "/v1/coins/BTCUSDT/take",
                  R"({"price":0.0})", coins_of(0)},
        ServerRow{"close_half", "daemon_coin_close_part",
                  R"({"connection":1,"symbol":"HYPEUSDT","percent":50})", "POST",
                  "/v1/coins/HYPEUSDT/close-part?connection=1", R"({"percent":50.0})", coins_of(1)},
        ServerRow{"close_beyond_the_whole_is_the_servers_to_refuse", "daemon_coin_close_part",
                  R"({"symbol":"BTCUSDT","percent":150})", "POST", "/v1/coins/BTCUSDT/close-part",
                  R"({"percent":150.0})",
                  rejected_with(R"({"code":"close_share_range","message":"доля закрытия )"
                                R"(должна быть от 0 до 100 %"})")}),
    row_name<ServerRow>);

// Holds the rows whose arguments must fail on the client's side.
class CoinArguments : public ArgumentRows {};

// check_row is given the command, its arguments and the name of the argument at fault.
TEST_P(CoinArguments, AreRefusedBeforeAnythingIsSent) {
  check_row();
}

// A fault inside the nested configuration is reported as "config", not as the inner key that is
// missing. The adopt row uses the whole doge_config so that the number 1 is the only thing wrong
// with it. The stop kind is matched with its case, so AFTER_CYCLE is refused where after_cycle is
// accepted. A null price is refused for the stop, although moving the take allows it.
INSTANTIATE_TEST_SUITE_P(
    Coins, CoinArguments,
    testing::Values(
        ArgumentRow{"all_as_text", "daemon_coins", R"({"all":"true"})", "all"},
        ArgumentRow{"start_without_config", "daemon_coin_start", R"({"adopt":true})", "config"},
        ArgumentRow{"start_config_without_symbol", "daemon_coin_start",
                    R"({"config":{"interval":"15m"}})", "config"},
        ArgumentRow{"start_adopt_as_number", "daemon_coin_start",
                    R"({"config":)" + doge_config + R"(,"adopt":1})", "adopt"},
        ArgumentRow{"reconfigure_without_config", "daemon_coin_reconfigure",
                    R"({"symbol":"BTCUSDT"})", "config"},
        ArgumentRow{"stop_kind_in_capitals", "daemon_coin_stop",
                    R"({"symbol":"BTCUSDT","kind":"AFTER_CYCLE"})", "kind"},
        ArgumentRow{"stop_without_kind", "daemon_coin_stop", R"({"symbol":"BTCUSDT"})", "kind"},
        ArgumentRow{"move_stop_price_null", "daemon_coin_move_stop",
                    R"({"symbol":"BTCUSDT","price":null})", "price"},
        ArgumentRow{"move_stop_price_as_text", "daemon_coin_move_stop",
                    R"({"symbol":"BTCUSDT","price":"90000"})", "price"},
        ArgumentRow{"move_take_price_as_boolean", "daemon_coin_move_take",
                    R"({"symbol":"BTCUSDT","price":false})", "price"},
        ArgumentRow{"close_part_without_percent", "daemon_coin_close_part",
                    R"({"symbol":"BTCUSDT"})", "percent"},
        ArgumentRow{"close_part_symbol_as_array", "daemon_coin_close_part",
                    R"({"symbol":["BTCUSDT"],"percent":10})", "symbol"}),
    row_name<ArgumentRow>);

// The configuration is read into its record and written again before it is sent, so the body must
// equal the record's own text whatever extra keys came in. The same start is repeated with
// different adopt and connection arguments, which may affect only the target and the list that
// comes back.
TEST_F(ServerCommandTest, StartSendsTheConfigAsItsRecordWritesIt) {
  // A whole configuration, the demo's first coin's on another symbol; keys
  // the record does not declare are not sent.
  auto record = read_state([](const DaemonState& s) { return s.coins.front().config; });
  // A symbol the demo does not run, so that starting it is not a second start of the coin the
  // configuration was taken from.
  record.symbol = "DOGEUSDT";
  // Used twice: as the base of the argument text and as the exact body expected.
  const std::string written = talvor::json::to_text(record);
  // Cuts off the closing brace and reopens the object for one more key: {"a":1} would become
  // {"a":1,"colour":"red"}. This needs a record that writes at least one key, or the comma would
  // follow the opening brace.
  const std::string config = written.substr(0, written.size() - 1) + R"(,"colour":"red"})";
  struct Case {
    // Pasted directly before the "config" key, so a non-empty value has to end with a comma.
    std::string args;  // besides the config
    // Only adopt=true appears in the query, ahead of the connection; false and null leave it out.
    const char* target;
    // The connection whose list is expected back; 0 where the arguments name none.
    std::int64_t connection;
  };
  for (const Case& c :
       {Case{"", "/v1/coins", 0},
        Case{R"("connection":1,"adopt":false,)", "/v1/coins?connection=1", 1},
        Case{R"("connection":1,"adopt":true,)", "/v1/coins?adopt=true&connection=1", 1},
        Case{R"("adopt":null,)", "/v1/coins", 0}}) {
    change_state([](DaemonState& s) {
      std::erase_if(s.coins, [](auto& coin) { return coin.symbol == "DOGEUSDT"; });
    });
    standin_.clear_requests();
    // With the second case this gives {"connection":1,"adopt":false,"config":{...}}.
    const Answer answer = call("daemon_coin_start", "{" + c.args + R"("config":)" + config + "}");
    const auto requests = standin_.requests();
    // Has to be an ASSERT, because the lines after it index the first request.
    ASSERT_EQ(requests.size(), 1u) << c.args;
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, c.target);
    // Compares the whole text: "colour" must be gone, and neither adopt nor connection may have
    // slipped into the body.
    EXPECT_EQ(requests[0].body, written);
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    // The state is read after the call, so the expected list is the one that follows the start.
    EXPECT_EQ(answer, (Answer{true, talvor::json::to_text(read_state([&](const DaemonState& s) {
                                return s.coins_of(c.connection);
                              }))}))
        << c.args;
  }
}

// The symbol beside the configuration picks the path, and the configuration alone is the body,
// without a wrapping object.
TEST_F(ServerCommandTest, ReconfigureSendsTheWholeNewConfig) {
  // Taken from connection 0 because the call below names no connection.
  auto config = read_state([](const DaemonState& s) { return s.coins_of(0).coins.front().config; });
  // Makes the new configuration differ from the one the coin already has, so sending back the old
  // one would fail the body check.
  config.margin += 50;
  const std::string text = talvor::json::to_text(config);
  const Answer answer = call("daemon_coin_reconfigure",
                             R"({"symbol":")" + config.symbol + R"(","config":)" + text + "}");
  const auto requests = standin_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].target, "/v1/coins/" + config.symbol + "/config");
  // The margin raised by 50 has to be in here, along with each field left unchanged.
  EXPECT_EQ(requests[0].body, text);
  // Read after the request, so whatever the server did with the new configuration is part of the
  // expected list.
  EXPECT_EQ(answer, (Answer{true, talvor::json::to_text(read_state(
                                      [](const DaemonState& s) { return s.coins_of(0); }))}));
}

// The success path of the command whose refusal is a row in the Lifecycle table.
TEST_F(ServerCommandTest, DropPendingSendsNoBodyAndClearsTheHeldBackConfig) {
  // The callback takes the state by mutable reference, so a single call both plants the pending
  // configuration and returns the symbol to use.
  const std::string symbol = read_state([](DaemonState& s) {
    auto& coin = s.coins.front();
    // Without a pending configuration the server answers no_pending_config and the call would not
    // resolve. Its content does not matter, so the current one is copied.
    coin.pending_config = coin.config;
    return coin.symbol;
  });
  const Answer answer = call("daemon_coin_drop_pending", R"({"symbol":")" + symbol + "\"}");
  EXPECT_TRUE(answer.resolved) << answer.json;
  // Looks for the key followed by an opening brace, so a coin passes whether the key is null or
  // absent. The search covers the whole list, not just this coin.
  EXPECT_EQ(answer.json.find("pending_config\":{"), std::string::npos);
  ASSERT_EQ(standin_.requests().size(), 1u);
  // Truly empty, unlike the coin commands sent with POST, whose empty body is the text null.
  EXPECT_EQ(standin_.requests()[0].body, "");
}

}  // namespace
