// The install run on the test host, step by step as the caller sees it: the
// progress it reports, what it returns, and where it stops on a server that
// cannot take the program.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "server_program.hpp"
#include "talvor/installer/install.hpp"
#include "talvor/installer/maintenance_key.hpp"
#include "test_host.hpp"

namespace installer = talvor::installer;
namespace ssh = talvor::installer::ssh;
using installer::InstallStep;
using talvor::json::Secret;
using testhost::server_program_bytes;
using testhost::TestHost;

namespace {

// Gives a request that installs on first contact: no fingerprint is expected and no new token is
// asked for, and tests change the fields they are about. Each call makes a new maintenance key and
// keeps only its public line, so repeated runs on one host bring different keys.
installer::InstallRequest request_for(const TestHost& host, std::string program) {
  const auto key = installer::generate_maintenance_key();
  // ASSERT_TRUE cannot be used in a function that returns a value; an exception fails the test
  // instead.
  if (!key) throw std::runtime_error(key.error().text());
  return installer::InstallRequest{
      .host = host.address(),
      .ssh_port = host.ssh_port(),
      .user = host.login_user(),
      .auth = ssh::PasswordAuth{Secret(host.root_password())},
      .binary = installer::DaemonBinary{std::move(program), "1.6.1"},
      .maintenance_public_key = key->public_line,
      .expected_host_fingerprint = std::nullopt,
      .daemon_port = 8443,
      .rotate_token = false,
  };
}

struct Run {
  installer::Result<installer::InstallOutcome> result;
  std::vector<std::string> steps;
};

// The callback writes to the local list by reference, so the list may be moved out only after
// install has returned.
Run run(installer::InstallRequest request) {
  std::vector<std::string> steps;
  auto result = installer::install(std::move(request), [&](InstallStep step) {
    steps.emplace_back(installer::step_word(step));
  });
  return {std::move(result), std::move(steps)};
}

// The order is what tests compare: a run that stops has reported the words up to and including the
// step that failed.
const std::vector<std::string> all_steps{
    "connecting", "preflight", "maintenance_key", "provision",   "deliver_binary",
    "identity",   "systemd",   "firewall",        "healthcheck", "done"};

// n must not exceed the 10 entries above. first_steps(2) gives "connecting" and "preflight".
std::vector<std::string> first_steps(std::size_t n) {
  return {all_steps.begin(), all_steps.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(InstallRun, InstallsThenUpdatesInPlace) {
  TestHost host;
  auto first = run(request_for(host, server_program_bytes()));
  // The checks below dereference the result, so a failed install has to stop the test here.
  ASSERT_TRUE(first.result) << first.result.error();
  EXPECT_EQ(first.steps, all_steps);
  EXPECT_FALSE(first.result->was_installed);
  // The fingerprint is returned even though the request expected none; this is how a caller gets
  // the value to record for the next run.
  EXPECT_EQ(first.result->host_fingerprint, host.fingerprint());
  EXPECT_EQ(first.result->identity.version, "1.6.1");
  EXPECT_EQ(first.result->identity.spki_sha256.size(), 64u);
  ASSERT_TRUE(first.result->identity.pairing_token);

  // Again with the recorded fingerprint: the same program is updated, its
  // identity kept, and no token is issued unless asked for.
  auto request = request_for(host, server_program_bytes());
  // With a fingerprint set, the host key must match before the run goes on.
  request.expected_host_fingerprint = first.result->host_fingerprint;
  auto second = run(std::move(request));
  ASSERT_TRUE(second.result) << second.result.error();
  EXPECT_TRUE(second.result->was_installed);
  EXPECT_EQ(second.result->identity.spki_sha256, first.result->identity.spki_sha256);
  EXPECT_FALSE(second.result->identity.pairing_token);

  // The earlier request was moved from, so a new one is built rather than the old one changed.
  request = request_for(host, server_program_bytes());
  request.rotate_token = true;
  auto rotated = run(std::move(request));
  ASSERT_TRUE(rotated.result) << rotated.result.error();
  ASSERT_TRUE(rotated.result->identity.pairing_token);
  // Both tokens exist at this point, so the inequality cannot hold merely because one is absent.
  EXPECT_NE(rotated.result->identity.pairing_token, first.result->identity.pairing_token);
}

TEST(InstallRun, AChangedHostKeyStopsBeforeAnyLogin) {
  TestHost host;
  auto request = request_for(host, server_program_bytes());
  // An unpadded base64 SHA-256 has 43 characters, so the value has the right form and differs only
  // in content.
  request.expected_host_fingerprint = "SHA256:" + std::string(43, 'A');
  auto refused = run(std::move(request));
  ASSERT_FALSE(refused.result);
  // as gives null when the error is of another kind.
  const auto* changed = refused.result.error().as<installer::HostKeyChanged>();
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->got, host.fingerprint());
  // Only "connecting" is reported; the preflight does not begin.
  EXPECT_EQ(refused.steps, first_steps(1));
  // grep counts the lines with Accepted or Failed, so a password tried by the refused run would
  // make the count 2.
  EXPECT_EQ(host.shell("grep -c 'Accepted\\|Failed' /var/log/testhost/sshd.log | tail -1"),
            "1\n");  // the one root login of this check alone
}

// A server that cannot take the program is refused before anything on it changes.
struct Refusal {
  // The variant selects how the test host is set up and also names the test.
  const char* variant;
  std::string code;
  std::size_t steps_reported;
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.variant; }
};

class UnfitServer : public testing::TestWithParam<Refusal> {};

TEST_P(UnfitServer, IsRefusedBeforeTheKeyIsInstalled) {
  TestHost host(GetParam().variant);
  auto refused = run(request_for(host, server_program_bytes()));
  ASSERT_FALSE(refused.result);
  const installer::Error& error = refused.result.error();
  // Two kinds of error carry a code: PreflightRefused holds a list, of which the first entry is
  // compared, and a single proto::Refusal is the type downgrade_blocker returns. Another kind
  // leaves the code empty, and the comparison then fails with the error printed.
  std::string code;
  if (const auto* preflight = error.as<installer::PreflightRefused>()) {
    code = std::string(talvor::proto::as_str(preflight->blockers.front().code()));
  } else if (const auto* refusal = error.as<talvor::proto::Refusal>()) {
    code = std::string(talvor::proto::as_str(refusal->code()));
  }
  EXPECT_EQ(code, GetParam().code) << error;
  EXPECT_EQ(refused.steps, first_steps(GetParam().steps_reported));
  // A missing file and an empty one both count as 0 lines, so the check does not depend on whether
  // the host starts with the file.
  EXPECT_EQ(host.shell("cat /root/.ssh/authorized_keys 2>/dev/null | wc -l"), "0\n");
}

// All three stop after two steps, so the downgrade is refused within the preflight, before the
// maintenance key step is reported.
INSTANTIATE_TEST_SUITE_P(Cases, UnfitServer,
                         testing::Values(Refusal{"arch", "preflight_arch", 2},
                                         Refusal{"no-systemd", "preflight_no_systemd", 2},
                                         Refusal{"newer-installed", "daemon_downgrade", 2}),
                         [](const auto& c) {
                           std::string name = c.param.variant;
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so no-systemd becomes no_systemd.
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

// Servers set up as users' servers often are: each installs, or stops with a
// text that names the cause and the fix, before anything on it changes.
struct Foreign {
  const char* variant;
  std::size_t steps_reported;
  std::string outcome;  // "installed", or a regular expression for the refusal's code and text
  friend void PrintTo(const Foreign& f, std::ostream* os) { *os << f.variant; }
};

// A preflight refusal is written as its first code, a space and the error's text; another error
// gives its text alone. That is why the expected texts for failed logins below begin without a
// code.
std::string outcome_of(const installer::Result<installer::InstallOutcome>& result) {
  if (result) return "installed";
  std::string code;
  if (const auto* preflight = result.error().as<installer::PreflightRefused>()) {
    code = std::string(talvor::proto::as_str(preflight->blockers.front().code())) + " ";
  }
  return code + result.error().text();
}

class ForeignServer : public testing::TestWithParam<Foreign> {};

TEST_P(ForeignServer, InstallsOrNamesTheCauseAndTheFix) {
  TestHost host(GetParam().variant);
  // The underscore keeps the function reachable: in "auto run = run(...)" the name would already
  // mean the variable.
  auto run_ = run(request_for(host, server_program_bytes()));
  const std::string outcome = outcome_of(run_.result);
  // regex_match has to cover the whole outcome, so a case spells out the full text and escapes
  // characters such as parentheses.
  EXPECT_TRUE(std::regex_match(outcome, std::regex(GetParam().outcome))) << outcome;
  EXPECT_EQ(run_.steps, first_steps(GetParam().steps_reported));
  // A run stopped by the preflight must have left no key; the run that installs does add one.
  if (GetParam().steps_reported == 2) {
    EXPECT_EQ(host.shell("cat /root/.ssh/authorized_keys 2>/dev/null | wc -l"), "0\n");
  }
}

// The counts tell where a run ends: 1 is a failed login, 2 a refused preflight, 10 the whole run.
// Profile text on standard error is tolerated but on standard output it is refused, because SFTP
// sends its own protocol over that stream.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignServer,
    testing::Values(
        // The profile's lines are no step's: the run goes on, and a failing
        // step reports its own line (SshSession's table).
        Foreign{"profile-stderr", 10, "installed"},
        Foreign{"profile-stdout", 2,
                "preflight_login_output сервер не подходит: оболочка сервера печатает текст при "
                "входе по SSH \\(«Welcome to talvor-testhost!»\\), и передача программы по SFTP "
                "так не работает: уберите этот вывод из ~/\\.bashrc или ~/\\.profile "
                "пользователя либо печатайте его только в интерактивном сеансе"},
        Foreign{"no-curl", 2,
                "preflight_missing_tools сервер не подходит: на сервере нет программ, нужных "
                "установке: curl — установите их \\(Debian, Ubuntu: apt install curl\\)"},
        Foreign{"non-root", 2,
                "preflight_not_root сервер не подходит: вход выполнен под deploy, а установке "
                "нужен root: войдите как root \\(sudo установщик не использует\\)"},
        Foreign{"root-password-refused", 1,
                "сервер отклонил авторизацию пользователя root — проверьте логин и пароль/ключ\\. "
                "Если пароль верен, сервер не пускает root по паролю \\(PermitRootLogin "
                "prohibit-password, как по умолчанию в Debian и Ubuntu\\): войдите по SSH-ключу "
                "из /root/\\.ssh/authorized_keys"},
        Foreign{"key-only", 1,
                "сервер не принимает вход по паролю \\(предлагает: publickey\\) — войдите по "
                "SSH-ключу"}),
    [](const auto& c) {
      std::string name = c.param.variant;
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

TEST(InstallRun, AFailedUploadNamesItsStage) {
  TestHost host("no-sftp");
  auto failed = run(request_for(host, server_program_bytes()));
  ASSERT_FALSE(failed.result);
  // The fifth step is "deliver_binary": the preflight does not notice the lack of SFTP, so the key
  // and user steps have already been reported when the upload fails.
  EXPECT_EQ(failed.steps, first_steps(5));
  // Only the beginning is fixed; what follows it is left open.
  EXPECT_TRUE(failed.result.error().text().starts_with(
      "не удалось передать программу на сервер: SFTP: подсистема недоступна"))
      << failed.result.error();
}

// A program whose identity step fails after printing a token: the step's
// error names the line it printed, but never the token.
TEST(InstallRun, AFailedIdentityStepNeverShowsTheToken) {
  TestHost host;
  // The token has 64 characters because parse_identity drops one of 63.
  const std::string token(64, 'f');
  // A shell script plays the program. Asked for --version it answers 1.0.0; called otherwise it
  // prints the token as a KEY=VALUE line, repeats it within a line on standard error and exits
  // with 3. The repeat matters, since the line on standard error is the one an error message
  // quotes.
  const std::string program =
      "#!/bin/sh\n"
      "case \"$1\" in --version) echo 1.0.0 ;; *) echo ZUDIZIV_PAIRING_TOKEN=" +
      token + "; echo \"half made: " + token + "\" >&2; exit 3 ;; esac\n";
  auto failed = run(request_for(host, program));
  ASSERT_FALSE(failed.result);
  // The sixth step is "identity", so the program was delivered and accepted before it failed.
  EXPECT_EQ(failed.steps, first_steps(6));
  // The rest of the line survives and only the token turns into ***, so the value is masked inside
  // free text and not just on its KEY=VALUE line.
  EXPECT_EQ(failed.result.error().text(),
            "генерация сертификата: команда на сервере завершилась с кодом 3 — half made: ***");
}

}  // namespace
