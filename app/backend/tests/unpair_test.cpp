// forget_vps and pairing_forget_here against a stand-in server in the demo's
// state (BTCUSDT and ETHUSDT in position on the primary connection): what
// they refuse while something is at stake, and what a device forgets.
#include <gtest/gtest.h>

#include "server_fixture.hpp"
#include "talvor/installer/maintenance_key.hpp"

namespace {

using namespace talvor::backend;
using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;

namespace installer = talvor::installer;

// The using-declarations make the inherited members public, because the case table's lambdas stand
// outside the class and reach them through an `Unpair&`.
class Unpair : public ServerCommandTest {
 public:
  using ServerCommandTest::keychain_;
  using ServerCommandTest::store_;

  // `live_` is initialised before this body runs, and the handler gets the same pointer, so a test
  // sees directly whether a command started or dropped the stream.
  Unpair() {
    handler_.manage(AppState{store_, nullptr, live_});
    // With this key the device counts as the one that installed the server; the test of a joined
    // device takes it away again.
    keychain_->put(Slot::VpsMaintenanceSshKey, maintenance_key());
    // Loading before saving keeps the server record already stored. The language set here is
    // looked for after forgetting, to show that the settings outlive the server's part of them.
    auto settings = store_->load();
    settings.cabinet_locale = "en";
    (void)store_->save(settings);
  }

  // The live stream this device's commands start and drop.
  std::shared_ptr<LiveState> live_ = std::make_shared<LiveState>();

  // The key is generated on the first call and shared by the tests of this process, so the
  // fixture's constructor does not generate one each time.
  static std::string maintenance_key() {
    static const std::string key = installer::generate_maintenance_key()->private_key.reveal();
    return key;
  }

  // Clears both grounds on which `forget_vps` refuses: a coin in position and a coin that did not
  // resume. A test that wants to get past those checks calls this first.
  void nothing_at_stake() {
    change_state([](DaemonState& s) {
      for (auto& coin : s.coins) coin.in_position = false;
      s.not_resumed.clear();
    });
  }

  // The record points at a port where nothing listens.
  void server_down() {
    auto settings = store_->load();
    settings.vps->daemon_port = 1;
    (void)store_->save(settings);
  }

  // What this device holds: the record, the token, the maintenance key.
  struct Held {
    bool record;
    bool token;
    bool key;
    friend bool operator==(const Held&, const Held&) = default;
    // GoogleTest finds this by argument lookup and prints the three flags by name when a
    // comparison fails, instead of raw bytes.
    friend void PrintTo(const Held& h, std::ostream* os) {
      *os << "record " << h.record << " token " << h.token << " key " << h.key;
    }
  };
  // Reads the store and the keychain anew on each call, so the result reflects what the last
  // command left behind.
  Held held() const {
    return {store_->load().vps.has_value(), keychain_->peek(Slot::DaemonPairingToken).has_value(),
            keychain_->peek(Slot::VpsMaintenanceSshKey).has_value()};
  }
};

const Unpair::Held everything{true, true, true};
const Unpair::Held nothing{false, false, false};

Answer refused(std::string json) {
  return {false, std::move(json)};
}

TEST_F(Unpair, OpenPositionsBlockBothKinds) {
  for (const char* args : {R"({"removeDaemon":true})", R"({"removeDaemon":false})"}) {
    EXPECT_EQ(call("forget_vps", args),
              refused(R"({"code":"position_open_unpair","params":{"symbols":"BTCUSDT, ETHUSDT"},)"
                      R"("message":"открыта позиция: BTCUSDT, ETHUSDT. Закройте её, прежде чем )"
                      R"(отвязывать сервер"})"));
  }
  EXPECT_EQ(held(), everything);
}

TEST_F(Unpair, ACoinThatDidNotResumeIsNamedAlone) {
  // BTCUSDT and ETHUSDT are still in position here, so the answer also shows the order of the
  // checks: a coin that did not resume is reported ahead of open positions.
  change_state([](DaemonState& s) {
    s.not_resumed.push_back(talvor::proto::NotResumedCoin{.connection = 0, .symbol = "DOGEUSDT"});
  });
  EXPECT_EQ(call("forget_vps", R"({"removeDaemon":false})"),
            refused(R"({"code":"coins_not_resumed","params":{"symbols":"DOGEUSDT"},"message":)"
                    R"("монеты DOGEUSDT не поднялись после перезапуска, и позиции у них могут )"
                    R"(быть. Поднимите или уберите их, прежде чем отвязывать сервер"})"));
  EXPECT_EQ(held(), everything);
}

TEST_F(Unpair, ForgetsEverythingHereAndKeepsTheLanguage) {
  nothing_at_stake();
  EXPECT_EQ(call("live_connect"), (Answer{true, "null"}));
  // Asserted rather than expected, since the later check that the stream stopped would prove
  // nothing had it never started.
  ASSERT_TRUE(live_->is_active());
  EXPECT_EQ(call("forget_vps", R"({"removeDaemon":false})"), (Answer{true, "null"}));
  EXPECT_FALSE(live_->is_active());
  EXPECT_EQ(held(), nothing);
  EXPECT_EQ(store_->load().cabinet_locale, "en");
  // A later command must find no server record either, so it answers that no server is connected.
  EXPECT_EQ(call("daemon_coins"),
            refused(R"({"code":"vps_not_connected","message":"сервер ещё не подключён — )"
                    R"(запустите мастер установки"})"));
}

// Each case: what the device holds, the server's state, the argument, the
// answer, and what the device holds afterwards.
struct Case {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; they work only on the
  // fixture passed in.
  void (*prepare)(Unpair&);
  const char* args;
  Answer answer;
  Unpair::Held after;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Each case runs on a freshly built fixture, so what one `prepare` changes does not reach the
// next.
class UnpairTable : public Unpair, public testing::WithParamInterface<Case> {};

TEST_P(UnpairTable, AnswersAndKeeps) {
  GetParam().prepare(*this);
  EXPECT_EQ(call("forget_vps", GetParam().args), GetParam().answer);
  EXPECT_EQ(held(), GetParam().after);
}

// The detail appears twice, as a parameter and inside the message, so both must change together.
const Answer unreachable_refused = refused(
    R"({"code":"daemon_unreachable_unpair","params":{"detail":"сервер не принимает соединения"},)"
    R"("message":"нет связи с демоном (сервер не принимает соединения) — нельзя убедиться, что )"
    R"(позиций нет. Проверьте сервер или отвяжите его, не трогая"})");

// The pairs differ only in `removeDaemon`. With the server down, removal is refused because
// positions cannot be checked, while forgetting here goes ahead unchecked. With no record both are
// refused, under different codes, and the token and key stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpairTable,
    testing::Values(
        Case{"server_down_removal_refused", [](Unpair& device) { device.server_down(); },
             R"({"removeDaemon":true})", unreachable_refused, everything},
        Case{"server_down_forgotten_here", [](Unpair& device) { device.server_down(); },
             R"({"removeDaemon":false})", Answer{true, "null"}, nothing},
        Case{"no_record_removal_refused",
             [](Unpair& device) { (void)device.store_->save(Settings{}); },
             R"({"removeDaemon":true})",
             refused(
                 R"({"code":"daemon_unreachable_unpair","params":{"detail":"сервер ещё не )"
                 R"(подключён — запустите мастер установки"},"message":"нет связи с демоном )"
                 R"((сервер ещё не подключён — запустите мастер установки) — нельзя )"
                 R"(убедиться, что позиций нет. Проверьте сервер или отвяжите его, не трогая"})"),
             Unpair::Held{false, true, true}},
        Case{"no_record_forgotten_here",
             [](Unpair& device) { (void)device.store_->save(Settings{}); },
             R"({"removeDaemon":false})",
             refused(R"({"code":"vps_not_connected","message":"сервер ещё не подключён — )"
                     R"(запустите мастер установки"})"),
             Unpair::Held{false, true, true}},
        Case{"removal_without_the_key",
             [](Unpair& device) {
               // Without this the open positions would be refused first and the missing key never
               // reached.
               device.nothing_at_stake();
               device.keychain_->put(Slot::VpsMaintenanceSshKey, "");
               (void)device.keychain_->remove(Slot::VpsMaintenanceSshKey);
             },
             R"({"removeDaemon":true})",
             refused(R"({"code":"ssh_key_missing_manual","message":"нет ключа обслуживания — )"
                     R"(сервер придётся почистить вручную"})"),
             Unpair::Held{true, true, false}},
        // Paired by a code: no host key recorded, so no SSH connection is trusted.
        Case{"removal_with_no_host_key_recorded", [](Unpair& device) { device.nothing_at_stake(); },
             R"({"removeDaemon":true})",
             refused(R"({"code":"unpair_failed","params":{"detail":"не удалось подключиться к )"
                     R"(127.0.0.1:22"},"message":"не удалось очистить сервер: не удалось )"
                     R"(подключиться к 127.0.0.1:22"})"),
             everything},
        Case{"argument_missing", [](Unpair&) {}, "{}",
             Answer{false,
                    "\"invalid args `removeDaemon` for command `forget_vps`: command "
                    "forget_vps missing required key removeDaemon\""},
             everything}),
    [](const auto& c) { return std::string(c.param.name); });

// Positions are open here too, yet the refusal names the maintenance key, so the key alone decides
// it. The stream is started first to show that a refused call leaves it running.
TEST_F(Unpair, TheInstallingDeviceMayNotMerelyForget) {
  EXPECT_EQ(call("live_connect"), (Answer{true, "null"}));
  EXPECT_EQ(call("pairing_forget_here"),
            refused(R"({"code":"maintenance_key_here","message":"на этом устройстве ключ )"
                    R"(обслуживания сервера — отключайте сервер в Настройки → Сброс"})"));
  EXPECT_EQ(held(), everything);
  EXPECT_TRUE(live_->is_active());
}

// A device that joined by code forgets the server and nothing else: the
// server is not asked, and forgetting twice is fine.
TEST_F(Unpair, AJoinedDeviceForgetsOnlyItself) {
  (void)keychain_->remove(Slot::VpsMaintenanceSshKey);
  EXPECT_EQ(call("live_connect"), (Answer{true, "null"}));
  // Cleared after connecting, so that the final check covers only the two forget calls and not
  // whatever `live_connect` sent.
  standin_.clear_requests();
  EXPECT_EQ(call("pairing_forget_here"), (Answer{true, "null"}));
  EXPECT_FALSE(live_->is_active());
  // The second call finds no record or token left and still succeeds.
  EXPECT_EQ(call("pairing_forget_here"), (Answer{true, "null"}));
  EXPECT_EQ(held(), nothing);
  EXPECT_EQ(store_->load().cabinet_locale, "en");
  EXPECT_TRUE(standin_.requests().empty());
}

}  // namespace
