// The exchange keys against a stand-in server with the demo's keys: Bybit on
// the primary connection 0, Hyperliquid on connection 1; positions are open
// on both. Keys are only forwarded: the last test looks for them everywhere
// the desktop could have put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server_rows.hpp"
#include "talvor/backend/logging.hpp"
#include "talvor/backend/settings.hpp"
#include "talvor/backend/test_support/captured.hpp"

namespace {

using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;
using talvor::standin::Fault;
namespace proto = talvor::proto;
namespace fs = std::filesystem;

// Keys shaped as the exchanges issue them.
constexpr const char* kApiKey = "XkS6wR9fT1yO7iB4nT";
// Long and irregular, so that finding it in a log or file cannot be chance. None of these texts
// holds a quote or backslash, which lets the helpers paste them into JSON unescaped.
constexpr const char* kApiSecret = "Qw3Ng1St6Qr1Zy9Jt8Pq2Ug9Hr6Kx4Pm9Eq3";
// A private key in hexadecimal: 0x and 64 digits, which is 32 bytes.
constexpr const char* kAgentKey =
    "0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318";
// An address, not a secret. The last test still keeps it out of errors, logs and files, but lets
// the server's answers show it.
constexpr const char* kAccount = "0x9f3b2d1c8e7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c";

Expected keys_of(std::int64_t connection) {
  return resolves_with([connection](const DaemonState& s) { return s.keys.at(connection); });
}

// The body the server must receive for a Bybit push. The two Hyperliquid fields are present but
// empty, as the desktop sends all six keys every time.
std::string push_body(const std::string& api_key, const std::string& api_secret,
                      const std::string& mode, const std::string& exchange) {
  return R"({"api_key":")" + api_key + R"(","api_secret":")" + api_secret +
         R"(","private_key":"","account_address":"","mode":")" + mode + R"(","exchange":")" +
         exchange + R"("})";
}

// Five rows below expect exactly this body, whichever way their arguments lead to Bybit.
const std::string bybit_push = push_body(kApiKey, kApiSecret, "demo", "bybit");

// The piece has to start with its own comma. An empty one leaves the exchange out, so absent, null
// and misspelt values can share the same keys.
std::string bybit_args(const std::string& exchange_piece) {
  return std::string(R"({"apiKey":")") + kApiKey + R"(","apiSecret":")" + kApiSecret +
         R"(","mode":"demo")" + exchange_piece + "}";
}

// This text is the desktop's own and takes the place of whatever the server sent, as the 404 cases
// below show.
const std::string feature_missing =
    R"({"code":"daemon_feature_missing","message":"сервер работает на более старой сборке — )"
    R"(обновите его"})";

// One suite for three groups of rows. The prefix of each instantiation (Push, Replace,
// StatusAndReset) keeps their test names apart.
class KeyRows : public ServerRows {};

TEST_P(KeyRows, SendTheirRequestAndAnswerWithTheServersReply) {
  check_row();
}

// Arguments arrive in camel case and leave in snake case, with "" for those absent or null. Only
// the exact text hyperliquid chooses that exchange; another case, a leading blank or okx all
// become bybit, while daemon_connection_add refuses such values. A push takes no connection: the
// row that passes 1 still expects the path without a query and the keys of 0.
INSTANTIATE_TEST_SUITE_P(
    Push, KeyRows,
    testing::Values(
        ServerRow{"mode_and_exchange_alone", "daemon_push_exchange_keys",
                  R"({"mode":"testnet","exchange":"hyperliquid"})", "POST", "/v1/secrets/exchange",
                  R"({"api_key":"","api_secret":"","private_key":"","account_address":"",)"
                  R"("mode":"testnet","exchange":"hyperliquid"})",
                  rejected_with(R"({"code":"keys_agent_key_required","message":"нужен )"
                                R"(приватный ключ агента"})")},
        ServerRow{"hyperliquid_keys", "daemon_push_exchange_keys",
                  std::string(R"({"privateKey":")") + kAgentKey + R"(","accountAddress":")" +
                      kAccount + R"(","apiKey":null,"mode":"mainnet","exchange":"hyperliquid"})",
                  "POST", "/v1/secrets/exchange",
                  std::string(R"({"api_key":"","api_secret":"","private_key":")") + kAgentKey +
                      R"(","account_address":")" + kAccount +
                      R"(","mode":"mainnet","exchange":"hyperliquid"})",
                  keys_of(0)},
        ServerRow{"bybit_when_exchange_is_absent", "daemon_push_exchange_keys", bybit_args(""),
                  "POST", "/v1/secrets/exchange", bybit_push, keys_of(0)},
        ServerRow{"bybit_when_exchange_is_null", "daemon_push_exchange_keys",
                  bybit_args(R"(,"exchange":null)"), "POST", "/v1/secrets/exchange", bybit_push,
                  keys_of(0)},
        ServerRow{"another_letter_case_is_bybit", "daemon_push_exchange_keys",
                  bybit_args(R"(,"exchange":"Hyperliquid")"), "POST", "/v1/secrets/exchange",
                  bybit_push, keys_of(0)},
        ServerRow{"blanks_around_is_bybit", "daemon_push_exchange_keys",
                  bybit_args(R"(,"exchange":" hyperliquid")"), "POST", "/v1/secrets/exchange",
                  bybit_push, keys_of(0)},
        ServerRow{"another_exchange_is_bybit_and_a_connection_is_ignored",
                  "daemon_push_exchange_keys", bybit_args(R"(,"exchange":"okx","connection":1)"),
                  "POST", "/v1/secrets/exchange", bybit_push, keys_of(0)}),
    row_name<ServerRow>);

// A given connection becomes the query ?connection=1, and without one the path stays bare and the
// server takes the primary. The desktop does not judge the texts: an empty secret or a connection
// of the wrong exchange is sent, and the refusal comes from the server. The body holds just the
// keys being replaced.
INSTANTIATE_TEST_SUITE_P(
    Replace, KeyRows,
    testing::Values(
        ServerRow{
            "bybit_key", "daemon_replace_bybit_key",
            std::string(R"({"apiKey":")") + kApiKey + R"(","apiSecret":")" + kApiSecret + R"("})",
            "POST", "/v1/secrets/exchange/key",
            std::string(R"({"api_key":")") + kApiKey + R"(","api_secret":")" + kApiSecret + R"("})",
            keys_of(0)},
        ServerRow{"bybit_key_with_an_empty_secret_is_sent", "daemon_replace_bybit_key",
                  R"({"apiKey":"k","apiSecret":""})", "POST", "/v1/secrets/exchange/key",
                  R"({"api_key":"k","api_secret":""})",
                  rejected_with(R"({"code":"keys_required","message":"нужны API-ключ и )"
                                R"(секрет"})")},
        ServerRow{"bybit_key_of_a_hyperliquid_connection", "daemon_replace_bybit_key",
                  R"({"connection":1,"apiKey":"k","apiSecret":"s"})", "POST",
                  "/v1/secrets/exchange/key?connection=1", R"({"api_key":"k","api_secret":"s"})",
                  rejected_with(R"({"code":"key_replace_not_bybit","message":"ключ меняется )"
                                R"(только у Bybit"})")},
        ServerRow{"agent_key", "daemon_replace_agent_key",
                  std::string(R"({"connection":1,"privateKey":")") + kAgentKey + R"("})", "POST",
                  "/v1/secrets/exchange/agent?connection=1",
                  std::string(R"({"private_key":")") + kAgentKey + R"("})", keys_of(1)},
        ServerRow{"agent_key_of_the_bybit_connection", "daemon_replace_agent_key",
                  R"({"privateKey":"0x01"})", "POST", "/v1/secrets/exchange/agent",
                  R"({"private_key":"0x01"})",
                  rejected_with(R"({"code":"agent_replace_not_hl","message":"агент меняется )"
                                R"(только у Hyperliquid"})")}),
    row_name<ServerRow>);

INSTANTIATE_TEST_SUITE_P(
    StatusAndReset, KeyRows,
    testing::Values(
        ServerRow{"status_of_the_primary_connection", "daemon_exchange_keys_status", "{}", "GET",
                  "/v1/secrets/exchange", std::nullopt, keys_of(0)},
        ServerRow{"status_of_a_connection", "daemon_exchange_keys_status", R"({"connection":1})",
                  "GET", "/v1/secrets/exchange?connection=1", std::nullopt, keys_of(1)},
        ServerRow{"status_of_an_unknown_connection_keeps_its_404_code",
                  "daemon_exchange_keys_status", R"({"connection":5})", "GET",
                  "/v1/secrets/exchange?connection=5", std::nullopt,
                  rejected_with(R"({"code":"connection_not_found","message":"подключение не )"
                                R"(найдено"})")},
        ServerRow{"reset_refused_while_positions_are_open", "reset_exchange_keys",
                  R"({"connection":1})", "POST", "/v1/reset/exchange?connection=1", std::nullopt,
                  rejected_with(R"({"code":"position_open","params":{"symbols":"HYPEUSDT"},)"
                                R"("message":"открыты позиции: HYPEUSDT"})")},
        ServerRow{"reset_answered_with_an_object", "reset_exchange_keys", "{}", "POST",
                  "/v1/reset/exchange", std::nullopt, resolves_null(), R"({"ok":true})"}),
    row_name<ServerRow>);

// For arguments the desktop refuses by itself, so no key leaves it in these calls.
class KeyArguments : public ArgumentRows {};

TEST_P(KeyArguments, AreRefusedBeforeAnythingIsSent) {
  check_row();
}

// The blame uses the interface's spelling, apiSecret and not api_secret. A push can do without any
// single key, but a replacement needs its own, and null does not count as one. Numbers are not
// read from text: connection "0" is refused. The row with a bad connection and no keys shows that
// the connection is checked first.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyArguments,
    testing::Values(ArgumentRow{"push_without_mode", "daemon_push_exchange_keys",
                                R"({"apiKey":"k","apiSecret":"s"})", "mode"},
                    ArgumentRow{"push_key_as_number", "daemon_push_exchange_keys",
                                R"({"apiKey":5,"mode":"demo"})", "apiKey"},
                    ArgumentRow{"push_exchange_as_number", "daemon_push_exchange_keys",
                                R"({"mode":"demo","exchange":1})", "exchange"},
                    ArgumentRow{"push_address_as_array", "daemon_push_exchange_keys",
                                R"({"mode":"demo","accountAddress":["0x1"]})", "accountAddress"},
                    ArgumentRow{"bybit_without_secret", "daemon_replace_bybit_key",
                                R"({"apiKey":"k"})", "apiSecret"},
                    ArgumentRow{"bybit_secret_null", "daemon_replace_bybit_key",
                                R"({"apiKey":"k","apiSecret":null})", "apiSecret"},
                    ArgumentRow{"bybit_connection_before_the_keys", "daemon_replace_bybit_key",
                                R"({"connection":"1"})", "connection"},
                    ArgumentRow{"agent_without_key", "daemon_replace_agent_key",
                                R"({"connection":1})", "privateKey"},
                    ArgumentRow{"status_connection_as_text", "daemon_exchange_keys_status",
                                R"({"connection":"0"})", "connection"},
                    ArgumentRow{"reset_connection_fraction", "reset_exchange_keys",
                                R"({"connection":0.5})", "connection"}),
    row_name<ArgumentRow>);

// Any 404 to a key replacement means the server's build cannot replace keys,
// whatever its body; the other key commands keep the common rule.
TEST_F(ServerCommandTest, A404IsAnOlderServerForTheReplacementsAlone) {
  // The body is what the scripted 404 carries, and the answer is what the interface must get for
  // it.
  struct Case {
    const char* command;
    const char* args;
    const char* method;
    const char* path;
    std::string body;
    std::string answer;
  };
  const std::string not_found = R"({"code":"connection_not_found","message":"нет такого"})";
  // The replacements answer with the missing feature even for connection_not_found, plain text or
  // an empty body. Under the common rule the body decides: connection_not_found passes unchanged,
  // while the general code refused is taken as an older server.
  const Case cases[] = {
      {"daemon_replace_bybit_key", R"({"apiKey":"k","apiSecret":"s"})", "POST",
       "/v1/secrets/exchange/key", not_found, feature_missing},
      {"daemon_replace_bybit_key", R"({"apiKey":"k","apiSecret":"s"})", "POST",
       "/v1/secrets/exchange/key", "Not Found", feature_missing},
      {"daemon_replace_agent_key", R"({"privateKey":"p"})", "POST", "/v1/secrets/exchange/agent",
       not_found, feature_missing},
      {"daemon_replace_agent_key", R"({"privateKey":"p"})", "POST", "/v1/secrets/exchange/agent",
       "", feature_missing},
      {"daemon_exchange_keys_status", "{}", "GET", "/v1/secrets/exchange", not_found, not_found},
      {"reset_exchange_keys", "{}", "POST", "/v1/reset/exchange", not_found, not_found},
      {"daemon_push_exchange_keys", R"({"mode":"demo"})", "POST", "/v1/secrets/exchange",
       R"({"code":"refused","params":{"detail":"no route"},"message":"no route"})",
       feature_missing},
      {"daemon_push_exchange_keys", R"({"mode":"demo"})", "POST", "/v1/secrets/exchange", not_found,
       not_found},
  };
  for (const Case& c : cases) {
    // Several cases script the same method and path, so the earlier fault is cleared to be sure
    // each case meets its own.
    standin_.clear_faults();
    standin_.script(c.method, c.path, Fault{.status = 404, .body = c.body});
    // The body is printed too, because the command alone does not tell the cases apart.
    EXPECT_EQ(call(c.command, c.args), (Answer{false, c.answer})) << c.command << " " << c.body;
  }
}

TEST_F(ServerCommandTest, ResetForgetsTheKeysOnceNoPositionIsOpen) {
  change_state([](DaemonState& s) {
    // Closes positions on connection 1 only; coins elsewhere keep their value. The reset below
    // therefore also shows that positions open on connection 0 do not block it.
    for (auto& coin : s.coins) coin.in_position = coin.connection != 1 && coin.in_position;
  });
  EXPECT_EQ(call("reset_exchange_keys", R"({"connection":1})"), (Answer{true, "null"}));
  // The reset itself answers just null, so a second call has to show that the server no longer has
  // the keys.
  const Answer status = call("daemon_exchange_keys_status", R"({"connection":1})");
  EXPECT_TRUE(status.json.starts_with(R"({"configured":false,)")) << status.json;
}

TEST_F(ServerCommandTest, ResetAnsweredWithAnEmptySuccessIsTransport184) {
  // An empty body is not JSON, so the answer cannot be read even though the status is 200. The
  // object {"ok":true} in the rows above passes, so a reset needs some readable reply.
  standin_.script("POST", "/v1/reset/exchange", Fault{.status = 200, .body = ""});
  const Answer answer = call("reset_exchange_keys");
  EXPECT_FALSE(answer.resolved);
  // Only the start is compared, which leaves the rest of the detail free to change.
  EXPECT_TRUE(answer.json.starts_with(R"({"code":"transport","params":{"detail":")"
                                      R"(не удалось разобрать ответ демона)"))
      << answer.json;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// text, not an error.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every key command, with keys shaped as the exchanges issue them, on every
// road: accepted, refused by the server, refused for another argument, an
// older server, no connection, a refused token. The keys reach the server
// and nothing else: no log line at any level, no error text, no answer, no
// file of the data folder, no keychain slot.
class KeysStayUnseen : public ServerCommandTest {
 protected:
  void SetUp() override {
    // A temporary file takes the place of stderr, so the console log can be read back at the end.
    log_out_ = std::tmpfile();
    talvor::backend::LogEnv env;
    // The most detailed level, because a key written only at trace would otherwise go unnoticed.
    env.filter = "trace";
    // The log files lie inside the data folder, so the walk over that folder at the end of the
    // test reads them too.
    talvor::backend::setup_logging(data_dir_.path() / "logs", env, log_out_);
  }
  void TearDown() override {
    // Logging has to move back to stderr before the file is closed, or a later line would be
    // written to a closed stream.
    talvor::backend::setup_logging(std::nullopt, talvor::backend::LogEnv{}, stderr);
    std::fclose(log_out_);
  }
  // Opened in SetUp and closed in TearDown; the logger only borrows it in between.
  std::FILE* log_out_ = nullptr;
};

TEST_F(KeysStayUnseen, OnEveryRoad) {
  // These pieces have no braces, so that each call can add its own further arguments around the
  // same keys.
  const std::string bybit =
      std::string(R"("apiKey":")") + kApiKey + R"(","apiSecret":")" + kApiSecret + R"(")";
  const std::string agent = std::string(R"("privateKey":")") + kAgentKey + R"(")";
  const std::string hyperliquid = agent + R"(,"accountAddress":")" + kAccount + R"(")";
  // Ends in a comma inside the still open keys object. Each call that uses it adds the mode and
  // closes both objects.
  const std::string add_keys = std::string(R"("keys":{"api_key":")") + kApiKey +
                               R"(","api_secret":")" + kApiSecret + R"(","private_key":")" +
                               kAgentKey + R"(","account_address":")" + kAccount + R"(",)";
  struct Call {
    const char* command;
    std::string args;
  };
  // The wrongly typed calls matter most: an argument error may quote the value it refuses, as
  // grid_preview does with string "100". Hence a key is put inside an object or an array where
  // text is expected, or beside a bad argument. The others reach the server and are accepted or
  // refused there.
  const std::vector<Call> calls = {
      {"daemon_push_exchange_keys", "{" + bybit + R"(,"mode":"demo"})"},
      {"daemon_push_exchange_keys", "{" + bybit + R"(,"mode":"mainnet","exchange":"hyperliquid"})"},
      {"daemon_push_exchange_keys",
       "{" + hyperliquid + R"(,"mode":"testnet","exchange":"hyperliquid"})"},
      {"daemon_push_exchange_keys", "{" + hyperliquid + R"(,"mode":["testnet"]})"},
      {"daemon_push_exchange_keys", "{" + bybit + "}"},
      {"daemon_replace_bybit_key", "{" + bybit + "}"},
      {"daemon_replace_bybit_key", "{" + bybit + R"(,"connection":1})"},
      {"daemon_replace_bybit_key", "{" + bybit + R"(,"connection":7})"},
      {"daemon_replace_bybit_key", std::string(R"({"apiKey":")") + kApiKey + R"(","apiSecret":7})"},
      {"daemon_push_exchange_keys",
       std::string(R"({"mode":"demo","apiKey":{"key":")") + kApiKey + R"("}})"},
      {"daemon_push_exchange_keys",
       std::string(R"({"mode":"demo","accountAddress":[")") + kAccount + R"("]})"},
      {"daemon_replace_agent_key", "{" + agent + R"(,"connection":1})"},
      {"daemon_replace_agent_key", "{" + agent + "}"},
      {"daemon_connection_add", "{" + add_keys + R"("mode":"demo"}})"},
      {"daemon_connection_add", "{" + add_keys + R"("mode":"demo","exchange":"kraken"}})"},
      {"daemon_connection_add", "{" + add_keys + R"("mode":"demo"},"label":5})"},
      {"daemon_connection_add", "{" + add_keys + R"("mode":"testnet","exchange":"hyperliquid"}})"},
  };
  // Kept apart because they are held to different rules: errors may not show the account, answers
  // may.
  std::vector<std::string> errors;
  std::vector<std::string> answers;
  // The same calls are repeated under each condition, so each of them gets a turn on every failing
  // road.
  const auto run_all = [&] {
    for (const Call& c : calls) {
      const Answer answer = call(c.command, c.args);
      (answer.resolved ? answers : errors).push_back(answer.json);
    }
  };
  run_all();
  // The keys did reach the server: the test looks where they could have gone.
  bool sent = false;
  // Without this the searches below could pass simply because no key was ever sent.
  for (const auto& request : standin_.requests()) {
    sent = sent || request.body.find(kApiSecret) != std::string::npos;
  }
  EXPECT_TRUE(sent);
  // An older server, then a token the server refuses, then no connection at all.
  const auto answer_all_with = [&](unsigned status, const char* body) {
    // The four paths to which the calls above post. A new key command in the list needs its path
    // here as well, or it would still meet the working server.
    for (const char* path : {"/v1/secrets/exchange", "/v1/secrets/exchange/key",
                             "/v1/secrets/exchange/agent", "/v1/connections"}) {
      standin_.script("POST", path, Fault{.status = status, .body = body});
    }
  };
  answer_all_with(404, "Not Found");
  run_all();
  answer_all_with(401, R"({"code":"unauthorized","message":"неверный токен доступа"})");
  run_all();
  // Port 1 stands for a server that cannot be reached. The check is fatal, since with the old port
  // the last run would only repeat the one before. The settings need a server entry already, as it
  // is dereferenced here.
  ASSERT_TRUE(store_->update([](talvor::backend::Settings& s) { s.vps->daemon_port = 1; }));
  run_all();
  // There are 17 calls and four runs, so 68 results. The three failing runs should give 51 errors
  // and the first adds its own refusals, for example the push without a mode, so more than 51 must
  // be there.
  EXPECT_GT(errors.size(), 3 * calls.size());

  std::vector<std::string> seen_in = errors;
  // Read after the last run, so the log holds the lines of all four.
  seen_in.push_back(talvor::backend::test_support::captured(log_out_));
  for (const auto& entry : fs::recursive_directory_iterator(data_dir_.path())) {
    // Directories are passed over; the walk still goes into them and reads what they contain.
    if (entry.is_regular_file()) seen_in.push_back(slurp(entry.path()));
  }
  for (auto slot :
       {talvor::backend::Slot::CabinetRefreshToken, talvor::backend::Slot::DaemonPairingToken,
        talvor::backend::Slot::VpsMaintenanceSshKey}) {
    // An empty slot gives an empty text, in which no key can be found.
    seen_in.push_back(keychain_->peek(slot).value_or(""));
  }
  for (const char* secret : {kApiKey, kApiSecret, kAgentKey, kAccount}) {
    // The text is printed on failure, as it alone tells which error, log, file or slot held the
    // key.
    for (const auto& text : seen_in) EXPECT_EQ(text.find(secret), std::string::npos) << text;
  }
  // The server's own answers show a key only masked (a connection's account
  // is the server's to show).
  for (const char* secret : {kApiKey, kApiSecret, kAgentKey}) {
    // A search for the whole key lets a masked form pass, in which only part of it is left.
    for (const auto& text : answers) EXPECT_EQ(text.find(secret), std::string::npos) << text;
  }
}

}  // namespace
