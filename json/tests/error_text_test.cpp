// A value from outside quoted in an error text: cut to 200 characters with
// "…", control characters escaped, so a 10 MB argument full of NUL bytes
// comes back as a short, printable message.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "talvor/json/codec.hpp"
#include "talvor/json/error_text.hpp"

namespace json = talvor::json;

namespace {

struct QuoteCase {
  const char* name;
  std::string value;
  json::QuoteMark mark;
  std::string quoted;
  friend void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }
};

class QuotedInError : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedInError, CutsAndEscapes) {
  EXPECT_EQ(json::quoted_in_error(GetParam().value, GetParam().mark), GetParam().quoted);
}

const std::string a200(200, 'a');
// 200 two-byte letters: the cut counts characters, not bytes.
std::string cyrillic(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "ж";
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedInError,
    testing::Values(QuoteCase{"empty", "", json::QuoteMark::Escaped, ""},
                    QuoteCase{"plain", "BTCUSDT", json::QuoteMark::Escaped, "BTCUSDT"},
                    QuoteCase{"quote_escaped", R"(a"b)", json::QuoteMark::Escaped, R"(a\"b)"},
                    QuoteCase{"quote_as_is", R"(a"b)", json::QuoteMark::AsIs, R"(a"b)"},
                    QuoteCase{"backslash", R"(a\nb)", json::QuoteMark::AsIs, R"(a\\nb)"},
                    QuoteCase{"controls", std::string("a\n\r\t\0\x01\x1f\x7f", 8),
                              json::QuoteMark::AsIs, R"(a\n\r\t\0\u{1}\u{1f}\u{7f})"},
                    QuoteCase{"exactly_200", a200, json::QuoteMark::Escaped, a200},
                    QuoteCase{"201_cut", a200 + "b", json::QuoteMark::Escaped, a200 + "…"},
                    QuoteCase{"cyrillic_200", cyrillic(200), json::QuoteMark::Escaped,
                              cyrillic(200)},
                    QuoteCase{"cyrillic_201_cut_on_a_boundary", cyrillic(201),
                              json::QuoteMark::Escaped, cyrillic(200) + "…"},
                    // Escapes lengthen the text but the cut counts the value's own characters.
                    QuoteCase{"nul_bytes_cut", std::string(300, '\0'), json::QuoteMark::AsIs,
                              [] {
                                std::string out;
                                for (int i = 0; i < 200; ++i) out += "\\0";
                                return out + "…";
                              }()}),
    [](const auto& c) { return std::string(c.param.name); });

// A server's own text shown as text: bounded, its white space and backslashes
// as written, only what a terminal would act on escaped.
struct ShownCase {
  const char* name;
  std::string text;
  std::size_t max_chars;
  std::string shown;
  friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class ShownText : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, CutsAndEscapesOnce) {
  const std::string once = json::shown_text(GetParam().text, GetParam().max_chars);
  EXPECT_EQ(once, GetParam().shown);
  // Shown again (a text that passes two layers) it stays as it is.
  EXPECT_EQ(json::shown_text(once, GetParam().max_chars), once);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownText,
    testing::Values(
        ShownCase{"plain", "Bad Gateway", 20, "Bad Gateway"},
        ShownCase{"white_space_and_backslashes_kept", " a\r\n\tb\\n ", 20, " a\r\n\tb\\n "},
        ShownCase{"c0_del_and_c1_escaped", std::string("\x1b[2J\0\x7f\xc2\x9b\xc2\xa0", 10), 80,
                  "\\u{1b}[2J\\u{0}\\u{7f}\\u{9b}\xc2\xa0"},
        ShownCase{"cut_counts_characters", cyrillic(11), 10, cyrillic(10) + "…"},
        ShownCase{"an_escape_that_would_pass_the_limit_is_left_out", "abcd\x1b", 9, "abcd…"},
        ShownCase{"exactly_at_the_limit", "abcd\x1b", 10, "abcd\\u{1b}"}),
    [](const auto& c) { return std::string(c.param.name); });

// A huge value of every reader that quotes one: the message stays short and
// holds no raw control byte.
TEST(QuotedInError, ReadersQuoteAHugeValueShortAndPrintable) {
  const std::string nuls(10'000'000, '\0');
  const auto from_text = json::from_text<double>("\"" + std::string(10'000'000, 'x') + "\"");
  const auto from_tree = json::from_tree<std::uint32_t>(json::Value(nuls));
  const json::Error unknown = json::Source::unknown_variant(nuls, "`buy` or `sell`");
  ASSERT_FALSE(from_text.has_value());
  ASSERT_FALSE(from_tree.has_value());
  for (const json::Error& error : {from_text.error(), from_tree.error(), unknown}) {
    EXPECT_LT(error.message.size(), 500u) << error.message.substr(0, 500);
    EXPECT_EQ(error.message.find('\0'), std::string::npos);
    EXPECT_NE(error.message.find("…"), std::string::npos) << error.message;
  }
  EXPECT_TRUE(from_text.error().message.starts_with("invalid type: string \"xxx"));
  EXPECT_NE(from_text.error().message.find("x…\", expected f64"), std::string::npos);
}

}  // namespace
