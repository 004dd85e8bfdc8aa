// The road every server command takes, shown on the coin commands against a
// stand-in server over real TLS: arguments refused before anything is sent,
// the endpoint's refusals, and every kind of failure the interface tells apart.
#include <gtest/gtest.h>

#include "server_fixture.hpp"
#include "talvor/json/codec.hpp"

namespace {

using talvor::backend::test_support::Answer;
using talvor::backend::test_support::ServerCommandTest;
using talvor::standin::Fault;

class ServerFrame : public ServerCommandTest {};

// A call that never reaches the server: how it is rejected, and that nothing was sent.
struct Unsent {
  // Ends the test's name, so it must be unique in the table and hold just letters, digits and
  // underscores.
  const char* name;
  const char* command;
  std::string args;
  std::string rejection;  // the JSON the interface receives
  // GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
  // bytes.
  friend void PrintTo(const Unsent& c, std::ostream* os) { *os << c.name; }
};

class ArgumentsFirst : public ServerFrame, public testing::WithParamInterface<Unsent> {};

TEST_P(ArgumentsFirst, RejectBeforeAnythingIsSent) {
  const Unsent& c = GetParam();
  EXPECT_EQ(call(c.command, c.args), (Answer{false, c.rejection}));
  // The rejection alone would not show when it happened; the empty list shows that no request went
  // out.
  EXPECT_TRUE(standin_.requests().empty());
}

// 1.5 is an invalid type for an i64, while 9223372036854775808, one above the largest i64, is an
// invalid value. With connection "x" and no symbol the message names connection, which fixes the
// reading order. Rows with a symbol alone get past connection, so it may be left out. The symbol
// becomes a segment of the request path, where ".." or an empty string would change the path
// addressed.
INSTANTIATE_TEST_SUITE_P(
    Coins, ArgumentsFirst,
    testing::Values(
        Unsent{"connection_as_text", "daemon_coin_pause",
               R"({"connection":"7","symbol":"BTCUSDT"})",
               R"("invalid args `connection` for command `daemon_coin_pause`: invalid type: )"
               R"(string \"7\", expected i64")"},
        Unsent{"connection_fraction", "daemon_coin_pause",
               R"({"connection":1.5,"symbol":"BTCUSDT"})",
               R"("invalid args `connection` for command `daemon_coin_pause`: invalid type: )"
               R"(floating point `1.5`, expected i64")"},
        Unsent{"connection_beyond_i64", "daemon_coin_pause",
               R"({"connection":9223372036854775808,"symbol":"BTCUSDT"})",
               R"("invalid args `connection` for command `daemon_coin_pause`: invalid value: )"
               R"(integer `9223372036854775808`, expected i64")"},
        Unsent{"connection_boolean", "daemon_coin_pause",
               R"({"connection":true,"symbol":"BTCUSDT"})",
               R"("invalid args `connection` for command `daemon_coin_pause`: invalid type: )"
               R"(boolean `true`, expected i64")"},
        Unsent{"connection_read_before_a_missing_symbol", "daemon_coin_pause",
               R"({"connection":"x"})",
               R"("invalid args `connection` for command `daemon_coin_pause`: invalid type: )"
               R"(string \"x\", expected i64")"},
        Unsent{"symbol_missing", "daemon_coin_pause", R"({"connection":1})",
               R"("invalid args `symbol` for command `daemon_coin_pause`: command )"
               R"(daemon_coin_pause missing required key symbol")"},
        Unsent{"symbol_number", "daemon_coin_resume", R"({"symbol":5})",
               R"("invalid args `symbol` for command `daemon_coin_resume`: invalid type: )"
               R"(integer `5`, expected a string")"},
        Unsent{"symbol_naming_the_parent_path", "daemon_coin_pause", R"({"symbol":".."})",
               R"("invalid args `symbol` for command `daemon_coin_pause`: )"
               R"(недопустимое значение в пути запроса: «..»")"},
        Unsent{"symbol_empty", "daemon_coin_retry", R"({"symbol":""})",
               R"("invalid args `symbol` for command `daemon_coin_retry`: )"
               R"(недопустимое значение в пути запроса: «»")"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ServerFrame, WithoutAPairedServerRefuses200) {
  // Default settings carry no server record, while the token stays in the keychain, so the missing
  // record alone causes the refusal.
  ASSERT_TRUE(store_->save({}));
  EXPECT_EQ(call("daemon_coins"),
            (Answer{false, R"({"code":"vps_not_connected","message":"сервер ещё не подключён — )"
                           R"(запустите мастер установки"})"}));
  EXPECT_TRUE(standin_.requests().empty());
}

TEST_F(ServerFrame, WithoutAnAccessTokenRefuses201) {
  ASSERT_TRUE(store_->clear_secret(talvor::backend::Slot::DaemonPairingToken));
  EXPECT_EQ(call("daemon_coin_pause", R"({"symbol":"BTCUSDT"})"),
            (Answer{false, R"({"code":"daemon_token_missing","message":"нет токена доступа к )"
                           R"(серверу — переподключите VPS"})"}));
  EXPECT_TRUE(standin_.requests().empty());
}

// Two things are wrong at once, no paired server and a kind that is not accepted; the argument's
// message wins.
TEST_F(ServerFrame, ArgumentsAreReadBeforeTheEndpoint) {
  ASSERT_TRUE(store_->save({}));
  const Answer answer = call("daemon_coin_stop", R"({"symbol":"BTCUSDT","kind":"CLOSE_AND_STOP"})");
  EXPECT_FALSE(answer.resolved);
  // An argument rejection is a bare JSON string, hence the opening quote, while the endpoint's
  // refusals are objects with a code.
  EXPECT_TRUE(answer.json.starts_with(R"("invalid args `kind` for command `daemon_coin_stop`)"))
      << answer.json;
}

TEST_F(ServerFrame, AnotherServerKeyIsRefused182AndNothingIsSent) {
  // Sixty-four characters is the length of a SHA-256 in hex, so the pin has the right form and
  // fails by not matching.
  ASSERT_TRUE(store_->update(
      [](talvor::backend::Settings& s) { s.vps->spki_sha256 = std::string(64, 'a'); }));
  EXPECT_EQ(
      call("daemon_coins"),
      (Answer{false, R"({"code":"pin_mismatch","message":"сертификат сервера не совпадает )"
                     R"(с сохранённым при установке. Соединение прервано: возможно, это )"
                     R"(другой сервер. Переустановите демон мастером, если вы меняли VPS."})"}));
  // The key is compared before the request is written, so the access token does not reach a server
  // with another key.
  EXPECT_TRUE(standin_.requests().empty());
}

TEST_F(ServerFrame, AClosedPortIsRefused167) {
  // Relies on nothing listening on loopback port 1, so that the connection itself is refused.
  ASSERT_TRUE(store_->update([](talvor::backend::Settings& s) { s.vps->daemon_port = 1; }));
  EXPECT_EQ(call("daemon_coins"),
            (Answer{false, R"({"code":"transport_refused","message":"сервер не принимает )"
                           R"(соединения"})"}));
}

// The server's answer to a coin pause, scripted, and what the interface gets.
struct Outcome {
  const char* name;
  unsigned status;
  std::string body;
  std::string answer;
  friend void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }
};

class ServerAnswers : public ServerFrame, public testing::WithParamInterface<Outcome> {};

TEST_P(ServerAnswers, ReachTheInterfaceAsTheServerMeantThem) {
  const Outcome& c = GetParam();
  // The script is bound to this method and path, so the command must build the path from the
  // symbol to get the row's reply.
  standin_.script("POST", "/v1/coins/BTCUSDT/pause", Fault{.status = c.status, .body = c.body});
  EXPECT_EQ(call("daemon_coin_pause", R"({"symbol":"BTCUSDT"})"), (Answer{false, c.answer}));
  // Exactly one request: a refusal is not tried again.
  EXPECT_EQ(standin_.requests().size(), 1u);
}

// Status and body decide together. A 401 becomes unauthorized even with coin_not_found in its
// body. A 404 means an older server when the body is empty or its code is refused, but
// coin_not_found passes through. In the 409 row the params are sorted at both levels: z, a{y, b}
// comes out as a{b, y}, z. Plain text is wrapped as refused and stands in both detail and message.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ServerAnswers,
    testing::Values(
        Outcome{"unauthorized_whatever_the_body", 401,
                R"({"code":"coin_not_found","message":"нет"})",
                R"({"code":"unauthorized","message":"сервер отклонил токен доступа — требуется )"
                R"(повторное подключение"})"},
        Outcome{"refused_404_is_an_older_server", 404,
                R"({"code":"refused","params":{"detail":"x"},"message":"no route"})",
                R"({"code":"daemon_feature_missing","message":"сервер работает на более старой )"
                R"(сборке — обновите его"})"},
        Outcome{"empty_404_is_an_older_server", 404, "",
                R"({"code":"daemon_feature_missing","message":"сервер работает на более старой )"
                R"(сборке — обновите его"})"},
        Outcome{"other_404_passes_unchanged", 404,
                R"({"code":"coin_not_found","message":"монета не запущена"})",
                R"({"code":"coin_not_found","message":"монета не запущена"})"},
        Outcome{"unknown_code_passes_unchanged_params_sorted", 409,
                R"({"code":"grid_overheated","params":{"z":1,"a":{"y":2,"b":[3]}},)"
                R"("message":"сетка перегрета"})",
                R"({"code":"grid_overheated","params":{"a":{"b":[3],"y":2},"z":1},)"
                R"("message":"сетка перегрета"})"},
        Outcome{"plain_text_refusal", 500, "upstream exploded",
                R"({"code":"refused","params":{"detail":"upstream exploded"},)"
                R"("message":"upstream exploded"})"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ServerFrame, AnUnreadableSuccessIsTransport184) {
  // Empty, not JSON, and JSON with a string where not_resumed should be a list: a status of 200
  // does not make these a success.
  for (const char* body : {"", "not json", R"({"coins":[],"not_resumed":"x"})"}) {
    standin_.script("GET", "/v1/coins", Fault{.status = 200, .body = body});
    const Answer answer = call("daemon_coins");
    EXPECT_FALSE(answer.resolved) << body;
    EXPECT_TRUE(answer.json.starts_with(R"({"code":"transport","params":{"detail":")"
                                        R"(не удалось разобрать ответ демона)"))
        << answer.json;
  }
}

TEST_F(ServerFrame, TheServerRefusalItselfPassesThrough) {
  EXPECT_EQ(call("daemon_coin_pause", R"({"symbol":"NOPEUSDT"})"),
            (Answer{false, R"({"code":"coin_not_found","message":"монета не запущена"})"}));
}

TEST_F(ServerFrame, TheReplyReachesTheInterfaceThroughItsRecord) {
  // Keys the record does not declare are dropped, declared keys come in the
  // record's order, and a last entry the server did not send is null.
  standin_.script("GET", "/v1/coins",
                  Fault{.status = 200, .body = R"({"extra":1,"not_resumed":[],"coins":[]})"});
  EXPECT_EQ(call("daemon_coins"),
            (Answer{true, R"({"coins":[],"not_resumed":[],"last_entry_ms":null})"}));
}

}  // namespace
