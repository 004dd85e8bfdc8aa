// A second device joins by a pairing code, and the access token is rotated,
// against the stand-in over TLS. The token never appears in an error text.
#include <gtest/gtest.h>

#include <regex>

#include "live_fixture.hpp"
#include "server_rows.hpp"
#include "talvor/backend/pairing.hpp"

namespace {

using namespace talvor::backend;
using namespace talvor::backend::test_support;
using talvor::standin::Fault;

// Another device: a data folder and keychain of its own, the same runtime.
struct SecondDevice {
  explicit SecondDevice(Host& host, Runtime& runtime)
      : store(*Store::create(dir.path(), keychain)), handler(host, runtime.executor()) {
    handler.manage(AppState{store});
  }
  Answer call(std::string name, std::string_view args_json = "{}") {
    std::promise<Reply> answer;
    auto future = answer.get_future();
    invoke(handler, std::move(name), talvor::json::to_tree(*talvor::json::parse_text(args_json)),
           [&answer](Reply reply) { answer.set_value(std::move(reply)); });
    Reply reply = future.get();
    return reply ? Answer{true, *reply} : Answer{false, reply.error().to_json()};
  }
  TempDir dir;
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  std::shared_ptr<Store> store;
  InvokeHandler handler;
};

std::string code_args(const std::string& code) {
  return R"({"code":)" + talvor::json::to_text(code) + "}";
}

const std::string kUnauthorized =
    R"({"code":"unauthorized","message":"сервер отклонил токен доступа — требуется )"
    R"(повторное подключение"})";

using PairingCommands = LiveTest;

TEST_F(PairingCommands, ACodeMadeHereJoinsASecondDataDirectoryToTheSameServer) {
  const Answer shown = call("pairing_code");
  ASSERT_TRUE(shown.resolved) << shown.json;
  auto view = talvor::json::parse_text(shown.json);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->as_object().size(), 2u);
  EXPECT_TRUE(view->as_object()[0].value.as_string().starts_with("<svg"));
  const std::string code = view->as_object()[1].value.as_string();
  ASSERT_TRUE(code.starts_with("talvor1:"));

  SecondDevice other(host_, runtime_);
  ASSERT_TRUE(other.store->update([](Settings& s) { s.cabinet_locale = "en"; }));
  // Surrounding white space is no part of the code.
  EXPECT_EQ(other.call("pairing_apply", code_args("\n  " + code + " \n")), (Answer{true, "null"}));
  const Settings joined = other.store->load();
  EXPECT_EQ(joined.vps, (VpsRecord{"127.0.0.1", 22, standin_.port(), "", standin_.pin(), ""}));
  EXPECT_EQ(joined.cabinet_locale, "en");
  EXPECT_EQ(*other.keychain->peek(Slot::DaemonPairingToken), kToken);

  standin_.clear_requests();
  EXPECT_TRUE(other.call("daemon_coins").resolved);
  EXPECT_EQ(standin_.requests().at(0).headers.at("authorization"), std::string("Bearer ") + kToken);
  // The joined device shows the same code.
  EXPECT_EQ(other.call("pairing_code").json, shown.json);
}

TEST_F(PairingCommands, CodesNeedAServerAndItsToken) {
  SecondDevice other(host_, runtime_);
  EXPECT_EQ(other.call("pairing_code"),
            (Answer{false, R"({"code":"vps_not_connected","message":"сервер ещё не подключён )"
                           R"(— запустите мастер установки"})"}));
  ASSERT_TRUE(other.store->update([&](Settings& s) {
    s.vps = VpsRecord{"127.0.0.1", 22, standin_.port(), "", standin_.pin(), ""};
  }));
  const Answer no_token = other.call("pairing_code");
  EXPECT_FALSE(no_token.resolved);
  EXPECT_TRUE(no_token.json.starts_with(R"({"code":"daemon_token_missing")")) << no_token.json;
}

TEST_F(PairingCommands, AnInvalidCodeStoresNothing) {
  const Pairing zero_port{"127.0.0.1", 0, standin_.pin(), talvor::json::Secret("tok-other")};
  const std::string code = Pairing::encode(zero_port).reveal();
  const Settings before = store_->load();
  EXPECT_EQ(call("pairing_apply", code_args(code)),
            (Answer{false, R"({"code":"pairing_code_invalid","params":{"detail":"в коде )"
                           R"(подключения неверный порт"},"message":"в коде подключения )"
                           R"(неверный порт"})"}));
  EXPECT_EQ(store_->load(), before);
  EXPECT_EQ(*keychain_->peek(Slot::DaemonPairingToken), kToken);
}

TEST_F(PairingCommands, ApplyingMovesARunningStreamAndStartsNone) {
  const std::string code =
      talvor::json::parse_text(call("pairing_code").json)->as_object()[1].value.as_string();
  EXPECT_EQ(call("pairing_apply", code_args(code)), (Answer{true, "null"}));
  EXPECT_FALSE(live_->is_active());

  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  EXPECT_EQ(call("pairing_apply", code_args(code)), (Answer{true, "null"}));
  EXPECT_TRUE(live_->is_active());
  ASSERT_TRUE(host_.wait_for([](const auto& events) {
    std::size_t connected = 0;
    for (const auto& [name, payload] : events) connected += payload == kConnected ? 1 : 0;
    return connected >= 2;
  }));
}

bool is_token(const std::string& text) {
  return std::regex_match(text, std::regex("[0-9a-f]{64}"));
}

TEST_F(PairingCommands, AfterARotationTheOldTokenIsRefusedAndTheNewOneWorks) {
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  EXPECT_EQ(call("daemon_replace_access_token"), (Answer{true, "null"}));
  const std::string rotated = *keychain_->peek(Slot::DaemonPairingToken);
  EXPECT_TRUE(is_token(rotated)) << rotated.size();
  EXPECT_EQ(standin_.token(), rotated);
  EXPECT_TRUE(call("daemon_coins").resolved);

  // The running stream moved over to the new token.
  ASSERT_TRUE(host_.wait_for([](const auto& events) {
    std::size_t connected = 0;
    for (const auto& [name, payload] : events) connected += payload == kConnected ? 1 : 0;
    return connected >= 2;
  }));

  keychain_->put(Slot::DaemonPairingToken, kToken);
  store_->forget_cached();
  EXPECT_EQ(call("daemon_coins"), (Answer{false, kUnauthorized}));
}

struct RotationCase {
  const char* name;
  Fault fault;
  bool server_switched;
  std::string answer;  // empty: resolves null
  friend void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }
};

class Rotation : public LiveTest, public testing::WithParamInterface<RotationCase> {};

TEST_P(Rotation, StoresTheNewTokenExactlyWhenTheServerTookIt) {
  const RotationCase& c = GetParam();
  standin_.script("POST", "/v1/pairing/token", c.fault);
  const Answer answer = call("daemon_replace_access_token");
  const std::string stored = *keychain_->peek(Slot::DaemonPairingToken);
  const std::string server = standin_.token();
  if (c.answer.empty()) {
    EXPECT_EQ(answer, (Answer{true, "null"}));
  } else {
    EXPECT_EQ(answer, (Answer{false, c.answer}));
  }
  EXPECT_EQ(server != kToken, c.server_switched);
  EXPECT_EQ(stored, server);
  // Neither token ever reaches the answer.
  EXPECT_EQ(answer.json.find(kToken), std::string::npos);
  if (server != kToken) {
    EXPECT_EQ(answer.json.find(server), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Rotation,
    testing::Values(
        RotationCase{"answer_lost_after_the_switch", Fault{.raw = "", .after_effect = true}, true,
                     ""},
        RotationCase{"unreadable_answer_after_the_switch",
                     Fault{.status = 200, .body = "<html>", .after_effect = true}, true, ""},
        RotationCase{"older_build",
                     Fault{.status = 404, .body = "Not Found", .content_type = "text/plain"}, false,
                     R"({"code":"daemon_feature_missing","message":"сервер работает на более )"
                     R"(старой сборке — обновите его"})"},
        RotationCase{"token_refused", Fault{.status = 401, .body = R"({"error":"unauthorized"})"},
                     false, kUnauthorized},
        RotationCase{"answer_lost_before_the_switch", Fault{.raw = ""}, false,
                     R"({"code":"transport","params":{"detail":"нет связи с демоном )"
                     R"((127.0.0.1): error sending request: error reading reply: stream )"
                     R"(truncated"},"message":"нет связи с демоном (127.0.0.1): error sending )"
                     R"(request: error reading reply: stream truncated"})"}),
    row_name<RotationCase>);

}  // namespace
