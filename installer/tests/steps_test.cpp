// The step scripts as shell text: every one is valid POSIX shell, and a text
// from outside that reaches one stays one word, whatever it holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "talvor/installer/steps.hpp"
#include "talvor/installer/upload_nonce.hpp"

namespace steps = talvor::installer::steps;

namespace {

struct ShellRun {
  int status = -1;
  std::string out;
};

// Runs `sh {flags} file` on the script and collects its standard output.
ShellRun run_sh(const std::string& script, const std::string& flags = "") {
  char path[] = "/tmp/talvor-script-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  std::ofstream(path) << script;
  ShellRun run;
  FILE* pipe = popen(("sh " + flags + " " + path).c_str(), "r");
  char buffer[4096];
  std::size_t n = 0;
  while (pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, n);
  if (pipe != nullptr) run.status = pclose(pipe);
  unlink(path);
  return run;
}

TEST(ShQuote, WritesTheApostropheOutsideTheQuotes) {
  EXPECT_EQ(steps::sh_quote("it's"), "'it'\\''s'");
  EXPECT_EQ(steps::sh_quote(""), "''");
}

TEST(ShQuote, TheShellReadsBackExactlyTheText) {
  for (const std::string text :
       {"plain", "two words", "it's", "''", "$(touch /tmp/talvor-quoted)", "`id`", "a\"b",
        "back\\slash", "semi;colon && more", "new\nline", "$HOME ${PATH} *", "-n", "",
        "ключ ssh-ed25519 AAAA ostel-talvor-wizard"}) {
    const ShellRun run = run_sh("printf '%s' " + steps::sh_quote(text));
    EXPECT_EQ(run.status, 0) << text;
    EXPECT_EQ(run.out, text);
  }
  EXPECT_NE(access("/tmp/talvor-quoted", F_OK), 0) << "a quoted text ran as a command";
}

struct ScriptCase {
  const char* name;
  std::string script;
  friend void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }
};

class EveryScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(EveryScript, IsValidShell) {
  EXPECT_EQ(run_sh(GetParam().script, "-n").status, 0) << GetParam().script;
}

TEST_P(EveryScript, EndsItsLastLine) {
  EXPECT_TRUE(GetParam().script.ends_with("\n"));
}

const std::string key_line = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIK0Nz ostel-talvor-wizard";

INSTANTIATE_TEST_SUITE_P(
    Cases, EveryScript,
    testing::Values(
        ScriptCase{"preflight", steps::preflight_script()},
        ScriptCase{"maintenance_key", steps::maintenance_key_script(key_line)},
        ScriptCase{"maintenance_key_hostile", steps::maintenance_key_script("x'; reboot; '")},
        ScriptCase{"provision", steps::provision_script()},
        ScriptCase{"install_staged",
                   steps::install_staged_script(steps::staging_path("0123456789abcdef"),
                                                std::string(64, 'e'))},
        ScriptCase{"identity_init", steps::identity_script(false)},
        ScriptCase{"identity_rotate", steps::identity_script(true)},
        ScriptCase{"systemd", steps::systemd_script(steps::unit_file("0.0.0.0:8443"))},
        ScriptCase{"firewall", steps::firewall_script(8443)},
        ScriptCase{"healthcheck", steps::healthcheck_script(8443)},
        ScriptCase{"uninstall_purge_and_key", steps::uninstall_script(true, key_line)},
        ScriptCase{"uninstall_keep_state_no_key", steps::uninstall_script(false, std::nullopt)}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(UploadNonce, SixteenHexDigitsNeverTheSame) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const auto nonce = talvor::installer::upload_nonce();
    ASSERT_TRUE(nonce) << nonce.error();
    EXPECT_TRUE(std::regex_match(*nonce, std::regex("[0-9a-f]{16}"))) << *nonce;
    seen.insert(*nonce);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(steps::staging_path("00ff"), "/tmp/zudiziv-upload-00ff");
}

}  // namespace
