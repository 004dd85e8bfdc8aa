// Every endpoint function against the stand-in: the method, path, query and
// body its row of the API table gives, as the stand-in recorded them, and a
// reply the stand-in's state made that reads back as the row's record.
#include <gtest/gtest.h>

#include <functional>

#include "case_name.hpp"
#include "standin_fixture.hpp"
#include "talvor/client/api_coins.hpp"
#include "talvor/client/api_exchange.hpp"
#include "talvor/client/api_lab.hpp"
#include "talvor/client/api_market.hpp"
#include "talvor/client/api_server.hpp"

namespace client = talvor::client;
namespace json = talvor::json;
namespace proto = talvor::proto;
using client::ClientError;
using client::DaemonClient;

namespace {

// Runs one request; empty on success, else the error body's code and message.
template <class T>
std::string outcome(client::Reply<T> request) {
  // A refusal's text holds at least the ": " between code and message, so it can never be taken
  // for the empty text of a success.
  const auto body = failure_of(std::move(request));
  return body ? body->code + ": " + body->message : "";
}

// One case of the tables below. The rows fill the members by position, so a new member belongs at
// the end and needs a default, as outcome has; put anywhere else it would shift the strings of
// every row.
struct Row {
  const char* name;
  // The rows give generic lambdas, whose auto& becomes a const DaemonClient here. A row that needs
  // a bound client makes one with on() and leaves the fixture's own as it is.
  std::function<std::string(const DaemonClient&)> call;
  std::string method;
  std::string target;
  std::string body;  // "" when the row sends none
  // "" when the server takes the request, else its refusal's "code: message".
  std::string outcome = "";
  // GoogleTest finds this through argument-dependent lookup and names the row in a failure.
  // Without it the parameter would be printed as raw bytes.
  friend void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }
};

// The rows bind to connections 1 to 9 (5 on Hyperliquid, the others on Bybit)
// and -3, of a server that takes more.
class Endpoints : public StandinTest, public testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    for (std::int64_t id = 1; id <= 9; ++id) {
      add_connection(id, id == 5 ? proto::ExchangeId::Hyperliquid : proto::ExchangeId::Bybit);
    }
    // A negative id, so that the delete row can show the minus sign reaching the path as it
    // stands.
    add_connection(-3, proto::ExchangeId::Bybit);
    // Ten connections are added above and the connection add row asks for one more, so the limit
    // has to be over ten for that row to succeed.
    change_state([](auto& state) { state.max_connections = 16; });
  }

  void check_row() {
    const Row& row = GetParam();
    EXPECT_EQ(row.call(client()), row.outcome);
    const auto requests = standin_.requests();
    // Exactly one request: a function that asked something else first, or sent its request twice,
    // fails here. The assertion also stops the test before the index below could run past an empty
    // list.
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, row.method);
    EXPECT_EQ(sent.target, row.target);
    EXPECT_EQ(sent.body, row.body);
    // A request without a body must not claim a content type either. Rows that post a JSON null
    // hold the four letters "null", not an empty text, so they take the second branch.
    if (row.body.empty()) {
      EXPECT_EQ(sent.headers.count("content-type"), 0u);
    } else {
      EXPECT_EQ(sent.headers.at("content-type"), "application/json");
    }
  }
};

// Runs once for each row of the Server, Market, Exchange, Lab and LabJobs suites, each time with a
// new fixture object, so no row sees what another one changed.
TEST_P(Endpoints, SendWhatTheirRowSays) {
  check_row();
}

// Kept at namespace scope because the row lambdas capture nothing and can name only objects of
// static storage. The pairing row repeats the text in its expected body, so the two have to change
// together.
const json::Secret long_token("n3w-t0ken-0123456789abcdef");

// The info row binds the client to connection 5 and still expects a bare path, since info belongs
// to the server and not to a connection. For logs the limit is sent with or without a level, and
// the level key appears only when one is given.
INSTANTIATE_TEST_SUITE_P(
    Server, Endpoints,
    testing::Values(
        Row{"info unchecked", [](auto& c) { return outcome(client::info_unchecked(c)); }, "GET",
            "/v1/info"},
        Row{"info on a bound client stays unbound",
            [](auto& c) { return outcome(client::info(c.on(5))); }, "GET", "/v1/info"},
        Row{"system", [](auto& c) { return outcome(client::system_info(c)); }, "GET", "/v1/system"},
        Row{"pairing token",
            [](auto& c) { return outcome(client::pairing_token_push(c, {long_token})); }, "POST",
            "/v1/pairing/token", R"({"token":"n3w-t0ken-0123456789abcdef"})"},
        Row{"logs without a level",
            [](auto& c) { return outcome(client::logs(c, 50, std::nullopt)); }, "GET",
            "/v1/logs?limit=50"},
        Row{"logs of a level", [](auto& c) { return outcome(client::logs(c, 10, "WARN")); }, "GET",
            "/v1/logs?limit=10&level=WARN"},
        Row{"logs clear", [](auto& c) { return outcome(client::logs_clear(c)); }, "DELETE",
            "/v1/logs"}),
    CaseName{});

// A connection of 3 becomes connection=3, while 0, or none on an unbound client, adds no key. The
// connection key follows the function's own keys. A symbol in the path keeps its colon but not its
// slash, so HYPE/USDC:USDC is sent as HYPE%2FUSDC:USDC and stays one segment.
INSTANTIATE_TEST_SUITE_P(
    Market, Endpoints,
    testing::Values(
        Row{"watchlist bound", [](auto& c) { return outcome(client::watchlist(c, 3)); }, "GET",
            "/v1/watchlist?connection=3"},
        Row{"watchlist of connection 0", [](auto& c) { return outcome(client::watchlist(c, 0)); },
            "GET", "/v1/watchlist"},
        Row{"watchlist add",
            [](auto& c) { return outcome(client::watchlist_add(c, std::nullopt, {"SOLUSDT"})); },
            "POST", "/v1/watchlist", R"({"symbol":"SOLUSDT"})"},
        Row{"watchlist remove",
            [](auto& c) { return outcome(client::watchlist_remove(c, 2, "ETHUSDT")); }, "DELETE",
            "/v1/watchlist/ETHUSDT?connection=2"},
        Row{"watchlist remove, a spot symbol",
            [](auto& c) { return outcome(client::watchlist_remove(c, 0, "HYPE/USDC:USDC")); },
            "DELETE", "/v1/watchlist/HYPE%2FUSDC:USDC"},
        Row{"trades, nothing given", [](auto& c) { return outcome(client::trades(c, 1, {})); },
            "GET", "/v1/trades?limit=200&connection=1"},
        Row{"trades, one before key alone is not sent",
            [](auto& c) { return outcome(client::trades(c, std::nullopt, {.before_ts = 10})); },
            "GET", "/v1/trades?limit=200"},
        Row{"trades, everything",
            [](auto& c) {
              // By position these are limit, symbol, since_ms, before_ts and before_id. Here
              // before_ts goes out because before_id is given with it; in the row above, 10 alone
              // leaves no trace. The ampersand must become %26, or the server would read USDT as a
              // key of its own.
              return outcome(client::trades(c, 1, {50, "BTC&USDT", 5, 10, 11}));
            },
            "GET",
            "/v1/trades?limit=50&symbol=BTC%26USDT&since_ms=5&before_ts=10&before_id=11&"
            "connection=1"},
        Row{"trade symbols", [](auto& c) { return outcome(client::trade_symbols(c, 4)); }, "GET",
            "/v1/trades/symbols?connection=4"},
        Row{"reset trades is unbound",
            [](auto& c) { return outcome(client::reset_trades(c.on(4))); }, "POST",
            "/v1/reset/trades"},
        Row{"klines refreshed, no end",
            [](auto& c) {
              // No limit is given, so the 600 in the target is the query's default. The end is
              // left out when absent, not sent empty.
              return outcome(client::klines(
                  c, std::nullopt, {.symbol = "BTCUSDT", .interval = "15", .refresh = true}));
            },
            "GET", "/v1/klines?symbol=BTCUSDT&interval=15&limit=600&refresh=true"},
        Row{"klines with an end",
            [](auto& c) {
              // By position: symbol, interval, limit, end in milliseconds, refresh. A false
              // refresh adds no key at all, unlike the flags of the sweep rows, which are written
              // out as false.
              return outcome(client::klines(c, 2, {"ETHUSDT", "D", 30, 1'700'000'000'000, false}));
            },
            "GET",
            "/v1/klines?symbol=ETHUSDT&interval=D&limit=30&end_ms=1700000000000&connection=2"}),
    CaseName{});

// Shared by the push row and both places that add a connection. Bodies are compared as text, so a
// changed value here must be copied into the JSON literals below, whose key order counts as well.
const proto::ExchangeKeysPush bybit_keys{
    json::Secret("k"), json::Secret("s"), json::Secret(""), "", "demo", proto::ExchangeId::Bybit};

// A search text is reduced before it is sent: " eth/usdt&x=1 " loses its spaces and signs and is
// upper-cased to ETHUSDTX1, which needs no encoding. The balance row takes its connection from the
// bound client, while the push and the list of connections ignore the binding and send no key.
INSTANTIATE_TEST_SUITE_P(
    Exchange, Endpoints,
    testing::Values(
        Row{"instrument",
            [](auto& c) { return outcome(client::instrument(c, std::nullopt, "BTCUSDT")); }, "GET",
            "/v1/instrument?symbol=BTCUSDT"},
        Row{"instrument for config",
            [](auto& c) { return outcome(client::instrument_for_config(c, 2, "SOLUSDT")); }, "GET",
            "/v1/instrument/for-config?symbol=SOLUSDT&connection=2"},
        Row{"instruments, search reduced",
            [](auto& c) { return outcome(client::instruments(c, std::nullopt, " eth/usdt&x=1 ")); },
            "GET", "/v1/instruments?query=ETHUSDTX1"},
        Row{"balance on the client as bound",
            [](auto& c) { return outcome(client::account_balance(c.on(4))); }, "GET",
            "/v1/account/balance?connection=4"},
        Row{"margin to cross posts null",
            [](auto& c) { return outcome(client::margin_to_cross(c, 2)); }, "POST",
            "/v1/account/margin/cross?connection=2", "null"},
        Row{"keys status", [](auto& c) { return outcome(client::exchange_keys_status(c)); }, "GET",
            "/v1/secrets/exchange"},
        Row{"push keys is unbound",
            [](auto& c) { return outcome(client::push_exchange_keys(c.on(3), bybit_keys)); },
            "POST", "/v1/secrets/exchange",
            R"({"api_key":"k","api_secret":"s","private_key":"","account_address":"",)"
            R"("mode":"demo","exchange":"bybit"})"},
        Row{"replace bybit key",
            [](auto& c) {
              // The connection goes in the query and never in the body, which holds just the new
              // pair, key before secret. The push row above differs: it sends the whole key record
              // and names no connection.
              return outcome(
                  client::replace_bybit_key(c, 1, {json::Secret("a"), json::Secret("b")}));
            },
            "POST", "/v1/secrets/exchange/key?connection=1", R"({"api_key":"a","api_secret":"b"})"},
        Row{"replace agent key",
            [](auto& c) {
              // Connection 5 is the one SetUp puts on Hyperliquid, the exchange whose agent key
              // this replaces.
              return outcome(client::replace_agent_key(c, 5, {json::Secret("0xab")}));
            },
            "POST", "/v1/secrets/exchange/agent?connection=5", R"({"private_key":"0xab"})"},
        Row{"reset exchange keys",
            [](auto& c) { return outcome(client::reset_exchange_keys(c, 6)); }, "POST",
            "/v1/reset/exchange?connection=6"},
        Row{"connections", [](auto& c) { return outcome(client::connections(c.on(9))); }, "GET",
            "/v1/connections"},
        Row{"connection add",
            [](auto& c) {
              return outcome(client::connection_add(c, {bybit_keys, "второй"}));
            },
            "POST", "/v1/connections",
            R"({"keys":{"api_key":"k","api_secret":"s","private_key":"","account_address":"",)"
            R"("mode":"demo","exchange":"bybit"},"label":"второй"})"},
        Row{"connection rename",
            [](auto& c) { return outcome(client::connection_rename(c, 1, {"новое"})); }, "PATCH",
            "/v1/connections/1", R"({"label":"новое"})"},
        Row{"connection delete, negative id",
            [](auto& c) { return outcome(client::connection_delete(c, -3)); }, "DELETE",
            "/v1/connections/-3"}),
    CaseName{});

// Gives a new config at each call, so a row may change its copy. Expected bodies are made from it
// with the client's own to_text, so those rows prove that the config is sent unaltered, not how
// its JSON is worded.
proto::CoinConfig sol_config() {
  proto::CoinConfig config;
  config.symbol = "SOLUSDT";
  config.interval = talvor::engine::Timeframe::M15;
  config.margin = 100;
  config.leverage = 3;
  config.orders = 5;
  return config;
}

// Two coins the stand-in runs on connection 3 from the start of each coin row:
// BTCUSDT in position with new settings waiting, ETHUSDT waiting for an entry.
class CoinEndpoints : public Endpoints {
 protected:
  void SetUp() override {
    // Goes first because it adds connection 3, to which both coins belong, and raises the
    // connection limit.
    Endpoints::SetUp();
    change_state([](auto& state) {
      talvor::proto::CoinStatusView coin;
      coin.connection = 3;
      coin.symbol = "BTCUSDT";
      coin.state = "running";
      coin.config = sol_config();
      coin.config.symbol = "BTCUSDT";
      // A copy of the running settings is enough: what the drop pending row needs is that
      // something is waiting, not that it differs.
      coin.pending_config = coin.config;
      // The rows that move the stop or the take and close a part act on this position. It is long
      // from 95000, so the 91000.5 of the move stop row lies below the entry, on the side where a
      // long position's stop belongs.
      coin.in_position = true;
      coin.side = proto::PositionSide::Long;
      coin.avg_entry = 95000;
      coin.qty = 0.5;
      state.coins.push_back(coin);
      // A whole new value is assigned, which resets every member not named. If only the symbol
      // were changed, ETHUSDT would inherit the position and the waiting settings of BTCUSDT, and
      // the adopt row would meet a coin already in position.
      coin = {.connection = 3, .symbol = "ETHUSDT", .state = "running"};
      coin.config = sol_config();
      coin.config.symbol = "ETHUSDT";
      state.coins.push_back(coin);
    });
  }
};

// TEST_P ties a body to one fixture class, so the coin rows need their own to run with the two
// coins in place. The check itself is the shared one.
TEST_P(CoinEndpoints, SendWhatTheirRowSays) {
  check_row();
}

// SetUp runs again before each row, so the stop row does not take BTCUSDT away from the rows after
// it. Commands with nothing to say, such as pause or adopt, post a JSON null, while the reads and
// deletes send no body.
INSTANTIATE_TEST_SUITE_P(
    Coins, CoinEndpoints,
    testing::Values(
        Row{"coins of the primary connection",
            [](auto& c) { return outcome(client::coins(c.on(3), client::CoinsOf::Primary)); },
            "GET", "/v1/coins"},
        Row{"coins of all connections, never a second key",
            [](auto& c) {
              // Both values of CoinsOf override the binding to connection 3: Primary sends no key,
              // and AllConnections sends connection=all in its place. Adding connection=3 behind
              // it would leave the server with two answers to one question.
              return outcome(client::coins(c.on(3), client::CoinsOf::AllConnections));
            },
            "GET", "/v1/coins?connection=all"},
        Row{"start",
            [](auto& c) {
              // SOLUSDT is neither of the two coins already set up on connection 3; starting one
              // of those would be refused as already running.
              return outcome(client::coin_start(c, 3, sol_config(), client::Adopt::No));
            },
            "POST", "/v1/coins?connection=3", talvor::json::to_text(sol_config())},
        Row{"start adopting",
            [](auto& c) {
              // The adopt key precedes the connection. Adopt::No, in the row above, leaves the key
              // out where it could have sent adopt=false.
              return outcome(client::coin_start(c, 3, sol_config(), client::Adopt::Yes));
            },
            "POST", "/v1/coins?adopt=true&connection=3", talvor::json::to_text(sol_config())},
        Row{"adopt", [](auto& c) { return outcome(client::coin_adopt(c, 3, "ETHUSDT")); }, "POST",
            "/v1/coins/ETHUSDT/adopt?connection=3", "null"},
        Row{"pause", [](auto& c) { return outcome(client::coin_pause(c, 3, "BTCUSDT")); }, "POST",
            "/v1/coins/BTCUSDT/pause?connection=3", "null"},
        Row{"resume", [](auto& c) { return outcome(client::coin_resume(c, 3, "BTCUSDT")); }, "POST",
            "/v1/coins/BTCUSDT/resume?connection=3", "null"},
        Row{"retry", [](auto& c) { return outcome(client::coin_retry(c, 3, "BTCUSDT")); }, "POST",
            "/v1/coins/BTCUSDT/retry?connection=3", "null"},
        Row{"stop",
            [](auto& c) {
              // The enum travels as a snake_case word, so KeepPosition is "keep_position" on the
              // wire.
              return outcome(client::coin_stop(c, 3, "BTCUSDT", {proto::StopKind::KeepPosition}));
            },
            "POST", "/v1/coins/BTCUSDT/stop?connection=3", R"({"kind":"keep_position"})"},
        Row{"move stop",
            [](auto& c) { return outcome(client::coin_move_stop(c, 3, "BTCUSDT", {91000.5})); },
            "POST", "/v1/coins/BTCUSDT/stop-price?connection=3", R"({"price":91000.5})"},
        Row{"move take back to the settings",
            [](auto& c) {
              // No price is written as an explicit null. The key must stay in the body, since null
              // is what asks for the take of the settings.
              return outcome(client::coin_move_take(c, 3, "BTCUSDT", {std::nullopt}));
            },
            "POST", "/v1/coins/BTCUSDT/take?connection=3", R"({"price":null})"},
        Row{"close part",
            [](auto& c) { return outcome(client::coin_close_part(c, 3, "BTCUSDT", {50.0})); },
            "POST", "/v1/coins/BTCUSDT/close-part?connection=3", R"({"percent":50.0})"},
        Row{"reconfigure",
            [](auto& c) {
              // The path names BTCUSDT, so the config has to name it too; sol_config alone would
              // give SOLUSDT.
              auto config = sol_config();
              config.symbol = "BTCUSDT";
              return outcome(client::coin_reconfigure(c, 3, "BTCUSDT", config));
            },
            "PUT", "/v1/coins/BTCUSDT/config?connection=3",
            [] {
              // A lambda called on the spot, because the expected body needs the same change of
              // symbol as the call above and an initialiser has no room for statements.
              auto config = sol_config();
              config.symbol = "BTCUSDT";
              return talvor::json::to_text(config);
            }()},
        Row{"drop pending",
            [](auto& c) { return outcome(client::coin_drop_pending(c, 3, "BTCUSDT")); }, "DELETE",
            "/v1/coins/BTCUSDT/config/pending?connection=3"},
        Row{"archive", [](auto& c) { return outcome(client::archive(c, 3)); }, "GET",
            "/v1/coins/archive?connection=3"},
        Row{"archive delete",
            [](auto& c) { return outcome(client::archive_delete(c, std::nullopt, 12)); }, "DELETE",
            "/v1/coins/archive/12"}),
    CaseName{});

// The stand-in has issued no report: the ids the rows ask for are none of its.
const std::string never_issued = "report_not_found: отчёт не найден";

// The cancelled report's id is the largest unsigned 64-bit number, 2 to the 64th less one; passing
// through a signed or a floating type on the way would alter its digits. Its refusal is expected
// and the request is still checked. The jobs keys appear only when given, before ahead of limit,
// and a bound client adds no connection to them.
INSTANTIATE_TEST_SUITE_P(
    Lab, Endpoints,
    testing::Values(
        Row{"backtest instruments, search reduced",
            [](auto& c) { return outcome(client::backtest_instruments(c.on(2), "btc usdt")); },
            "GET", "/v1/backtest/instruments?query=BTCUSDT"},
        Row{"report cancel",
            [](auto& c) { return outcome(client::report_cancel(c, 18446744073709551615u)); },
            "POST", "/v1/backtest/report/18446744073709551615/cancel", "", never_issued},
        Row{"jobs, neither key",
            [](auto& c) { return outcome(client::jobs_page(c, std::nullopt, std::nullopt)); },
            "GET", "/v1/jobs"},
        Row{"jobs, only a limit",
            [](auto& c) { return outcome(client::jobs_page(c, std::nullopt, 50u)); }, "GET",
            "/v1/jobs?limit=50"},
        Row{"jobs, before then limit",
            [](auto& c) { return outcome(client::jobs_page(c.on(1), 40, 50u)); }, "GET",
            "/v1/jobs?before=40&limit=50"},
        Row{"job delete", [](auto& c) { return outcome(client::job_delete(c, 1)); }, "DELETE",
            "/v1/jobs/1"},
        Row{"job cancel", [](auto& c) { return outcome(client::job_cancel(c, 1)); }, "POST",
            "/v1/jobs/1/cancel"},
        Row{"cache stats", [](auto& c) { return outcome(client::cache_stats(c)); }, "GET",
            "/v1/cache"},
        Row{"cache clear", [](auto& c) { return outcome(client::cache_clear(c)); }, "DELETE",
            "/v1/cache/klines"},
        Row{"cache clear symbol",
            [](auto& c) { return outcome(client::cache_clear_symbol(c, "ETHUSDT")); }, "DELETE",
            "/v1/cache/klines/ETHUSDT"},
        Row{"cache clear backtest",
            [](auto& c) { return outcome(client::cache_clear_backtest(c)); }, "DELETE",
            "/v1/cache/backtest"}),
    CaseName{});

// A year of hourly candles: enough history for the calculator's analysis.
const proto::CalcJobRequest calc_request{
    "BTCUSDT", talvor::engine::Timeframe::H1, 0, 31'536'000'000, 100, 5, 0.5, std::nullopt};

// Request bodies are compared with the to_text of the same object, default-built ones included, so
// these rows catch a function that changes or drops a field on the way. The calculator row runs on
// a client bound to 2 and must not send that connection.
INSTANTIATE_TEST_SUITE_P(
    LabJobs, Endpoints,
    testing::Values(
        Row{"backtest candles, timeframes by their wire words",
            [](auto& c) {
              // M15 goes out as interval=15 and D1 as display=D. The span from 0 to 3600000 ms is
              // one hour, or four candles of fifteen minutes.
              return outcome(client::backtest_candles(c, "BTCUSDT", talvor::engine::Timeframe::M15,
                                                      0, 3'600'000, talvor::engine::Timeframe::D1));
            },
            "GET",
            "/v1/backtest/candles?symbol=BTCUSDT&interval=15&from_ms=0&to_ms=3600000&display=D"},
        Row{"report start",
            [](auto& c) { return outcome(client::report_start(c, proto::ReportRequest{})); },
            "POST", "/v1/backtest/report", talvor::json::to_text(proto::ReportRequest{})},
        Row{"report get", [](auto& c) { return outcome(client::report_get(c, 77)); }, "GET",
            "/v1/backtest/report/77", "", never_issued},
        Row{"calc start",
            [](auto& c) { return outcome(client::calc_start(c.on(2), calc_request)); }, "POST",
            "/v1/jobs/calc", talvor::json::to_text(calc_request)},
        Row{"sweep start",
            [](auto& c) { return outcome(client::sweep_start(c, proto::SweepRequest{})); }, "POST",
            "/v1/jobs/sweep", talvor::json::to_text(proto::SweepRequest{})},
        Row{"korrivane sweep start",
            [](auto& c) {
              return outcome(client::sweep_korrivane(c, proto::KorrivaneSweepRequest{}));
            },
            "POST", "/v1/jobs/sweep-korrivane",
            talvor::json::to_text(proto::KorrivaneSweepRequest{})},
        Row{"sweep rows",
            [](auto& c) {
              // Only sort and limit are set, so the target also pins the defaults: no descending
              // order, offset 0, both filters off and min_trades 0. They are all written out, and
              // with no ranges there is no f key.
              return outcome(client::sweep_rows(c, 1, {.sort = "profit", .limit = 50}));
            },
            "GET",
            "/v1/jobs/1/rows?sort=profit&desc=false&offset=0&limit=50&only_profitable=false&"
            "only_passed=false&min_trades=0"},
        Row{"korrivane rows",
            [](auto& c) {
              // The query type is the same, but its only_passed field has no key in this path.
              return outcome(client::korrivane_rows(c, 1, {.sort = "profit", .limit = 50}));
            },
            "GET",
            "/v1/jobs/1/korrivane-rows?sort=profit&desc=false&offset=0&limit=50&"
            "only_profitable=false&min_trades=0"}),
    CaseName{});

// Follows one job from its start to its result. The order counts: the refusal and the queued
// status hold only until finish_lab runs, and the result can be read only after it.
TEST_F(StandinTest, CalculatorJobIsQueuedThenRunsAndItsOutcomeRead) {
  const auto c = client();
  const auto created = run(client::calc_start(c, calc_request));
  ASSERT_TRUE(created) << created.error().display();
  EXPECT_EQ(run(client::calc_result(c, created->id)).error().to_body().code, "result_not_ready");
  // A page of one is enough, since the job just created is the only one this test has started.
  const auto queued = run(client::jobs_page(c, std::nullopt, 1u));
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->jobs.at(0).status, "queued");
  standin_.finish_lab();
  const auto outcome = run(client::calc_result(c, created->id));
  ASSERT_TRUE(outcome) << outcome.error().display();
  // An outcome can be of more than one kind. Asking for the result by type gives null for another
  // kind, and the assertion then ends the test before the pointer is used.
  const auto* result = std::get_if<proto::CalcJobResult>(&*outcome);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->symbol, "BTCUSDT");
  EXPECT_EQ(result->interval, talvor::engine::Timeframe::H1);
  // An id nobody created gets job_not_found, which a caller can tell from the result_not_ready of
  // a job that exists but has not finished.
  EXPECT_EQ(run(client::calc_result(c, 999)).error().to_body().code, "job_not_found");
}

// Tests the path builders alone, with no server. The builders fix the key order, not the struct:
// only_profitable is declared before offset, yet it is written after limit. A min_trades of -1
// passes through unchanged.
TEST(SweepRowsPath, FillsTheKeysInOrder) {
  client::SweepPageQuery query{.sort = "net_pnl",
                               .desc = true,
                               .only_profitable = false,
                               .only_passed = true,
                               .offset = 100,
                               .limit = 50,
                               .min_trades = -1};
  EXPECT_EQ(client::sweep_rows_path(7, query),
            "/v1/jobs/7/rows?sort=net_pnl&desc=true&offset=100&limit=50&only_profitable=false&"
            "only_passed=true&min_trades=-1");
  EXPECT_EQ(client::korrivane_rows_path(7, query),
            "/v1/jobs/7/korrivane-rows?sort=net_pnl&desc=true&offset=100&limit=50&"
            "only_profitable=false&min_trades=-1");
  // Left as it is, this sort would end at the ampersand and add a key b with the value c. Encoded
  // as a%26b%3Dc it stays one value.
  query.sort = "a&b=c";
  // Each range is written as its name and two bounds with colons between, and ranges are joined by
  // commas. An absent bound leaves its place empty, so 50.0 without an upper bound gives
  // win_rate_pct:50: and an upper bound of 10.0 alone gives trades::10. Whole numbers lose their
  // fraction.
  query.ranges = {{"win_rate_pct", 50.0, std::nullopt}, {"trades", std::nullopt, 10.0}};
  EXPECT_EQ(client::sweep_rows_path(-2, query),
            "/v1/jobs/-2/rows?sort=a%26b%3Dc&desc=true&offset=100&limit=50&only_profitable=false&"
            "only_passed=true&min_trades=-1&f=win_rate_pct:50:,trades::10");
  // The query still holds both ranges, so this shows that the korrivane path leaves them out even
  // when they are given.
  EXPECT_EQ(client::korrivane_rows_path(-2, query).find("&f="), std::string::npos);
}

// One coin from start to archive, each step resting on the state the last one left. It also shows
// that no connection and connection 0 mean the same here: the coin is started with nullopt, then
// paused, stopped and found in the archive through 0.
TEST_F(StandinTest, StartedCoinAppearsAndStoppedCoinMovesToTheArchive) {
  const auto c = client();
  auto started = run(client::coin_start(c, std::nullopt, sol_config(), client::Adopt::No));
  ASSERT_TRUE(started) << started.error().display();
  ASSERT_EQ(started->coins.size(), 1u);
  EXPECT_EQ(started->coins[0].symbol, "SOLUSDT");
  // The config has been to the server and back as JSON; comparing it whole catches any field lost
  // in either direction.
  EXPECT_EQ(started->coins[0].config, sol_config());

  // The same symbol on the same connection is refused while it runs; a second start neither
  // replaces the coin nor passes as a success.
  const auto again = run(client::coin_start(c, std::nullopt, sol_config(), client::Adopt::No));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_body().code, "coin_already_running");

  ASSERT_TRUE(run(client::coin_pause(c, 0, "SOLUSDT")));
  EXPECT_EQ(run(client::coins(c, client::CoinsOf::Primary))->coins.at(0).state, "paused");

  // The reply to a stop already lists the coins that are left, so the empty list is checked on it
  // without asking again.
  const auto stopped = run(client::coin_stop(c, 0, "SOLUSDT", {proto::StopKind::CloseAndStop}));
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->coins.empty());
  const auto archived = run(client::archive(c, 0));
  ASSERT_TRUE(archived);
  ASSERT_EQ(archived->coins.size(), 1u);
  EXPECT_EQ(archived->coins[0].symbol, "SOLUSDT");
  // The archive has its own words for the kind of stop: CloseAndStop is kept as "manual".
  EXPECT_EQ(archived->coins[0].stop_kind, "manual");

  // The same call succeeded while the coin was running. Once archived, the coin can no longer be
  // found by its symbol.
  const auto missing = run(client::coin_pause(c, 0, "SOLUSDT"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_body().code, "coin_not_found");
}

// This client speaks protocol 57. A server at 58 makes the terminal the outdated side and one at
// 56 makes the server so, which is why both neighbours are tried: each has its own code.
TEST_F(StandinTest, InfoRefusesAnotherProtocolNumber) {
  change_state([](auto& state) { state.protocol_version = 58; });
  const auto reply = run(client::info(client()));
  ASSERT_FALSE(reply);
  // The whole body is compared, so the two numbers are checked both as params and inside the
  // message.
  EXPECT_EQ(json::to_text(reply.error().to_body()),
            R"({"code":"terminal_outdated","params":{"client":57,"daemon":58},"message":)"
            R"("терминал использует протокол v57, демон — v58: обновите приложение"})");
  change_state([](auto& state) { state.protocol_version = 56; });
  EXPECT_EQ(run(client::info(client())).error().to_body().code, "daemon_outdated");
  // The server still reports 56, which info has just refused. The unchecked call takes the same
  // reply without comparing the numbers.
  EXPECT_TRUE(run(client::info_unchecked(client())));
}

TEST_F(StandinTest, Any404MeansAnOlderServerWhereTheRowSaysSo) {
  const std::string feature_missing =
      "daemon_feature_missing: сервер работает на более старой сборке — обновите его";
  standin_.script("POST", "/v1/secrets/exchange/key", {.status = 404, .body = ""});
  EXPECT_EQ(outcome(client::replace_bybit_key(client(), 0, {})), feature_missing);
  // This 404 carries a readable code, and the function must override it all the same.
  standin_.script("POST", "/v1/pairing/token",
                  {.status = 404, .body = R"({"code":"job_not_found","message":"x"})"});
  EXPECT_EQ(outcome(client::pairing_token_push(client(), {long_token})), feature_missing);
  // Elsewhere a 404 with the server's own code passes, and other refusals always do.
  standin_.script("GET", "/v1/instrument",
                  {.status = 404, .body = R"({"code":"job_not_found","message":"x"})"});
  EXPECT_EQ(outcome(client::instrument(client(), 0, "X")), "job_not_found: x");
  standin_.script("POST", "/v1/secrets/exchange/agent",
                  {.status = 400, .body = R"({"code":"hl_key_invalid","message":"плохой ключ"})"});
  EXPECT_EQ(outcome(client::replace_agent_key(client(), 0, {})), "hl_key_invalid: плохой ключ");
}

// A symbol that would name another path is the command's argument error: the
// client sends nothing and says which argument it refused, never a transport
// failure (which would tell the user the server is unreachable).
TEST_F(StandinTest, PathValuesThatNameAnotherPathAreArgumentErrors) {
  // Gives nullopt both for a success and for an error of another kind, so either one fails the
  // comparison with the expected refusal. The word template is required because the type of reply
  // depends on the lambda's parameter.
  const auto refusal = [](const auto& reply) -> std::optional<ClientError::InvalidArgument> {
    if (reply) return std::nullopt;
    const auto* invalid = reply.error().template as<ClientError::InvalidArgument>();
    return invalid ? std::optional(*invalid) : std::nullopt;
  };
  // Percent-encoding cannot rescue these values: dots are unreserved and stay as they are, and an
  // empty text has nothing to encode. With "..", /v1/coins/../pause would resolve to /v1/pause.
  for (const std::string symbol : {"", ".", ".."}) {
    const std::string reason = "недопустимое значение в пути запроса: «" + symbol + "»";
    const ClientError::InvalidArgument expected{"symbol", reason};
    EXPECT_EQ(refusal(run(client::coin_pause(client(), 3, symbol))), expected) << symbol;
    EXPECT_EQ(refusal(run(client::coin_drop_pending(client(), 0, symbol))), expected) << symbol;
    EXPECT_EQ(refusal(run(client::watchlist_remove(client(), std::nullopt, symbol))), expected)
        << symbol;
    EXPECT_EQ(refusal(run(client::cache_clear_symbol(client(), symbol))), expected) << symbol;
  }
  // Checked after all twelve calls, four functions for each of three symbols: not one of them may
  // have reached the server.
  EXPECT_TRUE(standin_.requests().empty());
  // Only a command that forgot to map it shows it, as a plain refusal.
  EXPECT_EQ(json::to_text(ClientError(ClientError::InvalidArgument{"symbol", "плохо"}).to_body()),
            R"({"code":"refused","params":{"detail":"плохо"},"message":"плохо"})");
}

// A reset's answer is read as any JSON and dropped. A 204 (No Content) has no
// body by definition and is a success too; a 200 without JSON is still an
// unreadable reply.
TEST_F(StandinTest, ResetsTakeAnyJsonOrNoContent) {
  // The 202 row shows that the missing body is forgiven for status 204 alone and not for every 2xx
  // reply.
  const struct {
    const char* name;
    unsigned status;
    std::string body;
    std::string outcome;  // "" for success
  } cases[] = {
      {"204 without a body", 204, "", ""},
      {"200 with an object", 200, R"({"ok":true})", ""},
      {"200 with null", 200, "null", ""},
      {"200 without a body", 200, "", "transport: не удалось разобрать ответ демона"},
      {"200 not JSON", 200, "done", "transport: не удалось разобрать ответ демона"},
      {"202 without a body", 202, "", "transport: не удалось разобрать ответ демона"},
  };
  for (const auto& c : cases) {
    for (const std::string path : {"/v1/reset/trades", "/v1/reset/exchange"}) {
      standin_.script("POST", path, {.status = c.status, .body = c.body});
    }
    // Both resets run before the first check, and the list keeps their texts alive for the whole
    // loop.
    for (const std::string& result : {outcome(client::reset_trades(client())),
                                      outcome(client::reset_exchange_keys(client(), 2))}) {
      // The expected text is a prefix, because a transport failure may go on with details. An
      // empty prefix fits everything, so the second condition is what makes a success case fail
      // when an error comes back.
      EXPECT_TRUE(result.starts_with(c.outcome) && (c.outcome.empty() == result.empty()))
          << c.name << ": " << result;
    }
  }
}

TEST_F(StandinTest, StateChangesShowInLaterReplies) {
  const auto c = client();
  ASSERT_TRUE(run(client::watchlist_add(c, 0, {"SOLUSDT"})));
  const auto list = run(client::watchlist(c, 0));
  ASSERT_TRUE(list);
  // The first two symbols were there before the add, and the new one goes to the end.
  EXPECT_EQ(list->symbols, (std::vector<std::string>{"BTCUSDT", "ETHUSDT", "SOLUSDT"}));

  ASSERT_TRUE(run(client::connection_add(c, {bybit_keys, "второй"})));
  const auto all = run(client::connections(c));
  ASSERT_TRUE(all);
  // This fixture has one connection from the start, not the ten that Endpoints adds, so the new
  // one is the second.
  ASSERT_EQ(all->connections.size(), 2u);
  EXPECT_EQ(all->connections[1].label, "второй");

  const auto candles =
      run(client::klines(c, 0, {.symbol = "BTCUSDT", .interval = "60", .limit = 5}));
  ASSERT_TRUE(candles);
  ASSERT_EQ(candles->klines.size(), 5u);
  // Interval "60" is in minutes, and 60 times 60000 ms is 3600000. The difference is positive, so
  // the candles come oldest first.
  EXPECT_EQ(candles->klines[1].start_ts_ms - candles->klines[0].start_ts_ms, 3'600'000);
}

}  // namespace
