// Text from outside: invalid bytes become U+FFFD one maximal subpart at a
// time, and white space is the Unicode property, not just ASCII.
#include <gtest/gtest.h>

#include <string>

#include "talvor/json/utf8.hpp"

namespace json = talvor::json;

namespace {

// The three UTF-8 bytes of U+FFFD. As this is a plain pointer, the tables wrap the first operand
// in std::string before using +.
constexpr const char* fffd = "\xEF\xBF\xBD";

struct LossyCase {
  const char* name;
  std::string bytes;
  std::string text;
  friend void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }
};

class LossyUtf8 : public testing::TestWithParam<LossyCase> {};

TEST_P(LossyUtf8, ReplacesEachMaximalSubpart) {
  EXPECT_EQ(json::lossy_utf8(GetParam().bytes), GetParam().text);
}

// A maximal subpart is the longest prefix that could still begin a valid character, and it becomes
// one replacement. E2 82 could start a three-byte character, so it yields one. C0 can start
// nothing, ED cannot be followed by A0, nor F4 by 90, so in those cases each byte is replaced on
// its own: two, three and four replacements. The literal before "a" is split because a is a hex
// digit and would extend the \x82 escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LossyUtf8,
    testing::Values(LossyCase{"valid_text_unchanged", "ok — \xD0\xBE\xD0\xBA \xF0\x9F\x98\x80",
                              "ok — \xD0\xBE\xD0\xBA \xF0\x9F\x98\x80"},
                    LossyCase{"stray_byte", "bad \xff byte", std::string("bad ") + fffd + " byte"},
                    LossyCase{"truncated_three_bytes_is_one", "x\xE2\x82", std::string("x") + fffd},
                    LossyCase{"truncated_then_ascii",
                              "\xE2\x82"
                              "a",
                              std::string(fffd) + "a"},
                    LossyCase{"overlong_two_bytes", "\xC0\xAF", std::string(fffd) + fffd},
                    LossyCase{"surrogate", "\xED\xA0\x80", std::string(fffd) + fffd + fffd},
                    LossyCase{"above_unicode", "\xF4\x90\x80\x80",
                              std::string(fffd) + fffd + fffd + fffd},
                    LossyCase{"lone_continuation", "\x80z", std::string(fffd) + "z"}),
    [](const auto& c) { return std::string(c.param.name); });

struct TrimCase {
  const char* name;
  std::string text;
  std::string trimmed;
  friend void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }
};

class TrimUnicodeSpace : public testing::TestWithParam<TrimCase> {};

// Only the ends are trimmed; the space inside "x y" stays.
TEST_P(TrimUnicodeSpace, DropsWhiteSpaceAtBothEnds) {
  EXPECT_EQ(json::trim_unicode_space(GetParam().text), GetParam().trimmed);
}

// The multi-byte spaces are U+00A0, U+3000, U+0085 and U+202F. U+200B lacks the White_Space
// property despite its name, so it is kept. An invalid byte is not a space either: it stops the
// trimming and is returned unchanged, not replaced as lossy_utf8 would do.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimUnicodeSpace,
    testing::Values(TrimCase{"ascii", " \t x y \r\n", "x y"},
                    TrimCase{"no_break_and_ideographic", "\xC2\xA0x\xE3\x80\x80", "x"},
                    TrimCase{"next_line_and_narrow_no_break", "\xC2\x85x\xE2\x80\xAF", "x"},
                    TrimCase{"zero_width_space_is_no_white_space", "\xE2\x80\x8Bx",
                             "\xE2\x80\x8Bx"},
                    TrimCase{"only_space", " \xC2\xA0 ", ""},
                    TrimCase{"invalid_byte_kept", " \xff ", "\xff"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
