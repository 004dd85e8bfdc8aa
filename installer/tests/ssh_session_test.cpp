// The SSH session against a real OpenSSH server on the test host: the host
// key recorded and then insisted on, scripts through "sh -s", SFTP uploads,
// and each refusal a server can give, as the user reads it.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <functional>
#include <random>
#include <regex>
#include <string>

#include "talvor/installer/answers.hpp"
#include "talvor/installer/maintenance_key.hpp"
#include "talvor/installer/steps.hpp"
#include "talvor/installer/versions.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/json/hex.hpp"
#include "test_host.hpp"

namespace installer = talvor::installer;
namespace ssh = talvor::installer::ssh;
namespace steps = talvor::installer::steps;
using talvor::json::Secret;
using testhost::TestHost;

namespace {

ssh::Auth password(const std::string& text) {
  return ssh::PasswordAuth{Secret(text)};
}

TEST(SshSession, RecordsTheHostKeyOnFirstContactThenInsistsOnIt) {
  TestHost host;
  auto first = host.connect(password(host.root_password()));
  ASSERT_TRUE(first) << first.error();
  // The same text OpenSSH's ssh-keygen prints for the target's key.
  EXPECT_EQ(first->host_fingerprint(), host.fingerprint());

  auto again = host.connect(password(host.root_password()), first->host_fingerprint());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->host_fingerprint(), host.fingerprint());
}

TEST(SshSession, ChangedHostKeyStopsBeforeAnyCredentialIsSent) {
  TestHost host;
  const std::string recorded = host.fingerprint();
  const std::string changed = host.rekey();

  const auto refused = host.connect(password("not-the-password"), recorded);
  ASSERT_FALSE(refused);
  const auto* cause = refused.error().as<installer::HostKeyChanged>();
  ASSERT_NE(cause, nullptr) << refused.error();
  EXPECT_EQ(*cause, (installer::HostKeyChanged{recorded, changed}));
  EXPECT_EQ(refused.error().texts().front(),
            "не удалось подключиться к 127.0.0.2:" + std::to_string(host.ssh_port()));

  // The server saw no password: its log holds the wrong one of a control
  // attempt with the right key, and only that one.
  ASSERT_FALSE(host.connect(password("not-the-password-either"), changed));
  EXPECT_EQ(host.shell("grep -c 'Failed password for root' /var/log/testhost/sshd.log"), "1\n");
}

struct ScriptCase {
  const char* name;
  std::string script;
  ssh::CommandOutput expected;
};

TEST(SshSession, RunsScriptsOnChannelsOfTheirOwn) {
  TestHost host;
  auto session = host.root_session();
  const ScriptCase cases[] = {
      {"both_streams_and_status", "echo out; echo err >&2; exit 3", {"out\n", "err\n", 3}},
      {"invalid_utf8_replaced",
       "printf 'a\\377b'; printf '\\376' >&2",
       {"a\xEF\xBF\xBD"
        "b",
        "\xEF\xBF\xBD", 0}},
      {"killed_shell_sends_no_status", "echo started; kill -9 $$", {"started\n", "", 255}},
      {"reads_its_whole_script",
       std::string(20000, '#') + "\necho after-a-long-line\n",
       {"after-a-long-line\n", "", 0}},
  };
  for (const ScriptCase& c : cases) {
    const auto output = session.run(c.script);
    ASSERT_TRUE(output) << c.name << ": " << output.error();
    EXPECT_EQ(output->stdout_text, c.expected.stdout_text) << c.name;
    EXPECT_EQ(output->stderr_text, c.expected.stderr_text) << c.name;
    EXPECT_EQ(output->exit_status, c.expected.exit_status) << c.name;
  }
}

TEST(SshSession, CollectsOutputUpToItsBoundWithoutStalling) {
  TestHost host;
  auto session = host.root_session();
  // Megabytes on both streams while the script is still being sent: nothing
  // stalls, the exit status arrives, and each stream keeps its first bytes
  // up to the bound.
  std::string script;
  for (int i = 0; i < 2000; ++i) script += "echo line-" + std::to_string(i) + "\n";
  script += "head -c 3000000 /dev/zero | tr '\\0' o; head -c 2000000 /dev/zero | tr '\\0' e >&2\n";
  script += "exit 7\n";
  const auto output = session.run(script);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->exit_status, 7u);
  EXPECT_TRUE(output->stdout_text.starts_with("line-0\nline-1\n"));
  const std::size_t lines = 2000u * 6 + 10 * 1 + 90 * 2 + 900 * 3 + 1000 * 4;
  EXPECT_EQ(output->stdout_text,
            output->stdout_text.substr(0, lines) + std::string(ssh::output_limit - lines, 'o'));
  EXPECT_EQ(output->stderr_text, std::string(ssh::output_limit, 'e'));
  // The session goes on serving.
  const auto next = session.run("echo next");
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->stdout_text, "next\n");
}

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return talvor::json::lower_hex(digest);
}

TEST(SshSession, UploadsAFileForItsOwnerOnly) {
  TestHost host;
  auto session = host.root_session();
  std::string bytes(2'500'000, '\0');
  std::mt19937 random(7);
  for (char& b : bytes) b = static_cast<char>(random());

  ASSERT_TRUE(session.upload("/tmp/uploaded", bytes));
  // Written again from the start: a second upload truncates.
  ASSERT_TRUE(session.upload("/tmp/uploaded", bytes));
  EXPECT_EQ(host.shell("sha256sum /tmp/uploaded | cut -d' ' -f1; stat -c %a /tmp/uploaded"),
            sha256_hex(bytes) + "\n600\n");

  const auto refused = session.upload("/no/such/dir/file", "x");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text().starts_with("SFTP: создание /no/such/dir/file: "))
      << refused.error();
}

// A refusal as the user reads it: a preflight's blockers as the interface
// receives them, or an error's whole text.
std::string blockers_of(const TestHost& host) {
  const auto preflight = steps::parse_preflight(host.shell(steps::preflight_script()));
  std::string shown;
  for (const auto& r : preflight.blockers()) {
    shown += std::string(talvor::proto::as_str(r.code()));
    for (const auto& [key, value] : r.params())
      shown += " " + key + "=" + talvor::json::to_text(value);
    shown += ";";
  }
  if (auto downgrade = installer::downgrade_blocker(preflight.installed_version, "1.6.1")) {
    shown += std::string(talvor::proto::as_str(downgrade->code())) + ": " + downgrade->message();
  }
  return shown;
}

std::string connect_refusal(const TestHost& host, const ssh::Auth& auth,
                            const std::optional<std::string>& expected) {
  const auto session = host.connect(auth, expected);
  return session ? "connected" : session.error().text();
}

struct RefusalCase {
  const char* name;
  const char* variant;
  std::function<std::string(TestHost&)> attempt;
  std::string expected;  // a regular expression for the whole outcome
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, AsTheUserReadsThem) {
  TestHost host(GetParam().variant);
  const std::string outcome = GetParam().attempt(host);
  EXPECT_TRUE(std::regex_match(outcome, std::regex(GetParam().expected))) << outcome;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    testing::Values(
        RefusalCase{"fit_server", "plain", blockers_of, ""},
        RefusalCase{"not_x86_64", "arch", blockers_of, R"(preflight_arch arch="i686";)"},
        RefusalCase{"no_systemd", "no-systemd", blockers_of, "preflight_no_systemd;"},
        RefusalCase{"no_sha256sum", "no-sha256sum", blockers_of, "preflight_no_sha256sum;"},
        RefusalCase{"low_disk", "low-disk", blockers_of, R"(preflight_low_disk mb=1[0-2][0-9];)"},
        RefusalCase{"newer_program_installed", "newer-installed", blockers_of,
                    "daemon_downgrade: на сервере работает демон 9\\.9\\.9, а в этой сборке "
                    "терминала — 1\\.6\\.1\\. Ставить более старую версию нельзя: обновите "
                    "приложение"},
        RefusalCase{"changed_host_key", "plain",
                    [](TestHost& host) {
                      const std::string recorded = host.fingerprint();
                      host.rekey();
                      return connect_refusal(host, password(host.root_password()), recorded);
                    },
                    "не удалось подключиться к 127\\.0\\.0\\.2:[0-9]+: ключ сервера изменился "
                    "\\(ожидался SHA256:[A-Za-z0-9+/]{43}, получен SHA256:[A-Za-z0-9+/]{43}\\) — "
                    "подключение остановлено"},
        RefusalCase{"wrong_password", "plain",
                    [](TestHost& host) {
                      return connect_refusal(host, password("wrong"), host.fingerprint());
                    },
                    "сервер отклонил авторизацию пользователя root — проверьте логин и "
                    "пароль/ключ\\. Если пароль верен, .+"},
        RefusalCase{"password_not_offered", "key-only",
                    [](TestHost& host) {
                      return connect_refusal(host, password(host.root_password()), std::nullopt);
                    },
                    "сервер не принимает вход по паролю \\(предлагает: publickey\\) — войдите "
                    "по SSH-ключу"},
        RefusalCase{"a_profile_on_stderr_is_not_the_steps_line", "profile-stderr",
                    [](TestHost& host) {
                      auto session = host.root_session();
                      const auto output = session.run("echo 'own line' >&2; exit 4");
                      return output->stderr_text + output->require("шаг").error().text();
                    },
                    "own line\n"
                    "шаг: команда на сервере завершилась с кодом 4 — own line"},
        RefusalCase{"a_profile_on_stdout_is_kept_apart", "profile-stdout",
                    [](TestHost& host) {
                      auto session = host.root_session();
                      const auto output = session.run("echo A=1");
                      return output->stdout_text + "|" + output->login_output;
                    },
                    "A=1\n\\|Welcome to talvor-testhost!\n"},
        RefusalCase{"unknown_key", "plain",
                    [](TestHost& host) {
                      const auto key = installer::generate_maintenance_key();
                      return connect_refusal(host, ssh::KeyAuth{key->private_key, std::nullopt},
                                             std::nullopt);
                    },
                    "сервер отклонил авторизацию пользователя root — проверьте логин и "
                    "пароль/ключ"},
        RefusalCase{"no_sftp_subsystem", "no-sftp",
                    [](TestHost& host) {
                      auto session = host.root_session();
                      const auto uploaded = session.upload("/tmp/x", "bytes");
                      return uploaded ? std::string("uploaded") : uploaded.error().text();
                    },
                    "SFTP: подсистема недоступна: .+"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(SshSession, AnUnreachableServerIsNamedByItsAddress) {
  // Nothing listens on port 1 of the test hosts' address.
  const auto refused =
      ssh::SshSession::connect("127.0.0.2", 1, "root", password("x"), std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text().starts_with("не удалось подключиться к 127.0.0.2:1: "))
      << refused.error();
}

TEST(SshSession, AnUnreadableKeyIsRefusedBeforeConnectingFurther) {
  TestHost host;
  const auto refused =
      connect_refusal(host, ssh::KeyAuth{Secret("not a key"), Secret("pass")}, std::nullopt);
  EXPECT_TRUE(refused.starts_with("не удалось прочитать приватный ключ: ")) << refused;
  EXPECT_EQ(refused.find("not a key"), std::string::npos);
}

}  // namespace
