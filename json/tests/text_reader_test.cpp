// The text reader's syntax rules and positions, read as generic values.
#include <gtest/gtest.h>

#include <string>

#include "talvor/json/codec.hpp"

namespace json = talvor::json;

namespace {

struct SyntaxCase {
  const char* name;
  std::string text;
  const char* error;  // nullptr: the text reads
  friend void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }
};

class TextSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(TextSyntax, ReadsOrRefusesWithPosition) {
  const auto& c = GetParam();
  const auto result = json::parse_text(c.text);
  if (c.error == nullptr) {
    EXPECT_TRUE(result.has_value()) << result.error().message;
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.error);
  }
}

std::string nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextSyntax,
    testing::Values(
        SyntaxCase{"white_space_after_value", "{\"a\":1} \n\t\r ", nullptr},
        SyntaxCase{"second_value", "{\"a\":1} 2", "trailing characters at line 1 column 9"},
        SyntaxCase{"second_line_trailing", "[1]\n x", "trailing characters at line 2 column 2"},
        SyntaxCase{"empty", "", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"only_space", "   ", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"bare_word", "nul", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"wrong_word", "nulx", "expected ident at line 1 column 4"},
        SyntaxCase{"single_quotes", "['a']", "expected value at line 1 column 2"},
        SyntaxCase{"trailing_comma_array", "[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"trailing_comma_object", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        SyntaxCase{"missing_colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
        SyntaxCase{"key_not_string", "{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"missing_comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{"unclosed_object", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        SyntaxCase{"unclosed_array", "[1", "EOF while parsing a list at line 1 column 2"},
        SyntaxCase{"leading_zero", "01", "invalid number at line 1 column 2"},
        SyntaxCase{"bare_minus", "-x", "invalid number at line 1 column 2"},
        SyntaxCase{"huge_float", "1e400", "number out of range at line 1 column 5"},
        SyntaxCase{"tiny_float_underflows", "1e-400", nullptr},
        SyntaxCase{"bad_escape", "\"\\x\"", "invalid escape at line 1 column 3"},
        SyntaxCase{"raw_newline_in_string", "\"a\nb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
                   "column 0"},
        SyntaxCase{"invalid_utf8", "\"\xff\"", "invalid unicode code point at line 1 column 2"},
        SyntaxCase{"overlong_utf8", "\"\xc0\xaf\"",
                   "invalid unicode code point at line 1 column 2"},
        SyntaxCase{"encoded_surrogate", "\"\xed\xa0\x80\"",
                   "invalid unicode code point at line 1 column 2"},
        SyntaxCase{"lone_low_surrogate", "\"\\udc00\"",
                   "lone leading surrogate in hex escape at line 1 column 7"},
        SyntaxCase{"surrogate_pair", "\"\\ud834\\udd1e\"", nullptr},
        SyntaxCase{"depth_127", nested(127), nullptr},
        SyntaxCase{"depth_128", nested(128), "recursion limit exceeded at line 1 column 128"},
        SyntaxCase{"depth_100000", std::string(100000, '['),
                   "recursion limit exceeded at line 1 column 128"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(TextReader, KeepsTheKindOfEachNumberLexeme) {
  const auto v =
      json::parse_text("[5, -5, 5.0, 1e2, -0, 18446744073709551615, 18446744073709551616]");
  ASSERT_TRUE(v.has_value());
  const auto& items = v->as_array();
  using K = json::Number::Kind;
  const K kinds[] = {K::Unsigned, K::Signed, K::Float, K::Float, K::Float, K::Unsigned, K::Float};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].as_number().kind, kinds[i]) << "element " << i;
  }
  EXPECT_TRUE(std::signbit(items[4].as_number().f));
}

TEST(TextReader, DecodesEscapesAndKeepsUtf8) {
  const auto v = json::from_text<std::string>(R"("a\"\\\/\b\f\n\r\t\u00e9\ud834\udd1e – ок")");
  ASSERT_TRUE(v.has_value()) << v.error().message;
  EXPECT_EQ(*v, "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9d\x84\x9e \xe2\x80\x93 \xd0\xbe\xd0\xba");
}

TEST(TextReader, BufferedContentKeepsRepeatedKeysInOrder) {
  const auto v = json::parse_text(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v.has_value());
  const auto& members = v->as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[2].key, "b");

  const auto tree = json::to_tree(*v);
  const auto& sorted = tree.as_object();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].key, "a");
  EXPECT_EQ(sorted[1].key, "b");
  EXPECT_EQ(sorted[1].value.as_number().u, 3u) << "the last of a repeated key wins";
}

}  // namespace
