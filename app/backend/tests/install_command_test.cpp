// vps_install and daemon_update: what they refuse before anything reaches a
// server, and, on the installer's test host (a real OpenSSH server), what they
// store after a run and when they must not keep a token.
#include <gtest/gtest.h>

#include <fstream>

#include "install_fixture.hpp"
#include "talvor/backend/commands/install.hpp"
#include "talvor/backend/daemon_binary.hpp"
#include "talvor/installer/install.hpp"
#include "talvor/installer/maintenance_key.hpp"
#include "test_host.hpp"

namespace {

using namespace talvor::backend;
namespace installer = talvor::installer;
namespace json = talvor::json;
using talvor::backend::test_support::DeviceTest;
using talvor::backend::test_support::TempDir;
using Op = talvor::backend::test_support::MemoryKeychain::Operation;
using testhost::TestHost;

const std::vector<std::string> every_step{
    "connecting", "preflight", "maintenance_key", "provision",   "deliver_binary",
    "identity",   "systemd",   "firewall",        "healthcheck", "done"};

std::vector<std::string> progress_of(const std::vector<std::string>& steps) {
  std::vector<std::string> events;
  for (const auto& step : steps) events.push_back("install://progress {\"step\":\"" + step + "\"}");
  return events;
}

std::string password_params(const TestHost& host, std::string_view extra = "") {
  return R"({"params":{"host":")" + host.address() + R"(","ssh_port":)" +
         std::to_string(host.ssh_port()) + R"(,"password":")" + host.root_password() + "\"" +
         std::string(extra) + "}}";
}

// ---------------------------------------------------------------- refusals

struct Refused {
  const char* name;
  const char* command;
  std::string args;
  std::string answer;
  friend void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }
};

class RefusedBeforeAnyServer : public DeviceTest, public testing::WithParamInterface<Refused> {};

// None of these reaches the keychain's maintenance key, let alone a server; an
// argument error never repeats a value it was given.
TEST_P(RefusedBeforeAnyServer, AnswersExactly) {
  EXPECT_EQ(call(GetParam().command, GetParam().args), std::make_pair(false, GetParam().answer));
  EXPECT_EQ(keychain_calls(Slot::VpsMaintenanceSshKey), 0);
  EXPECT_EQ(keychain_calls(Slot::DaemonPairingToken), 0);
  EXPECT_TRUE(host_.events().empty());
}

const std::string no_credentials =
    R"({"code":"ssh_auth_required","message":"укажите пароль root или приватный SSH-ключ"})";
std::string bad_params(std::string_view reason) {
  return "\"invalid args `params` for command `vps_install`: " + std::string(reason) + "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBeforeAnyServer,
    testing::Values(
        Refused{"host_alone", "vps_install", R"({"params":{"host":"203.0.113.9"}})",
                no_credentials},
        Refused{"empty_password_and_key", "vps_install",
                R"({"params":{"host":"h","password":"","private_key":"","key_passphrase":"x"}})",
                no_credentials},
        Refused{"nulls", "vps_install", R"({"params":["h",22,"root",null,null,null,8443,false]})",
                no_credentials},
        Refused{"no_params", "vps_install", "{}",
                "\"invalid args `params` for command `vps_install`: command vps_install missing "
                "required key params\""},
        Refused{"no_host", "vps_install", R"({"params":{"password":"hunter2"}})",
                bad_params("missing field `host`")},
        Refused{"password_as_port", "vps_install",
                R"({"params":{"host":"h","ssh_port":"hunter2"}})",
                bad_params("invalid type: string, expected u16")},
        Refused{"password_one_place_early", "vps_install",
                R"({"params":["h","hunter2 \"quoted\""]})",
                bad_params("invalid type: string, expected u16")},
        Refused{"password_as_number", "vps_install", R"({"params":{"host":"h","password":123456}})",
                bad_params("invalid type: number, expected a string in field `password`")},
        Refused{"port_too_large", "vps_install", R"({"params":{"host":"h","daemon_port":7654321}})",
                bad_params("invalid value: integer, expected u16")},
        Refused{"passphrase_alone", "vps_install",
                R"({"params":{"host":"h","key_passphrase":"secret"}})", no_credentials},
        Refused{
            "update_without_a_server", "daemon_update", "{}",
            R"({"code":"vps_not_connected","message":"сервер ещё не подключён — запустите мастер установки"})"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(WithoutValues, LeavesOutEveryQuotedValue) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"(invalid type: string "a\"b\\", expected u16)", "invalid type: string, expected u16"},
      {"invalid value: integer `7654321`, expected u16", "invalid value: integer, expected u16"},
      {"invalid type: floating point `1.5`, expected u16",
       "invalid type: floating point, expected u16"},
      {"missing field `host`", "missing field `host`"},
      {"duplicate field `password`", "duplicate field `password`"},
  };
  for (const auto& [reason, kept] : cases) EXPECT_EQ(commands::without_values(reason), kept);
}

TEST_F(DeviceTest, UpdateWithoutTheMaintenanceKeyIsRefused) {
  ASSERT_TRUE(store_->save(
      Settings{VpsRecord{"203.0.113.9", 22, 8443, "SHA256:x", "ab", "1.6.1"}, std::nullopt}));
  EXPECT_EQ(
      call("daemon_update"),
      std::make_pair(false, std::string(R"({"code":"ssh_key_missing","message":"нет ключа )"
                                        R"(обслуживания — переподключите VPS через мастер"})")));
}

// ---------------------------------------------------------------- the program

TEST(DaemonBinary, RefusesAMissingSmallOrForeignFile) {
  TempDir dir;
  const auto write = [&](const char* name, std::string bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  const std::string elf =
      "\x7F"
      "ELF";
  struct Case {
    std::filesystem::path file;
    std::string error;
  };
  const std::vector<Case> cases{
      {dir / "absent",
       "в этой сборке нет программы для сервера. Если вы запустили клиент из исходников, соберите "
       "её: cmake --build --preset app --target talvor_zudiziv: " +
           (dir / "absent").string() + ": No such file or directory"},
      {write("million", elf + std::string(999'996, '\0')),
       "программа для сервера повреждена: 1000000 байт"},
      {write("script", "#!/bin/sh" + std::string(999'992, ' ')),
       "программа для сервера не является Linux-исполняемым файлом"},
  };
  for (const Case& c : cases) {
    const auto loaded = daemon_binary::load_file(c.file);
    ASSERT_FALSE(loaded) << c.file;
    EXPECT_EQ(loaded.error().text(), c.error);
  }
  const auto loaded = daemon_binary::load_file(write("ok", elf + std::string(999'997, '\0')));
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->bytes.size(), 1'000'001u);
  EXPECT_EQ(loaded->version, "1.6.1");
}

class NoProgram : public DeviceTest {
 protected:
  NoProgram() : DeviceTest("/nonexistent-resources") {}
};

TEST_F(NoProgram, InstallStopsBeforeTheKeychain) {
  const auto [resolved, answer] = call("vps_install", R"({"params":{"host":"h","password":"p"}})");
  EXPECT_FALSE(resolved);
  EXPECT_TRUE(answer.starts_with(
      R"({"code":"client_internal","params":{"detail":"в этой сборке нет программы для сервера.)"))
      << answer;
  EXPECT_EQ(keychain_calls(Slot::VpsMaintenanceSshKey), 0);
}

// A server that cannot be reached: the key is made and kept before the run,
// so a retry authorises the same one; nothing else is stored.
TEST_F(DeviceTest, AFailedConnectionIsAnInstallFailureAfterTheKeyIsKept) {
  const auto [resolved, answer] =
      call("vps_install", R"({"params":{"host":"127.0.0.1","ssh_port":1,"password":"pw-9d1c"}})");
  EXPECT_FALSE(resolved);
  EXPECT_TRUE(answer.starts_with(R"({"code":"install_failed","params":{"detail":"не удалось )"
                                 R"(подключиться к 127.0.0.1:1 — )"))
      << answer;
  EXPECT_EQ(answer.find("pw-9d1c"), std::string::npos);
  EXPECT_EQ(host_.events(), progress_of({"connecting"}));
  const auto key = keychain_->peek(Slot::VpsMaintenanceSshKey);
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->starts_with("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
  EXPECT_FALSE(store_->load().vps);
  EXPECT_FALSE(keychain_->peek(Slot::DaemonPairingToken));
}

// ---------------------------------------------------------------- on the test host

TEST_F(DeviceTest, InstallsStoresTheServerAndUpdatesIt) {
  TestHost host;
  EXPECT_EQ(call("vps_install", password_params(host)),
            std::make_pair(true, std::string("\"Демон установлен, версия 1.6.1\"")));
  EXPECT_EQ(host_.events(), progress_of(every_step));
  const auto vps = store_->load().vps;
  ASSERT_TRUE(vps);
  EXPECT_EQ(vps->host, host.address());
  EXPECT_EQ(vps->ssh_port, host.ssh_port());
  EXPECT_EQ(vps->daemon_port, 8443);
  EXPECT_EQ(vps->host_fingerprint, host.fingerprint());
  EXPECT_EQ(vps->spki_sha256.size(), 64u);
  EXPECT_EQ(vps->daemon_version, "1.6.1");
  const auto token = keychain_->peek(Slot::DaemonPairingToken);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 64u);
  const auto key =
      installer::public_line_of(json::Secret(*keychain_->peek(Slot::VpsMaintenanceSshKey)));
  ASSERT_TRUE(key);
  EXPECT_EQ(host.shell("grep -cxF '" + *key + "' /root/.ssh/authorized_keys"), "1\n");

  // The update logs in with the maintenance key and keeps the token.
  EXPECT_EQ(call("daemon_update"),
            std::make_pair(true, std::string("\"Демон обновлён до версии 1.6.1\"")));
  EXPECT_EQ(keychain_->peek(Slot::DaemonPairingToken), token);
  EXPECT_EQ(store_->load().vps, vps);

  // A changed host key stops the update before any login.
  const std::string changed = host.rekey();
  const auto [resolved, answer] = call("daemon_update");
  EXPECT_FALSE(resolved);
  EXPECT_EQ(answer, R"({"code":"host_key_changed","params":{"expected":")" + vps->host_fingerprint +
                        R"(","got":")" + changed + R"("},"message":"ключ сервера изменился )" +
                        "(ожидался " + vps->host_fingerprint + ", получен " + changed +
                        R"() — подключение остановлено"})");
}

// The program on the server was set up by another device and issues no new
// token: the token this device holds belongs to another server and is not
// kept for this one, nor is the record replaced.
TEST_F(DeviceTest, ATokenOfAnotherServerIsNotKept) {
  TestHost host;
  const auto other_key = installer::generate_maintenance_key();
  ASSERT_TRUE(other_key);
  const auto other_device = installer::install(
      installer::InstallRequest{
          .host = host.address(),
          .ssh_port = host.ssh_port(),
          .user = "root",
          .auth = installer::ssh::PasswordAuth{json::Secret(host.root_password())},
          .binary = *daemon_binary::load(host_),
          .maintenance_public_key = other_key->public_line,
          .expected_host_fingerprint = std::nullopt,
          .daemon_port = 8443,
          .rotate_token = false},
      nullptr);
  ASSERT_TRUE(other_device) << other_device.error();

  const Settings before{VpsRecord{"198.51.100.4", 22, 8443, "SHA256:other", "cd", "1.6.0"}, "en"};
  ASSERT_TRUE(store_->save(before));
  keychain_->put(Slot::DaemonPairingToken, "token-of-198.51.100.4");
  EXPECT_EQ(call("vps_install", password_params(host)),
            std::make_pair(false, std::string(R"({"code":"daemon_token_lost","message":"сервер )"
                                              R"(уже был настроен, но токен доступа утерян — )"
                                              R"(выпустите новый"})")));
  EXPECT_EQ(keychain_->peek(Slot::DaemonPairingToken), "token-of-198.51.100.4");
  EXPECT_EQ(store_->load(), before);

  // Asking the program for a new token pairs this device with it.
  EXPECT_EQ(call("vps_install", password_params(host, R"(,"rotate_token":true)")),
            std::make_pair(true, std::string("\"Демон обновлён до версии 1.6.1\"")));
  EXPECT_EQ(keychain_->peek(Slot::DaemonPairingToken)->size(), 64u);
  EXPECT_EQ(store_->load().vps->host, host.address());
  EXPECT_EQ(store_->load().cabinet_locale, "en");
}

// The server is set up but its fresh token cannot be stored: the call fails
// and says how to get back, and a retry that asks for a new token succeeds.
TEST_F(DeviceTest, AKeychainFailureAfterSetUpIsAFailureWithAWayBack) {
  TestHost host;
  const auto key = installer::generate_maintenance_key();
  ASSERT_TRUE(key);
  keychain_->put(Slot::VpsMaintenanceSshKey, key->private_key.reveal());
  keychain_->refuse(Op::Set, "Cannot create an item in a locked collection");

  const auto [resolved, answer] = call("vps_install", password_params(host));
  EXPECT_FALSE(resolved);
  EXPECT_TRUE(answer.starts_with(
      R"({"code":"client_internal","params":{"detail":"программа на сервере установлена, но токен )"
      R"(доступа не удалось сохранить — откройте хранилище паролей и повторите установку с )"
      R"(выпуском нового токена: )"))
      << answer;
  EXPECT_NE(answer.find("Cannot create an item in a locked collection"), std::string::npos);
  EXPECT_EQ(host_.events().back(), progress_of({"done"}).back());
  EXPECT_FALSE(store_->load().vps);

  keychain_->accept(Op::Set);
  EXPECT_EQ(call("vps_install", password_params(host)).second,
            R"({"code":"daemon_token_lost","message":"сервер уже был настроен, но токен доступа )"
            R"(утерян — выпустите новый"})");
  EXPECT_EQ(call("vps_install", password_params(host, R"(,"rotate_token":true)")),
            std::make_pair(true, std::string("\"Демон обновлён до версии 1.6.1\"")));
  EXPECT_TRUE(keychain_->peek(Slot::DaemonPairingToken));
}

// An installed program newer than this build's is refused; so is a server
// that cannot run it, with every reason.
TEST_F(DeviceTest, ANewerProgramIsNotReplaced) {
  TestHost host("newer-installed");
  EXPECT_EQ(call("vps_install", password_params(host)).second,
            R"({"code":"daemon_downgrade","params":{"embedded":"1.6.1","installed":"9.9.9"},)"
            R"("message":"на сервере работает демон 9.9.9, а в этой сборке терминала — 1.6.1. )"
            R"(Ставить более старую версию нельзя: обновите приложение"})");
  EXPECT_EQ(host_.events(), progress_of({"connecting", "preflight"}));
  EXPECT_EQ(host.shell("/usr/local/bin/zudiziv --version"), "9.9.9\n");
}

}  // namespace
