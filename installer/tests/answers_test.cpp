// The script answers: lines KEY=VALUE, the preflight's facts and the refusals
// they earn, and the program's identity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talvor/installer/answers.hpp"
#include "talvor/json/codec.hpp"

namespace steps = talvor::installer::steps;
namespace proto = talvor::proto;

namespace {

// Each line splits at its first equals sign and both sides are trimmed, carriage return included.
// A line without the sign is dropped.
TEST(ParseKv, ReadsKeyValueLines) {
  const auto kv = steps::parse_kv(
      " ARCH = x86_64 \r\n"
      "A=1=2\n"
      "no equals sign here\n"
      "X=1\n"
      "X=2\n"
      "EMPTY=\n"
      "\xC2\xA0SPACED\xC2\xA0=\xE3\x80\x80value\xE3\x80\x80");
  EXPECT_EQ(kv.at("ARCH"), "x86_64");
  EXPECT_EQ(kv.at("A"), "1=2");
  // A repeated key keeps its last value.
  EXPECT_EQ(kv.at("X"), "2");
  EXPECT_EQ(kv.at("EMPTY"), "");
  // The key stands between U+00A0 and the value between U+3000, so trimming ASCII space alone
  // would not find SPACED.
  EXPECT_EQ(kv.at("SPACED"), "value");
  // Seven lines went in; the one without an equals sign adds no key and X counts once, which
  // leaves five.
  EXPECT_EQ(kv.size(), 5u);
}

// A refusal as the interface receives it: its code name and params as JSON
// (a number stays a number).
std::string shown(const proto::Refusal& r) {
  std::string out = std::string(proto::as_str(r.code()));
  for (const auto& [key, value] : r.params()) {
    // A string parameter keeps its JSON quotes, as in arch="aarch64", while a number is bare, as
    // in mb=120. The expected texts below rely on this and on the order in which params() gives
    // the keys.
    out += " " + key + "=" + talvor::json::to_text(value);
  }
  return out;
}

// The answer is the script's raw text, and blockers holds the shown() form of the refusals
// expected from it, in order.
struct PreflightCase {
  const char* name;
  std::string answer;
  std::vector<std::string> blockers;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
  // failure would dump the struct as bytes.
  friend void PrintTo(const PreflightCase& c, std::ostream* os) { *os << c.name; }
};

class PreflightBlockers : public testing::TestWithParam<PreflightCase> {};

TEST_P(PreflightBlockers, InTheirOrder) {
  std::vector<std::string> got;
  for (const auto& r : steps::parse_preflight(GetParam().answer).blockers())
    got.push_back(shown(r));
  EXPECT_EQ(got, GetParam().blockers);
}

// These facts pass the three checks that an empty answer fails, so a case that appends lines to
// them tests just those lines.
const std::string fit = "ARCH=x86_64\nSYSTEMD=yes\nSHA256SUM=yes\n";

// The disk refusal needs a readable number below 500: empty, 12MB and 18446744073709551616, one
// past the largest 64-bit value, count as unknown and refuse nothing. The login refusal likewise
// needs a readable id other than 0. A missing ARCH, SYSTEMD or SHA256SUM does refuse. In the tools
// case install and chown share coreutils, so four tools give three packages, each named once in
// the order first needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreflightBlockers,
    testing::Values(
        PreflightCase{"fit_server", fit + "FREE_MB=20000\n", {}},
        PreflightCase{"several_in_order",
                      "ARCH=aarch64\nSYSTEMD=no\nSHA256SUM=yes\nFREE_MB=120\n",
                      {"preflight_arch arch=\"aarch64\"", "preflight_no_systemd",
                       "preflight_low_disk mb=120"}},
        PreflightCase{"empty_answer",
                      "",
                      {"preflight_arch arch=\"неизвестен\"", "preflight_no_systemd",
                       "preflight_no_sha256sum"}},
        PreflightCase{"yes_is_case_sensitive",
                      "ARCH=x86_64\nSYSTEMD=YES\nSHA256SUM=yes\n",
                      {"preflight_no_systemd"}},
        PreflightCase{"df_failed_gives_no_disk_refusal", fit + "FREE_MB=\n", {}},
        PreflightCase{"exactly_500_is_enough", fit + "FREE_MB=500\n", {}},
        PreflightCase{"499_is_not", fit + "FREE_MB=499\n", {"preflight_low_disk mb=499"}},
        PreflightCase{"plus_sign_read", fit + "FREE_MB=+12\n", {"preflight_low_disk mb=12"}},
        PreflightCase{"not_a_number_is_unknown", fit + "FREE_MB=12MB\n", {}},
        PreflightCase{"overflow_is_unknown", fit + "FREE_MB=18446744073709551616\n", {}},
        PreflightCase{"root_login", fit + "LOGIN_UID=0\nLOGIN_USER=root\n", {}},
        PreflightCase{"login_not_root",
                      fit + "LOGIN_UID=1000\nLOGIN_USER=deploy\n",
                      {"preflight_not_root user=\"deploy\""}},
        PreflightCase{"unnamed_login_shows_its_id",
                      fit + "LOGIN_UID=1000\nLOGIN_USER=\n",
                      {"preflight_not_root user=\"uid 1000\""}},
        PreflightCase{"unreadable_id_is_unknown", fit + "LOGIN_UID=-1\nLOGIN_USER=x\n", {}},
        PreflightCase{"tools_missing_with_their_packages",
                      fit + "MISSING_TOOLS=curl su install chown \n",
                      {"preflight_missing_tools packages=\"curl util-linux coreutils\" "
                       "tools=\"curl, su, install, chown\""}},
        PreflightCase{"no_tool_missing", fit + "MISSING_TOOLS=\n", {}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ParsePreflight, ReadsTheInstalledProgram) {
  const auto p =
      steps::parse_preflight("OS=debian 12\nINSTALLED=yes\nINSTALLED_VERSION=1.6.0\nFREE_MB=800\n");
  EXPECT_EQ(p.os, "debian 12");
  EXPECT_TRUE(p.installed);
  EXPECT_EQ(p.installed_version, "1.6.0");
  EXPECT_EQ(p.free_mb, 800u);
  // A missing OS still gets a word to show, whereas a missing version below becomes nullopt, the
  // value for which downgrade_blocker gives no refusal.
  EXPECT_EQ(steps::parse_preflight("").os, "unknown");
  // A program that could not tell its version is no version at all.
  for (const char* answer : {"INSTALLED_VERSION=unknown", "INSTALLED_VERSION=", ""}) {
    EXPECT_EQ(steps::parse_preflight(answer).installed_version, std::nullopt) << answer;
  }
}

TEST(PreflightBlockers, MessagesNameTheFacts) {
  // The last line has no newline and is still read: FREE_MB=42 earns the third refusal.
  const auto blockers =
      steps::parse_preflight("ARCH=armv7l\nSYSTEMD=yes\nSHA256SUM=no\nFREE_MB=42").blockers();
  // The lines below index three elements, so a shorter list has to stop the test here.
  ASSERT_EQ(blockers.size(), 3u);
  EXPECT_EQ(blockers[0].message(), "процессор armv7l не поддерживается — нужен x86_64");
  EXPECT_EQ(blockers[1].message(), "не найден sha256sum (coreutils)");
  EXPECT_EQ(blockers[2].message(), "мало места на диске: 42 МБ (нужно ≥500 МБ)");
}

// What the server wrote reaches the refusal printable: its control bytes
// escaped, a broken UTF-8 sequence replaced, a long word cut.
TEST(PreflightBlockers, TheServersWordsArePrintable) {
  struct Case {
    std::string answer;
    std::string message;
  };
  // Byte F0 opens a four-byte UTF-8 sequence that 12 cannot continue, so each F0 becomes U+FFFD
  // and the control byte 12 is escaped. The 300 letters are cut to 200 plus an ellipsis. Only the
  // first refusal is compared, so the cases about the login and the tools carry facts that pass
  // the earlier checks.
  const Case cases[] = {
      {"ARCH=\xf0\x12\xf0\n", "процессор \uFFFD\\u{12}\uFFFD не поддерживается — нужен x86_64"},
      {"ARCH=x86_64\nSYSTEMD=yes\nSHA256SUM=yes\nLOGIN_UID=1000\nLOGIN_USER=a\x1b[2Jb",
       "вход выполнен под a\\u{1b}[2Jb, а установке нужен root: войдите как root (sudo "
       "установщик не использует)"},
      {"ARCH=x86_64\nSYSTEMD=yes\nSHA256SUM=yes\nMISSING_TOOLS=cu\x07rl",
       "на сервере нет программ, нужных установке: cu\\u{7}rl — установите их (Debian, "
       "Ubuntu: apt install cu\\u{7}rl)"},
      {"ARCH=" + std::string(300, 'a'),
       "процессор " + std::string(200, 'a') + "… не поддерживается — нужен x86_64"},
  };
  for (const Case& c : cases) {
    const auto blockers = steps::parse_preflight(c.answer).blockers();
    // front() below needs at least one element.
    ASSERT_FALSE(blockers.empty()) << c.answer;
    EXPECT_EQ(blockers.front().message(), c.message);
  }
}

// The long line at the end holds 119 one-byte letters and then ё, which takes two bytes: a cut
// after 120 bytes would split it, so the expected text drops it whole.
TEST(ReadPreflight, ALoginShellThatPrintsIsRefusedWithItsLine) {
  // This answer earns no refusal by itself, as the empty login output below confirms, so a refusal
  // can come only from what the login shell printed.
  const std::string fit_answer = "ARCH=x86_64\nSYSTEMD=yes\nSHA256SUM=yes\nLOGIN_UID=0\n";
  const auto line_of = [&](const std::string& login_output) -> std::optional<std::string> {
    // The braces give standard output, standard error, exit status and the login shell's output;
    // only the last varies.
    const auto blockers = steps::read_preflight({fit_answer, "", 0, login_output}).blockers();
    if (blockers.empty()) return std::nullopt;
    // ASSERT_EQ would not compile here, because it returns void from a lambda that returns a
    // value.
    EXPECT_EQ(proto::as_str(blockers.front().code()), "preflight_login_output");
    // to_text adds JSON quotes, hence the escaped quotes in the expected lines.
    return talvor::json::to_text(blockers.front().params().at("line"));
  };
  EXPECT_EQ(line_of(""), std::nullopt);
  // The first line with text is reported, trimmed, rather than the blank one before it. Output
  // without text still gives a refusal, with an empty line.
  EXPECT_EQ(line_of("\n  Welcome!  \r\nsecond\n"), "\"Welcome!\"");
  // Even a blank line breaks the upload.
  EXPECT_EQ(line_of("\n"), "\"\"");
  // A long line is cut, never inside a character.
  EXPECT_EQ(line_of(std::string(119, 'x') + "ё and more"), "\"" + std::string(119, 'x') + "…\"");
}

// A SHA-256 digest in hex has 64 digits, two for each of its 32 bytes.
const std::string pin(64, 'a');

// The has_token field is compared only where valid is true.
struct IdentityCase {
  const char* name;
  std::string answer;
  bool valid;
  bool has_token;
  friend void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }
};

class ParseIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(ParseIdentity, NeedsAPinOfHexDigits) {
  const auto identity = steps::parse_identity(GetParam().answer);
  ASSERT_EQ(identity.has_value(), GetParam().valid);
  if (!identity) {
    EXPECT_EQ(identity.error().text(), "daemon did not report a valid SPKI fingerprint");
    // A refused answer holds no identity, so there is no token to look at.
    return;
  }
  EXPECT_EQ(identity->pairing_token.has_value(), GetParam().has_token);
}

// The pin is required and the token is not: a pin of 63 digits or one with a g refuses the whole
// answer, whereas a token of 63 characters is merely dropped. Hex digits are asked of the pin
// alone, since t passes in a token, and upper case is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIdentity,
    testing::Values(
        IdentityCase{
            "pin_and_token",
            "ZUDIZIV_SPKI_SHA256=" + pin + "\nZUDIZIV_PAIRING_TOKEN=" + std::string(64, 't'), true,
            true},
        IdentityCase{"upper_case_pin", "ZUDIZIV_SPKI_SHA256=" + std::string(64, 'F'), true, false},
        IdentityCase{
            "token_of_63_dropped",
            "ZUDIZIV_SPKI_SHA256=" + pin + "\nZUDIZIV_PAIRING_TOKEN=" + std::string(63, 't'), true,
            false},
        IdentityCase{"pin_of_63", "ZUDIZIV_SPKI_SHA256=" + std::string(63, 'a'), false, false},
        IdentityCase{"pin_with_g", "ZUDIZIV_SPKI_SHA256=g" + std::string(63, 'a'), false, false},
        IdentityCase{"no_pin", "ZUDIZIV_VERSION=1.6.1", false, false}),
    [](const auto& c) { return std::string(c.param.name); });

// The pin is not normalised: 32 capital A and 32 small b come back as they were printed.
TEST(ParseIdentity, KeepsWhatTheProgramPrinted) {
  const std::string mixed = std::string(32, 'A') + std::string(32, 'b');
  const auto identity =
      steps::parse_identity("ZUDIZIV_VERSION=1.6.1\nZUDIZIV_SPKI_SHA256=" + mixed);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->spki_sha256, mixed);
  EXPECT_EQ(identity->version, "1.6.1");
  // A missing version reads as empty text, not as an error.
  EXPECT_EQ(steps::parse_identity("ZUDIZIV_SPKI_SHA256=" + pin)->version, "");
}

}  // namespace
