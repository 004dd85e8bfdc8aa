// The installer's steps, run for real on the test host in the order an
// installation runs them: the stand-in server program is installed, answers
// its health check over TLS with the pin its identity step printed, and the
// removal leaves the host as it was.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "server_program.hpp"
#include "talvor/client/api_server.hpp"
#include "talvor/client/daemon_client.hpp"
#include "talvor/installer/answers.hpp"
#include "talvor/installer/install.hpp"
#include "talvor/installer/maintenance_key.hpp"
#include "talvor/installer/steps.hpp"
#include "talvor/installer/upload_nonce.hpp"
#include "talvor/testing/run_to_end.hpp"
#include "test_host.hpp"

namespace client = talvor::client;
namespace installer = talvor::installer;
namespace ssh = talvor::installer::ssh;
namespace steps = talvor::installer::steps;
using talvor::json::Secret;
using talvor::test_support::run_to_end;
using testhost::server_program_bytes;
using testhost::TestHost;

namespace {

// The port inside the test host, used for the unit, the firewall and the health check script.
// Clients on this machine connect to host.daemon_port() instead.
constexpr std::uint16_t daemon_port = 8443;

// The path goes to the shell as it is, so it must hold no character the shell treats specially.
// The digest is the first 64 characters that sha256sum prints, and the zeroed 65th byte ends the
// string.
std::string sha256_by_machine(const std::string& path) {
  FILE* pipe = popen(("sha256sum " + path).c_str(), "r");
  char hex[65] = {};
  // A command that could not start or printed too little gives an empty string, not part of a
  // digest.
  if (pipe == nullptr || fread(hex, 1, 64, pipe) != 64) hex[0] = '\0';
  if (pipe != nullptr) pclose(pipe);
  return hex;
}

// A step's standard output; the step's failure, with its line, fails the test.
std::string step(ssh::SshSession& session, const std::string& script, const std::string& label) {
  auto output = session.run(script);
  // No output means the script gave no result at all, and the label is added by hand. A script
  // that ran and failed is reported by require, which puts the label in front itself.
  if (!output) throw std::runtime_error(label + ": " + output.error().text());
  auto text = output->require(label);
  if (!text) throw std::runtime_error(text.error().text());
  return *text;
}

// Each call makes a client tied to the given pin, so a test can try a wrong pin or a removed
// service with the same arguments otherwise. The token is wrapped in a Secret again here.
client::DaemonClient pinned_client(const TestHost& host, const std::string& pin,
                                   const std::string& token) {
  auto made = client::DaemonClient::create(
      client::DaemonEndpoint{host.address(), Secret(token), pin, host.daemon_port()},
      client::ClientLimits{.request = std::chrono::seconds(20)});
  if (!made) throw std::runtime_error(made.error().full_text());
  return *made;
}

// A final newline adds no empty entry: "a\nb\n" gives two lines and empty text gives none, which
// the firewall case without calls relies on.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The steps lean on each other: the staged file has to be uploaded before it is checked and
// installed, the identity comes from the installed program, and the client checks need both the
// running service and the pin and token printed earlier.
TEST(Install, InstallsTheProgramAndRemovesItAgain) {
  TestHost host;
  const auto key = installer::generate_maintenance_key();
  ASSERT_TRUE(key) << key.error();
  // This session stays open to the end, and its host fingerprint is reused for the logins with the
  // maintenance key.
  auto session = host.root_session();

  const auto preflight =
      steps::parse_preflight(step(session, steps::preflight_script(), "проверка сервера"));
  EXPECT_TRUE(preflight.blockers().empty());
  EXPECT_FALSE(preflight.installed);
  // Only the first six characters are compared, so the release number may vary.
  EXPECT_EQ(preflight.os.substr(0, 6), "debian");

  step(session, steps::maintenance_key_script(key->public_line), "установка ключа обслуживания");
  step(session, steps::provision_script(), "создание пользователя");

  const auto nonce = installer::upload_nonce();
  ASSERT_TRUE(nonce);
  // The random part keeps the names of separate uploads apart.
  const std::string staged = steps::staging_path(*nonce);
  ASSERT_TRUE(session.upload(staged, server_program_bytes()));
  // The digest is taken from the program's file by the sha256sum tool and not by the installer's
  // code, so it is an independent check on the bytes that arrived.
  step(session, steps::install_staged_script(staged, sha256_by_machine(TALVOR_SERVER_PROGRAM)),
       "установка программы");

  // The argument false does not ask for a new token, yet this first run prints one, because the
  // host had none.
  const auto identity =
      steps::parse_identity(step(session, steps::identity_script(false), "генерация сертификата"));
  ASSERT_TRUE(identity) << identity.error();
  ASSERT_TRUE(identity->pairing_token);
  EXPECT_EQ(identity->version, "1.6.1");

  const std::string unit = steps::unit_file("0.0.0.0:" + std::to_string(daemon_port));
  step(session, steps::systemd_script(unit), "настройка автозапуска");
  EXPECT_EQ(steps::parse_kv(step(session, steps::firewall_script(daemon_port), "firewall"))
                .at("FIREWALL"),
            "none");
  // Run directly rather than through step, so that a failed health check shows the script's own
  // output below.
  const auto health = session.run(steps::healthcheck_script(daemon_port));
  ASSERT_TRUE(health);
  ASSERT_EQ(steps::parse_kv(health->stdout_text)["HEALTH"], "ok") << health->stdout_text;

  // From this machine, through the pinned client: the health check, and the
  // API with the token the identity step printed.
  const std::string token = identity->pairing_token->reveal();
  EXPECT_TRUE(run_to_end(pinned_client(host, identity->spki_sha256, token)
                             .request_empty(client::Method::Get, "/healthz")));
  const auto info =
      run_to_end(client::info_unchecked(pinned_client(host, identity->spki_sha256, token)));
  ASSERT_TRUE(info) << info.error().display();
  // Sixty-four zeros have the form of a pin but do not match the server's key. The token is the
  // right one, so the refusal is due to the pin alone.
  const auto wrong_pin =
      run_to_end(client::info_unchecked(pinned_client(host, std::string(64, '0'), token)));
  ASSERT_FALSE(wrong_pin);
  EXPECT_EQ(wrong_pin.error().to_body().code, "pin_mismatch");

  // What the host holds now: the program, the unit exactly as written, the
  // state for the service user alone, the key once, the staged file gone.
  EXPECT_EQ(host.shell("stat -c '%a %U' /usr/local/bin/zudiziv /var/lib/ostel-talvor; "
                       "ls /tmp | grep -c zudiziv-upload || true"),
            "755 root\n700 ostel-talvor\n0\n");
  // The whole file is compared, so a character changed by the shell on the way would show.
  EXPECT_EQ(host.shell("cat /etc/systemd/system/zudiziv.service"), unit);
  step(session, steps::maintenance_key_script(key->public_line), "установка ключа обслуживания");
  // The key step has now run twice, and a count of 1 shows that it does not add a line already
  // there. -x matches whole lines and -F takes the key literally.
  EXPECT_EQ(host.shell("grep -cxF '" + key->public_line + "' /root/.ssh/authorized_keys"), "1\n");
  // The order matters: systemd has to reload before it can enable and restart a unit it has just
  // been given. No firewall command appears, in line with the answer "none" above.
  EXPECT_EQ(lines_of(host.shell("cat /var/log/testhost/calls")),
            (std::vector<std::string>{"timedatectl set-ntp true", "systemctl daemon-reload",
                                      "systemctl enable zudiziv", "systemctl restart zudiziv",
                                      "systemctl is-active zudiziv"}));

  // A second run finds the same version installed (no downgrade) and keeps
  // the token unless asked for a new one.
  const auto again =
      steps::parse_preflight(step(session, steps::preflight_script(), "проверка сервера"));
  // The first preflight said false here; the steps in between are what changed it.
  EXPECT_TRUE(again.installed);
  EXPECT_EQ(again.installed_version, "1.6.1");
  // The same script with false now keeps the pin and prints no token, because one was already
  // issued; with true, below, it prints a new one.
  const auto kept =
      steps::parse_identity(step(session, steps::identity_script(false), "генерация сертификата"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->spki_sha256, identity->spki_sha256);
  EXPECT_FALSE(kept->pairing_token);
  const auto rotated =
      steps::parse_identity(step(session, steps::identity_script(true), "генерация сертификата"));
  ASSERT_TRUE(rotated && rotated->pairing_token);
  // The comparison needs both tokens, which the assertions above have made sure of.
  EXPECT_NE(rotated->pairing_token, identity->pairing_token);

  // The removal logs in with the maintenance key, as updates and removals do.
  auto maintenance =
      host.connect(ssh::KeyAuth{key->private_key, std::nullopt}, session.host_fingerprint());
  ASSERT_TRUE(maintenance) << maintenance.error();
  // This removes the key the session itself logged in with. The login is already done, so the
  // script can still run to its end.
  step(*maintenance, steps::uninstall_script(true, key->public_line), "удаление");

  // A leftover would print "left" and its path, which names it in the failure. The link under
  // multi-user.target.wants comes from enabling the unit and has to go as well. The service user
  // stays, so id still prints its name. grep exits with 1 when it counts 0, hence the "|| true".
  EXPECT_EQ(
      host.shell(
          "for p in /etc/systemd/system/zudiziv.service /usr/local/bin/zudiziv "
          "/var/lib/ostel-talvor /etc/systemd/system/multi-user.target.wants/zudiziv.service; "
          "do [ -e $p ] && echo left $p; done; id -un ostel-talvor; "
          "grep -c ostel-talvor-wizard /root/.ssh/authorized_keys || true"),
      "ostel-talvor\n0\n");
  // The log goes on from the installation, so only its last two entries are compared. The five
  // entries seen earlier make sure that there are two.
  const auto calls = lines_of(host.shell("cat /var/log/testhost/calls"));
  EXPECT_EQ(
      std::vector<std::string>(calls.end() - 2, calls.end()),
      (std::vector<std::string>{"systemctl disable --now zudiziv", "systemctl daemon-reload"}));
  // is-active exits with a nonzero status for a stopped service, hence the "|| true".
  EXPECT_EQ(host.shell("systemctl is-active zudiziv || true"), "inactive\n");
  // The same request succeeded before the removal, so the failure shows that the service no longer
  // answers.
  EXPECT_FALSE(run_to_end(pinned_client(host, identity->spki_sha256, token)
                              .request_empty(client::Method::Get, "/healthz")));
  const auto revoked =
      host.connect(ssh::KeyAuth{key->private_key, std::nullopt}, session.host_fingerprint());
  // Key and fingerprint are those of the login that worked before the removal, so what changed is
  // that the key is no longer authorized.
  ASSERT_FALSE(revoked);
  EXPECT_EQ(revoked.error().text(),
            "сервер отклонил авторизацию пользователя root — проверьте логин и пароль/ключ");
}

TEST(Install, AnUploadCutShortIsRefusedAndRemoved) {
  TestHost host;
  auto session = host.root_session();
  // A fixed name of the same length as a nonce, 16 hex characters.
  const std::string staged = steps::staging_path("00000000000000aa");
  // The upload itself succeeds; only the checksum comparison can tell that the content is not what
  // was meant.
  ASSERT_TRUE(session.upload(staged, "half of a program"));
  // The digest of 64 zeros has the right length but does not belong to the uploaded bytes.
  const auto output = session.run(steps::install_staged_script(staged, std::string(64, '0')));
  ASSERT_TRUE(output);
  const auto refused = output->require("установка программы");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "установка программы: команда на сервере завершилась с кодом 1 — staged file does not "
            "match its checksum: the transfer was cut short");
  // ls prints one line for each path that exists, so 0 means that the staged file is gone and that
  // nothing was installed.
  EXPECT_EQ(host.shell("ls " + staged + " /usr/local/bin/zudiziv 2>/dev/null | wc -l"), "0\n");
}

TEST(Install, AKeyLineStaysOneWordForTheShell) {
  TestHost host;
  auto session = host.root_session();
  // The line closes both kinds of quotes and tries a command after a semicolon, one in $( ) and
  // one in backticks. Each would leave its own quoted-N file in /tmp if the shell evaluated it.
  const std::string hostile =
      "ssh-ed25519 AAAA x'\"; touch /tmp/quoted-1; echo '$(touch /tmp/quoted-2)`touch "
      "/tmp/quoted-3`";
  step(session, steps::maintenance_key_script(hostile), "установка ключа обслуживания");
  // The 1 shows that the whole line reached the file once and unchanged, the 0 that none of the
  // three commands ran.
  EXPECT_EQ(host.shell("grep -cxF -- " + steps::sh_quote(hostile) +
                       " /root/.ssh/authorized_keys; ls /tmp | grep -c quoted || true"),
            "1\n0\n");
  // The removal passes the same text through the shell again, so it depends on the same quoting.
  step(session, steps::uninstall_script(false, hostile), "удаление");
  EXPECT_EQ(host.shell("grep -c AAAA /root/.ssh/authorized_keys || true; ls /tmp | grep -c quoted "
                       "|| true"),
            "0\n0\n");
}

TEST(Install, TheUsersOwnKeysSurviveTheMaintenanceKey) {
  TestHost host;
  auto session = host.root_session();
  // The two lines differ in key and comment, so a removal that matched by key type alone would
  // take both.
  const std::string theirs = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOwnKey user@laptop";
  const std::string ours = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMaint ostel-talvor-wizard";
  // Their file's last line has no newline: ours still goes on a line of its own.
  host.shell("mkdir -p /root/.ssh && printf '%s' " + steps::sh_quote(theirs) +
             " > /root/.ssh/authorized_keys");
  step(session, steps::maintenance_key_script(ours), "установка ключа обслуживания");
  // The newline between the keys was added by the key step, since printf '%s' wrote none.
  EXPECT_EQ(host.shell("cat /root/.ssh/authorized_keys"), theirs + "\n" + ours + "\n");

  // A removal whose grep fails (a full disk, say) keeps the file whole.
  host.shell("printf '#!/bin/sh\\nexit 2\\n' > /usr/local/bin/grep; chmod 755 /usr/local/bin/grep");
  // The replacement grep is found first only while /usr/local/bin comes before the real one in
  // PATH. It exits with 2, grep's status for an error, whereas 1 merely means that no line
  // matched; taking the two for the same would empty the file. The step itself still succeeds.
  step(session, steps::uninstall_script(false, ours), "удаление");
  // The listing shows that no temporary file stays beside the original.
  EXPECT_EQ(host.shell("cat /root/.ssh/authorized_keys; ls /root/.ssh"),
            theirs + "\n" + ours + "\nauthorized_keys\n");

  // With the real grep back, the same call removes our line alone. Theirs keeps the newline it
  // gained when ours was added.
  host.shell("rm /usr/local/bin/grep");
  step(session, steps::uninstall_script(false, ours), "удаление");
  EXPECT_EQ(host.shell("cat /root/.ssh/authorized_keys"), theirs + "\n");
}

// The service as systemd runs it from the unit the installer wrote: as the
// service user, with its file limit and hardening, started again after it
// dies; and a unit systemd would refuse does not replace the running one.
TEST(Install, TheServiceRunsAsItsUnitSays) {
  TestHost host;
  const auto key = installer::generate_maintenance_key();
  ASSERT_TRUE(key) << key.error();
  // The whole installation runs here instead of single steps, without a progress callback.
  auto installed = installer::install(
      installer::InstallRequest{
          .host = host.address(),
          .ssh_port = host.ssh_port(),
          .user = "root",
          .auth = ssh::PasswordAuth{Secret(host.root_password())},
          .binary = installer::DaemonBinary{server_program_bytes(), "1.6.1"},
          .maintenance_public_key = key->public_line,
          .expected_host_fingerprint = std::nullopt,
          .daemon_port = daemon_port,
          .rotate_token = false,
      },
      nullptr);
  ASSERT_TRUE(installed) << installed.error();

  // nsenter puts the shell into the service's mount namespace, so the writes meet the file system
  // as the service sees it. The file /tmp/the-hosts is made outside first and must be invisible
  // inside, which shows a private /tmp. The file limit passes at 65536, or when the journal says
  // it was lowered to the value found.
  EXPECT_EQ(host.shell("touch /tmp/the-hosts; pid=$(pgrep -x zudiziv); ps -o user= -p $pid; "
                       "grep '^NoNewPrivs' /proc/$pid/status; "
                       // 65536, or the most a machine without CAP_SYS_RESOURCE allows.
                       "files=$(awk '/Max open files/ {print $4}' /proc/$pid/limits); "
                       "[ $files = 65536 ] || grep -q \"LimitNOFILE=65536 lowered to $files\" "
                       "/var/log/testhost/zudiziv.journal && echo files 65536; "
                       "nsenter -t $pid -m sh -c '"
                       "touch /usr/local/bin/x 2>/dev/null || echo system read-only; "
                       "touch /var/lib/ostel-talvor/x && echo state writable; "
                       "touch /root/x 2>/dev/null || echo home hidden; "
                       "[ -e /tmp/the-hosts ] || echo tmp private'"),
            "ostel-talvor\nNoNewPrivs:\t1\nfiles 65536\n"
            "system read-only\nstate writable\nhome hidden\ntmp private\n");

  // Killed, it is back after RestartSec (3 s) and answers again.
  EXPECT_EQ(host.shell("pid=$(pgrep -x zudiziv); kill -9 $pid; "
                       "for i in $(seq 150); do n=$(pgrep -x zudiziv || true); "
                       "[ -n \"$n\" ] && [ \"$n\" != $pid ] && break; sleep 0.1; done; "
                       "[ -n \"$n\" ] && [ \"$n\" != $pid ] && echo restarted; "
                       "grep -c 'code=killed, status=9' /var/log/testhost/zudiziv.journal"),
            "restarted\n1\n");
  // The wait above allows 150 rounds of 0.1 s, 15 s in all, against a restart delay of 3 s. A new
  // process is there by now, and the health check shows that it also answers.
  auto session = host.root_session();
  const auto health = session.run(steps::healthcheck_script(daemon_port));
  ASSERT_TRUE(health);
  EXPECT_EQ(steps::parse_kv(health->stdout_text)["HEALTH"], "ok") << health->stdout_text;

  // Units systemd refuses: the restart fails with systemd's words and the
  // running service stays; a unit changed without a reload is not in force.
  const std::string unit = steps::unit_file("0.0.0.0:" + std::to_string(daemon_port));
  // The text is taken by value, so the good unit stays unchanged for the next variant. The
  // searched part must occur in it: otherwise find gives npos and replace throws
  // std::out_of_range.
  const auto replace = [](std::string text, const std::string& what, const std::string& with) {
    text.replace(text.find(what), what.size(), with);
    return text;
  };
  // The three units have no ExecStart, a relative path in it, and an unknown word for Restart.
  for (const std::string& bad :
       {replace(unit, "ExecStart=/usr/local/bin/zudiziv\n", ""),
        replace(unit, "ExecStart=/usr/local/bin/zudiziv", "ExecStart=zudiziv"),
        replace(unit, "Restart=always", "Restart=sometimes")}) {
    const auto output = session.run(steps::systemd_script(bad));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->require("настройка автозапуска").error().text(),
              "настройка автозапуска: команда на сервере завершилась с кодом 1 — Failed to "
              "restart zudiziv.service: Unit zudiziv.service has a bad unit file setting.");
    // A refused restart does not stop the process that the earlier unit started.
    EXPECT_EQ(host.shell("systemctl is-active zudiziv"), "active\n");
  }
  // The file is written directly, with no daemon-reload after it. The quotes around END keep the
  // shell from expanding anything in the unit, and the unit's text must end in a newline, since
  // END has to stand on a line of its own.
  host.shell("cat > /etc/systemd/system/zudiziv.service <<'END'\n" +
             replace(unit, "ExecStart=/usr/local/bin/zudiziv", "ExecStart=/bin/false") + "END\n");
  // /bin/false exits at once, so a service that is active after the restart was started from the
  // definition still loaded, not from the file.
  const auto unreloaded = session.run("systemctl restart zudiziv; systemctl is-active zudiziv");
  ASSERT_TRUE(unreloaded);
  EXPECT_EQ(unreloaded->stdout_text, "active\n");
  EXPECT_TRUE(unreloaded->stderr_text.starts_with("Warning: The unit file"))
      << unreloaded->stderr_text;
}

// The answer is the value of FIREWALL, and calls are the commands the host logged, in order.
struct FirewallCase {
  const char* variant;
  std::string answer;
  std::vector<std::string> calls;
  friend void PrintTo(const FirewallCase& c, std::ostream* os) { *os << c.variant; }
};

class Firewall : public testing::TestWithParam<FirewallCase> {};

TEST_P(Firewall, OpensThePortWhereAFirewallIsActive) {
  TestHost host(GetParam().variant);
  auto session = host.root_session();
  const auto output = session.run(steps::firewall_script(daemon_port));
  ASSERT_TRUE(output);
  // The status is 0 even for ufw-failing: a port that could not be opened is told in the answer
  // and does not fail the script.
  EXPECT_EQ(output->exit_status, 0u);
  EXPECT_EQ(steps::parse_kv(output->stdout_text)["FIREWALL"], GetParam().answer);
  // Where no command was called the log may not exist; the text is then empty and lines_of gives
  // an empty list.
  EXPECT_EQ(lines_of(host.shell("cat /var/log/testhost/calls 2>/dev/null || true")),
            GetParam().calls);
}

// ufw is asked for its status before the port is allowed. firewalld needs the reload at the end,
// because a rule added with --permanent does not touch the running configuration until then.
INSTANTIATE_TEST_SUITE_P(
    Cases, Firewall,
    testing::Values(FirewallCase{"plain", "none", {}},
                    FirewallCase{"ufw", "ufw-opened", {"ufw status", "ufw allow 8443/tcp"}},
                    FirewallCase{"ufw-failing", "ufw-failed", {"ufw status", "ufw allow 8443/tcp"}},
                    FirewallCase{"firewalld",
                                 "firewalld-opened",
                                 {"firewall-cmd --state",
                                  "firewall-cmd --permanent "
                                  "--add-port=8443/tcp",
                                  "firewall-cmd --reload"}}),
    [](const auto& c) {
      std::string name = c.param.variant;
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

}  // namespace
