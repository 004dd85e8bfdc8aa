// Candles and the watch list against the stand-in over TLS: the request each
// call sends and the answer the interface receives.
#include <gtest/gtest.h>

#include "server_rows.hpp"
#include "talvor/proto/klines.hpp"
#include "talvor/proto/watchlist.hpp"

namespace {

using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;

// A page as a server sends it, with a key the record does not declare.
const std::string kPage =
    R"({"symbol":"BTCUSDT","interval":"60","extra":true,"klines":[{"start_ts_ms":3600000,)"
    R"("open":1,"high":2,"low":0.5,"close":1.5,"volume":10,"turnover":15}]})";
// The expected answer is kPage as the record writes it back: the undeclared key "extra" is gone,
// and prices and volumes given as whole numbers gain a fraction, so 1 becomes 1.0 and 10 becomes
// 10.0. The timestamp is an integer and stays 3600000.
const std::string kPageAnswer =
    R"({"symbol":"BTCUSDT","interval":"60","klines":[{"start_ts_ms":3600000,"open":1.0,)"
    R"("high":2.0,"low":0.5,"close":1.5,"volume":10.0,"turnover":15.0}]})";

// Rows built here share the method, the reply kPage and its answer, so they differ only in the
// arguments passed in and the request target those must produce. A GET carries no body, hence the
// nullopt.
ServerRow page_row(const char* name, std::string args, std::string target) {
  return ServerRow{name,
                   "daemon_klines",
                   std::move(args),
                   "GET",
                   std::move(target),
                   std::nullopt,
                   resolves_with([](const DaemonState&) {
                     // The state is ignored because the reply is fixed. The parse result is
                     // dereferenced unchecked, so kPageAnswer has to stay readable as a
                     // KlinesResponse.
                     return *talvor::json::from_text<talvor::proto::KlinesResponse>(kPageAnswer);
                   }),
                   kPage};
}

// The list is looked up when the expectation is given a state, not when the table is built. The
// connection is captured by value because the lambda outlives this call, and at() throws for a
// connection without a list instead of adding an empty one.
Expected watchlist_of(std::int64_t connection) {
  return resolves_with([connection](const DaemonState& s) {
    return talvor::proto::WatchlistResponse{s.watchlists.at(connection)};
  });
}

// A fixture of its own keeps these tables apart: gtest ties a TEST_P and its instantiations to the
// fixture's name, so rows for ChartRows run only through the test below.
class ChartRows : public ServerRows {};

// Runs once for each row of both the Klines and the Watchlist table; the inherited check_row does
// the comparing.
TEST_P(ChartRows, SendTheirRequestAndAnswerWithTheServersReply) {
  check_row();
}

// The targets fix which pieces are sent and in what order: symbol, interval, limit, end_ms,
// refresh, connection, however the arguments are ordered. A missing limit becomes 600 while an
// explicit 0 is kept, and a negative end is sent as it is. A null end, and a refresh that is null
// or false, leave their piece out. 4294967295 is the largest value 32 unsigned bits hold.
INSTANTIATE_TEST_SUITE_P(
    Klines, ChartRows,
    testing::Values(
        page_row("defaults", R"({"symbol":"BTCUSDT","interval":"60"})",
                 "/v1/klines?symbol=BTCUSDT&interval=60&limit=600"),
        page_row("limit_zero_and_negative_end",
                 R"({"symbol":"BTCUSDT","interval":"60",)"
                 R"("limit":0,"endMs":-5,"refresh":false})",
                 "/v1/klines?symbol=BTCUSDT&interval=60&limit=0&end_ms=-5"),
        page_row("largest_limit_null_end",
                 R"({"symbol":"BTCUSDT","interval":"60",)"
                 R"("limit":4294967295,"endMs":null,"refresh":null})",
                 "/v1/klines?symbol=BTCUSDT&interval=60&limit=4294967295"),
        page_row("every_piece_in_order",
                 R"({"connection":3,"refresh":true,"endMs":1700000000000,"symbol":"BTCUSDT",)"
                 R"("interval":"60","limit":10})",
                 "/v1/klines?symbol=BTCUSDT&interval=60&limit=10&end_ms=1700000000000&"
                 "refresh=true&connection=3"),
        page_row("interval_and_symbol_as_given", R"({"symbol":"btcusdt","interval":"d"})",
                 "/v1/klines?symbol=btcusdt&interval=d&limit=600"),
        page_row("unknown_interval_is_the_servers_to_judge", R"({"symbol":"X","interval":"7"})",
                 "/v1/klines?symbol=X&interval=7&limit=600"),
        ServerRow{"reply_with_an_unknown_interval_is_unreadable", "daemon_klines",
                  R"({"symbol":"BTCUSDT","interval":"60"})", "GET",
                  "/v1/klines?symbol=BTCUSDT&interval=60&limit=600", std::nullopt,
                  [](const DaemonState&) {
                    // The position comes from the reply below: {"symbol":"BTCUSDT", with its comma
                    // takes 20 characters, "interval": ends at 31, and the closing quote of "7" is
                    // the 34th. Changing anything before it in that reply moves the column. Detail
                    // and message carry the same text.
                    return Answer{false, R"({"code":"transport","params":{"detail":"не )"
                                         R"(удалось разобрать ответ демона: unknown variant )"
                                         R"(`7`, expected one of `1`, `3`, `5`, `15`, `30`, )"
                                         R"(`60`, `120`, `240`, `D` at line 1 column 34"},)"
                                         R"("message":"не удалось разобрать ответ демона: )"
                                         R"(unknown variant `7`, expected one of `1`, `3`, )"
                                         R"(`5`, `15`, `30`, `60`, `120`, `240`, `D` at line 1 )"
                                         R"(column 34"})"};
                  },
                  R"({"symbol":"BTCUSDT","interval":"7","klines":[]})"}),
    row_name<ServerRow>);

INSTANTIATE_TEST_SUITE_P(
    Watchlist, ChartRows,
    testing::Values(ServerRow{"read", "daemon_watchlist", "{}", "GET", "/v1/watchlist",
                              std::nullopt, watchlist_of(0)},
                    // The server judges the symbol as it comes; its refusal is the answer.
                    ServerRow{"add_keeps_the_symbol_as_given", "daemon_watchlist_add",
                              R"({"symbol":"solusdt"})", "POST", "/v1/watchlist",
                              R"({"symbol":"solusdt"})",
                              rejected_with(R"({"code":"symbol_not_listed","params":)"
                                            R"({"symbol":"solusdt"},"message":"биржа не )"
                                            R"(торгует solusdt"})")},
                    ServerRow{"add", "daemon_watchlist_add", R"({"symbol":"SOLUSDT"})", "POST",
                              "/v1/watchlist", R"({"symbol":"SOLUSDT"})", watchlist_of(0)},
                    ServerRow{"add_on_a_connection", "daemon_watchlist_add",
                              R"({"connection":1,"symbol":"HYPEUSDT"})", "POST",
                              "/v1/watchlist?connection=1", R"({"symbol":"HYPEUSDT"})",
                              watchlist_of(1)},
                    ServerRow{"remove", "daemon_watchlist_remove", R"({"symbol":"ETHUSDT"})",
                              "DELETE", "/v1/watchlist/ETHUSDT", std::nullopt, watchlist_of(0)}),
    row_name<ServerRow>);

// The counterpart of ChartRows for calls whose arguments are wrong.
class ChartArguments : public ArgumentRows {};

// The row's last field names the argument that has to be blamed.
TEST_P(ChartArguments, AreRefusedBeforeAnythingIsSent) {
  check_row();
}

// The limits sit just outside the accepted range: -1 is below 0, and 4294967296 is one more than
// the largest limit sent in the Klines table. Null is refused for the required interval although
// endMs and refresh accept it there. Text is not converted either: "yes" is no boolean and "1" is
// no connection number.
INSTANTIATE_TEST_SUITE_P(
    Refused, ChartArguments,
    testing::Values(
        ArgumentRow{"klines_without_symbol", "daemon_klines", R"({"interval":"60"})", "symbol"},
        ArgumentRow{"klines_null_interval", "daemon_klines", R"({"symbol":"A","interval":null})",
                    "interval"},
        ArgumentRow{"klines_negative_limit", "daemon_klines",
                    R"({"symbol":"A","interval":"60","limit":-1})", "limit"},
        ArgumentRow{"klines_limit_too_large", "daemon_klines",
                    R"({"symbol":"A","interval":"60","limit":4294967296})", "limit"},
        ArgumentRow{"klines_float_end", "daemon_klines",
                    R"({"symbol":"A","interval":"60","endMs":1.5})", "endMs"},
        ArgumentRow{"klines_refresh_as_text", "daemon_klines",
                    R"({"symbol":"A","interval":"60","refresh":"yes"})", "refresh"},
        ArgumentRow{"add_without_symbol", "daemon_watchlist_add", "{}", "symbol"},
        ArgumentRow{"remove_symbol_as_number", "daemon_watchlist_remove", R"({"symbol":5})",
                    "symbol"},
        ArgumentRow{"watch_without_interval", "live_watch_chart", R"({"symbol":"A"})", "interval"},
        ArgumentRow{"watch_connection_as_text", "live_watch_chart",
                    R"({"symbol":"A","interval":"60","connection":"1"})", "connection"}),
    row_name<ArgumentRow>);

}  // namespace
