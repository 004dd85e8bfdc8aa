// What a script's result reads as: success gives its standard output, failure
// a line of its own that the user can act on; and the host-key decision.
#include <gtest/gtest.h>

#include "talvor/installer/ssh.hpp"

namespace ssh = talvor::installer::ssh;
using talvor::installer::HostKeyChanged;

namespace {

// One text field serves both outcomes, so a case does not say separately whether it expects
// success.
struct RequireCase {
  const char* name;
  ssh::CommandOutput output;
  std::string result;  // the standard output, or the error's text
  friend void PrintTo(const RequireCase& c, std::ostream* os) { *os << c.name; }
};

class Require : public testing::TestWithParam<RequireCase> {};

TEST_P(Require, ReportsTheFirstMeaningfulLine) {
  // The label given here opens the error text and does not appear in a success.
  const auto result = GetParam().output.require("установка программы");
  EXPECT_EQ(result ? *result : result.error().text(), GetParam().result);
}

// Status 0 returns standard output untouched, even with a warning on standard error. Otherwise the
// detail is the first line with text from standard error, then from standard output, then a fixed
// phrase when both are blank. In stderr_line_trimmed, "permission denied" therefore wins over the
// x on standard output, and "more" is left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, Require,
    testing::Values(
        RequireCase{"success_keeps_output_untrimmed", {" out \n", "warning\n", 0}, " out \n"},
        RequireCase{"stderr_line_trimmed",
                    {"x", "\n   \n   permission denied   \nmore\n", 1},
                    "установка программы: команда на сервере завершилась с кодом 1 — permission "
                    "denied"},
        RequireCase{"stdout_when_stderr_blank",
                    {"\r\n first \r\nsecond", " \n", 2},
                    "установка программы: команда на сервере завершилась с кодом 2 — first"},
        RequireCase{"nothing_and_no_status",
                    {"", "", 255},
                    "установка программы: команда на сервере завершилась с кодом 255 — сервер не "
                    "вернул подробностей"},
        RequireCase{"unicode_space_is_blank",
                    {"", "\xC2\xA0\xE3\x80\x80\nreal", 3},
                    "установка программы: команда на сервере завершилась с кодом 3 — real"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(FirstMeaningfulLine, NoneInBlankText) {
  EXPECT_EQ(ssh::first_meaningful_line(""), std::nullopt);
  EXPECT_EQ(ssh::first_meaningful_line(" \n\t\r\n"), std::nullopt);
  // A last line without a newline counts as a line.
  EXPECT_EQ(ssh::first_meaningful_line("\n\nlast"), "last");
}

// The expected field is the recorded fingerprint; nullopt means that none was recorded.
struct HostKeyCase {
  const char* name;
  std::optional<std::string> expected;
  bool accepted;
  friend void PrintTo(const HostKeyCase& c, std::ostream* os) { *os << c.name; }
};

class CheckHostKey : public testing::TestWithParam<HostKeyCase> {};

const std::string presented = "SHA256:mquDNS3wXQo/b8XfpClvuyjKy87LwlfiEqvmskjAzAY";

TEST_P(CheckHostKey, AcceptsOnlyTheRecordedKey) {
  const auto checked = ssh::check_host_key(GetParam().expected, presented);
  ASSERT_EQ(checked.has_value(), GetParam().accepted);
  if (!checked) {
    // Expected holds a value here: the case without one must be accepted, so the assertion above
    // would already have stopped the test.
    EXPECT_EQ(checked.error(), (HostKeyChanged{*GetParam().expected, presented}));
  }
}

// The comparison is exact, because base64 tells m from M. An empty string counts as a recorded
// value that matches no key, whereas nullopt accepts the key presented on first contact.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckHostKey,
    testing::Values(HostKeyCase{"first_contact", std::nullopt, true},
                    HostKeyCase{"same_key", presented, true},
                    HostKeyCase{"case_differs",
                                "SHA256:MquDNS3wXQo/b8XfpClvuyjKy87LwlfiEqvmskjAzAY", false},
                    HostKeyCase{"one_character_differs",
                                "SHA256:mquDNS3wXQo/b8XfpClvuyjKy87LwlfiEqvmskjAzAZ", false},
                    HostKeyCase{"empty_matches_nothing", "", false}),
    [](const auto& c) { return std::string(c.param.name); });

// display_text is found by argument-dependent lookup, through the namespace of its argument.
TEST(HostKeyChanged, NamesBothKeys) {
  EXPECT_EQ(display_text(HostKeyChanged{"SHA256:old", "SHA256:new"}),
            "ключ сервера изменился (ожидался SHA256:old, получен SHA256:new) — подключение "
            "остановлено");
}

}  // namespace
