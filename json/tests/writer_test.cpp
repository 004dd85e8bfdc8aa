// The writer: declaration order, omission rules, numbers and escapes.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "fixtures.hpp"

namespace json = talvor::json;
using fixtures::Colour;
using fixtures::Range;
using fixtures::Sample;

namespace {

TEST(Writer, KeysInDeclarationOrderWithOmissionRules) {
  Sample s;
  s.count = 7;
  s.label = "x";
  // The unset offset is still written, as null, and margin as 0.0, while the unset ranges, flag
  // and colour leave no key at all.
  EXPECT_EQ(json::to_text(s), R"({"count":7,"label":"x","offset":null,"margin":0.0})");

  s.offset = -3;
  s.ranges = {Range{1, 2, 0.5}};
  s.flag = true;
  s.colour = Colour::GreenBlue;
  s.margin = 1e21;
  EXPECT_EQ(json::to_text(s),
            R"({"count":7,"label":"x","offset":-3,"ranges":[{"min":1.0,"max":2.0,"step":0.5}],)"
            R"("flag":true,"colour":"green_blue","margin":1e21})");
}

// The values sit at awkward points: the largest 32-bit count, the smallest 64-bit offset, a label
// that needs escapes, and a margin that needs 17 digits to read back exactly.
TEST(Writer, WrittenRecordsReadBack) {
  Sample s{4294967295u,
           "тест \"q\" \\ \n\x01",
           std::numeric_limits<std::int64_t>::min(),
           {Range{-0.1, 1e-7, 123456.789}},
           true,
           Colour::Red,
           0.30000000000000004};
  const auto back = json::from_text<Sample>(json::to_text(s));
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, s);
}

// JSON has no NaN or infinity, so writing them loses the value, and a Range refuses the null on
// reading instead of inventing a number.
TEST(Writer, NonFiniteFloatIsNullAndDoesNotReadBack) {
  const std::string text =
      json::to_text(Range{std::nan(""), std::numeric_limits<double>::infinity(), 1});
  EXPECT_EQ(text, R"({"min":null,"max":null,"step":1.0})");
  EXPECT_FALSE(json::from_text<Range>(text).has_value());
}

struct FloatCase {
  double value;
  const char* text;
};

// Whole values keep ".0" so that they read back as floats, not integers. The exponent form starts
// between 1e15 and 1e16 for large values and below 1e-5 for small ones.
TEST(Writer, FloatsInShortestRoundTripForm) {
  const FloatCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5.0, "5.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1e-5, "0.00001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {123456.789, "123456.789"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::format_double(c.value), c.text);
    const auto back = json::from_text<double>(c.text);
    ASSERT_TRUE(back.has_value()) << c.text;
    // Here -0.0 and 0.0 compare equal, so the sign of zero is checked only by the text comparison
    // above.
    EXPECT_EQ(*back, c.value) << c.text;
  }
}

TEST(Writer, NumbersIgnoreTheLocale) {
  // A locale with a decimal comma must not leak into JSON.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(json::to_text(Range{1.5, 2, 0.25}), R"({"min":1.5,"max":2.0,"step":0.25})");
  // The locale belongs to the whole process, so it is put back for later tests. The check above is
  // an EXPECT, so this line runs even when it fails.
  std::setlocale(LC_ALL, "C");
}

// 0x1F is the last control that must be escaped; DEL, the slash, é and U+2028 are written as they
// are.
TEST(Writer, EscapesQuoteBackslashAndControlsOnly) {
  EXPECT_EQ(json::to_text(std::string("a\"b\\c\x1f\x7f/é\u2028")),
            "\"a\\\"b\\\\c\\u001f\x7f/é\u2028\"");
}

TEST(Writer, FreeFormObjectsInByteOrder) {
  std::map<std::string, json::Value> params{{"b", json::Value(json::Number::of_unsigned(1))},
                                            {"Z", json::Value("z")},
                                            {"\xc3\xa9", json::Value(true)},
                                            {"a", json::Value()}};
  // Bytes compare as unsigned, so Z (5A) precedes a (61) and b (62), and é (C3 A9) comes last. A
  // null in a free-form object is written, not omitted.
  EXPECT_EQ(json::to_text(params), "{\"Z\":\"z\",\"a\":null,\"b\":1,\"\xc3\xa9\":true}");
}

// A value carried unread comes back sorted by key at every depth, a repeated key
// keeping its last value, integers as integers and other numbers as floats.
TEST(Writer, OpaqueValueIsSortedDeduplicatedAndKeepsNumberKinds) {
  const std::string text =
      R"({"z":{"b":1,"a":[{"y":1,"x":2}]},"a":1,"a":2,"e":1e2,"u":18446744073709551615})";
  const auto from_text = json::from_text<json::OpaqueValue>(text);
  ASSERT_TRUE(from_text.has_value()) << from_text.error().message;
  const std::string expected =
      R"({"a":2,"e":100.0,"u":18446744073709551615,"z":{"a":[{"x":2,"y":1}],"b":1}})";
  EXPECT_EQ(json::to_text(*from_text), expected);

  // The same text taken through the buffered form, which keeps both "a" members, must end in the
  // same output as the direct read.
  const auto buffered = json::from_buffered<json::OpaqueValue>(*json::parse_text(text));
  ASSERT_TRUE(buffered.has_value());
  EXPECT_EQ(json::to_text(*buffered), expected);
}

}  // namespace
