// The text reader's syntax rules and positions, read as generic values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "talvor/json/codec.hpp"

namespace json = talvor::json;

namespace {

// One text and the exact outcome of parsing it, position included.
struct SyntaxCase {
  const char* name;
  std::string text;
  const char* error;  // nullptr: the text reads
  // GoogleTest finds this by argument-dependent lookup and prints the name in place of the text,
  // which in depth_100000 is 100000 bytes long.
  friend void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }
};

class TextSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(TextSyntax, ReadsOrRefusesWithPosition) {
  const auto& c = GetParam();
  const auto result = json::parse_text(c.text);
  if (c.error == nullptr) {
    // The streamed operand is evaluated only when the expectation fails, so error() is not called
    // on a result that holds a value.
    EXPECT_TRUE(result.has_value()) << result.error().message;
  } else {
    // Must be an ASSERT: the next line calls error(), which needs a failed result.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.error);
  }
}

// Builds balanced arrays, so nested(2) is "[[]]". With the brackets matched, depth is the only
// reason such a text can be refused.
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

// A fraction or exponent makes a number a Float even when its value is whole, as in 5.0 and 1e2.
// An integer past 18446744073709551615 also falls back to Float.
TEST(TextReader, KeepsTheKindOfEachNumberLexeme) {
  const auto v =
      json::parse_text("[5, -5, 5.0, 1e2, -0, 18446744073709551615, 18446744073709551616]");
  ASSERT_TRUE(v.has_value());
  const auto& items = v->as_array();
  using K = json::Number::Kind;
  // One entry per element of the text, in the same order; the loop runs over the items and indexes
  // this array, so both must grow together.
  const K kinds[] = {K::Unsigned, K::Signed, K::Float, K::Float, K::Float, K::Unsigned, K::Float};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].as_number().kind, kinds[i]) << "element " << i;
  }
  // Negative zero has to be a Float because an integer cannot hold its sign.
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
  // The buffered form is a list of members, not a map, so both "b" entries survive in the order
  // they were written.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[2].key, "b");

  // to_tree is the step that sorts and removes duplicates: b:1, a:2, b:3 becomes a:2, b:3.
  const auto tree = json::to_tree(*v);
  const auto& sorted = tree.as_object();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].key, "a");
  EXPECT_EQ(sorted[1].key, "b");
  EXPECT_EQ(sorted[1].value.as_number().u, 3u) << "the last of a repeated key wins";
}

// The reader's float against glibc's strtod, which rounds correctly. A
// refused literal must be one strtod finds too large.
void expect_float_as_strtod(const std::string& literal) {
  const auto read = json::from_text<double>(literal);
  errno = 0;
  const double expected = std::strtod(literal.c_str(), nullptr);
  // Infinity is the only result that permits a refusal. A literal too small for a double becomes
  // zero or a subnormal in strtod, and the reader must accept it with the same result.
  if (std::isinf(expected)) {
    ASSERT_FALSE(read.has_value()) << literal;
    // Searching backwards from index 0 can match only at the start, so this checks the prefix and
    // leaves the position after it free.
    EXPECT_EQ(read.error().message.rfind("number out of range", 0), 0u) << literal;
    return;
  }
  ASSERT_TRUE(read.has_value()) << literal << ": " << read.error().message;
  std::uint64_t got_bits, expected_bits;
  // Comparing bit patterns makes the check exact and tells -0.0 from 0.0, which == would treat as
  // equal.
  std::memcpy(&got_bits, &*read, sizeof got_bits);
  std::memcpy(&expected_bits, &expected, sizeof expected_bits);
  EXPECT_EQ(got_bits, expected_bits) << literal;
}

TEST(TextReader, FloatsAreCorrectlyRounded) {
  // Halfway cases, the edges of the range, subnormals, long significands
  // whose dropped digits decide the rounding, and digit runs that cross the
  // reader's eight-byte steps.
  for (const char* literal : {"0.1",
                              "0.3",
                              "1.5",
                              "9007199254740993.0",
                              "9007199254740995.0",
                              "2.2250738585072011e-308",
                              "2.2250738585072014e-308",
                              "4.9e-324",
                              "2.4703282292062327e-324",
                              "2.4703282292062328e-324",
                              "1.7976931348623157e308",
                              "1.7976931348623158e308",
                              "1.7976931348623159e308",
                              "1e23",
                              "8.98846567431158e307",
                              "0.000000000000000000000000001",
                              "123456789012345678901234567890.5",
                              "1.00000000000000011102230246251565404236316680908203125",
                              "1.00000000000000011102230246251565404236316680908203124",
                              "7.2057594037927933e16",
                              "28.225542101242546",
                              "64131.7",
                              "-0.5549528786746052",
                              "0.12345678",
                              "0.123456789",
                              "12345678.12345678",
                              "1234567812345678.9",
                              "1e-7",
                              "5e-324",
                              "1E+2",
                              "-1.0e0"}) {
    // Some of these sit right at a rounding boundary. 9007199254740993.0 is 2^53 + 1, halfway
    // between two doubles, and goes to the even one, 9007199254740992. 2.4703282292062327e-324 is
    // just under half the smallest subnormal and gives zero, while the same literal ending in 8
    // gives 5e-324. 1.7976931348623158e308 still rounds down to the largest double, but the one
    // ending in 9 overflows and takes the refusal branch.
    expect_float_as_strtod(literal);
  }
}

TEST(TextReader, RandomFloatsMatchStrtod) {
  // The fixed seed produces the same literals on each run, so a failure can be repeated.
  std::mt19937_64 rng(20261217);
  char buffer[64];
  for (int i = 0; i < 20000; ++i) {
    // Every finite double printed shortest and with 17 digits...
    std::uint64_t bits = rng();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // NaN and the infinities have no JSON number form. Skipping them here also skips the digit
    // string for that round.
    if (!std::isfinite(value)) continue;
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // to_chars writes no terminating null, so the string is built from the two pointers; snprintf
    // below does terminate its output.
    expect_float_as_strtod(std::string(buffer, end));
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    expect_float_as_strtod(buffer);
    // ...and decimal strings of up to 25 digits that no double prints.
    std::string digits = std::to_string(rng() % 9 + 1);
    // Adds 0 to 24 digits to a first digit of 1 to 9, so the literal has no leading zero, which
    // JSON forbids.
    for (int n = static_cast<int>(rng() % 25); n > 0; --n)
      digits += static_cast<char>('0' + rng() % 10);
    // The insert position runs from 1 to size - 1, leaving a digit on both sides of the point as
    // JSON requires. A single digit gets no point.
    if (digits.size() > 1) digits.insert(1 + rng() % (digits.size() - 1), ".");
    // Gives -340 to 319, which reaches past both ends of the double range, so overflow and
    // underflow are both exercised.
    const int exponent = static_cast<int>(rng() % 660) - 340;
    expect_float_as_strtod(digits + "e" + std::to_string(exponent));
  }
}

TEST(TextReader, IntegersOfEveryLength) {
  // 1 to 20 digits: the reader takes up to nineteen without a check and the
  // twentieth with one.
  std::string digits;
  // Grows the text one digit at a time: "1", "12", up to "1234567890123456789". No 19-digit number
  // can overflow, since the largest, 9999999999999999999, is below 2^64.
  for (int n = 1; n <= 19; ++n) {
    digits += static_cast<char>('0' + n % 10);
    const auto read = json::parse_text(digits);
    ASSERT_TRUE(read.has_value()) << digits;
    EXPECT_EQ(read->as_number().kind, json::Number::Kind::Unsigned) << digits;
    EXPECT_EQ(read->as_number().u, std::strtoull(digits.c_str(), nullptr, 10)) << digits;
  }
  struct Edge {
    const char* text;
    json::Number expected;
  };
  // Each limit is paired with its neighbour: 2^64 - 1 stays unsigned and 2^64 becomes a float;
  // INT64_MIN stays signed and one below it becomes a float, rounded to -2^63.
  for (const Edge& e :
       {Edge{"10000000000000000000", json::Number::of_unsigned(10000000000000000000u)},
        Edge{"18446744073709551615", json::Number::of_unsigned(18446744073709551615u)},
        Edge{"18446744073709551616", json::Number::of_float(18446744073709551616.0)},
        Edge{"99999999999999999999", json::Number::of_float(1e20)},
        Edge{"-9223372036854775808", json::Number::of_signed(INT64_MIN)},
        Edge{"-9223372036854775809", json::Number::of_float(-9223372036854775808.0)},
        Edge{"00", json::Number::of_unsigned(0)}}) {
    const auto read = json::parse_text(e.text);
    // A second leading zero is a syntax error, so the expected number in this entry is not used.
    if (std::string_view(e.text) == "00") {
      EXPECT_FALSE(read.has_value());
      continue;
    }
    ASSERT_TRUE(read.has_value()) << e.text << ": " << read.error().message;
    EXPECT_EQ(read->as_number(), e.expected) << e.text;
  }
}

TEST(TextReader, SpecialBytesAtEveryOffsetOfAWord) {
  // Plain text is skipped eight bytes at a time; whatever ends or interrupts
  // it must be seen at any offset inside a word, with the right position.
  for (std::size_t offset = 0; offset < 18; ++offset) {
    const std::string plain(offset, 'a');
    // Longer than one word, so eight-byte skipping can resume after the special byte. It is a
    // separate string because b is a hex digit and would be absorbed into "\x01" or "\xff" if
    // written in the same literal.
    const std::string tail = "bbbbbbbbbbbb";
    const auto quoted = [](const std::string& body) { return "\"" + body + "\""; };

    // The spaces put more bytes after the closing quote, so the string does not end where the
    // input does.
    auto ends = json::from_text<std::string>(quoted(plain) + "   ");
    ASSERT_TRUE(ends.has_value());
    EXPECT_EQ(*ends, plain);

    auto escaped = json::from_text<std::string>(quoted(plain + "\\n" + tail));
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ(*escaped, plain + "\n" + tail);

    auto utf8 = json::from_text<std::string>(quoted(plain + "\xc3\xa9" + tail));
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(*utf8, plain + "\xc3\xa9" + tail);

    // The opening quote is column 1 and the plain text fills columns 2 to offset + 1, so the bad
    // byte is at offset + 2; with offset 9 that is column 11.
    const std::string column = std::to_string(offset + 2);
    auto control = json::from_text<std::string>(quoted(plain + "\x01" + tail));
    ASSERT_FALSE(control.has_value());
    EXPECT_EQ(control.error().message,
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                  column);

    auto invalid = json::from_text<std::string>(quoted(plain + "\xff" + tail));
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(invalid.error().message, "invalid unicode code point at line 1 column " + column);

    // Without a closing quote the error falls on the last byte read, which is the quote plus
    // offset letters, hence offset + 1.
    auto unclosed = json::from_text<std::string>("\"" + plain);
    ASSERT_FALSE(unclosed.has_value());
    EXPECT_EQ(unclosed.error().message,
              "EOF while parsing a string at line 1 column " + std::to_string(offset + 1));
  }
}

}  // namespace
