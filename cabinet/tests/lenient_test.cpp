// The lenient number readers on their edge cases, from reply text and from a
// JSON value alike.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "talvor/cabinet/lenient.hpp"

namespace cabinet = talvor::cabinet;
namespace json = talvor::json;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// One row of the float table: the JSON source and the reading expected from it. An empty
// `expected` means the reader succeeds but holds no number, which differs from a failed parse.
struct FloatCase {
  const char* name;
  const char* json;
  std::optional<double> expected;  // NaN stands for "not a number"
  // GoogleTest finds this overload by argument-dependent lookup and prints the case name instead
  // of a raw dump of the struct when it shows the parameter.
  friend void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture shares its name with the reader under test, so the test bodies must write
// `cabinet::Numericish` to reach the reader.
class Numericish : public testing::TestWithParam<FloatCase> {};

// Compares two optional readings more strictly than `==` on the optionals would. The ASSERT
// returns from this helper only, not from the calling test, and it guards the dereferences below.
void expect_float(const std::optional<double>& got, const std::optional<double>& expected) {
  ASSERT_EQ(got.has_value(), expected.has_value());
  if (!expected) return;
  // NaN is unequal to itself, so an equality check could never pass for the "NaN" row.
  if (std::isnan(*expected)) {
    EXPECT_TRUE(std::isnan(*got));
  } else {
    EXPECT_EQ(*got, *expected);
    // -0.0 == 0.0 holds, so only the sign bit separates "-0", expected as -0.0, from "1e-400",
    // which underflows to +0.0.
    EXPECT_EQ(std::signbit(*got), std::signbit(*expected));
  }
}

// Runs each row through both routes, straight from text and through a parsed tree, and expects the
// same reading from each.
TEST_P(Numericish, FromTextAndFromValue) {
  const auto& c = GetParam();
  const auto text = json::from_text<cabinet::Numericish>(c.json);
  // The outer check is for a successful read, the inner `value` for a number being found. A row
  // such as "abc" must pass here and still yield an empty `value`.
  ASSERT_TRUE(text.has_value()) << text.error().message;
  expect_float(text->value, c.expected);
  const auto tree = json::from_tree<cabinet::Numericish>(json::to_tree(*json::parse_text(c.json)));
  ASSERT_TRUE(tree.has_value());
  expect_float(tree->value, c.expected);
}

// The double nearest to 18446744073709551615 is 2^64, and the expected literal rounds the same
// way. In the unicode row the doubled backslashes leave JSON escapes for the parser to decode. The
// nan(1) row needs the `x` delimiter because its content holds `)"`, which would end a plain raw
// string.
INSTANTIATE_TEST_SUITE_P(
    Cases, Numericish,
    testing::Values(FloatCase{"integer", "12", 12.0}, FloatCase{"negative_integer", "-3", -3.0},
                    FloatCase{"float", "0.25", 0.25},
                    FloatCase{"huge_unsigned", "18446744073709551615", 18446744073709551615.0},
                    FloatCase{"text_with_spaces", R"(" 2.50 ")", 2.5},
                    FloatCase{"text_plus_exponent", R"("+1e3")", 1000.0},
                    FloatCase{"text_unicode_spaces", "\"\\u00a0\\u3000 7\\t\\u2028\"", 7.0},
                    FloatCase{"text_leading_point", R"(".5")", 0.5},
                    FloatCase{"text_trailing_point", R"("5.")", 5.0},
                    FloatCase{"text_capital_exponent", R"("-2E-2")", -0.02},
                    FloatCase{"text_inf", R"("inf")", inf}, FloatCase{"text_INF", R"("INF")", inf},
                    FloatCase{"text_minus_infinity", R"("-Infinity")", -inf},
                    FloatCase{"text_nan", R"("NaN")", std::numeric_limits<double>::quiet_NaN()},
                    FloatCase{"text_overflow", R"("1e400")", inf},
                    FloatCase{"text_negative_overflow", R"("-123456e999")", -inf},
                    FloatCase{"text_underflow", R"("1e-400")", 0.0},
                    FloatCase{"text_negative_zero", R"("-0")", -0.0},
                    FloatCase{"empty_text", R"("")", std::nullopt},
                    FloatCase{"blank_text", R"("   ")", std::nullopt},
                    FloatCase{"letters", R"("abc")", std::nullopt},
                    FloatCase{"comma_decimal", R"("1,5")", std::nullopt},
                    FloatCase{"hexadecimal", R"("0x10")", std::nullopt},
                    FloatCase{"thousands", R"("1 000")", std::nullopt},
                    FloatCase{"lone_point", R"(".")", std::nullopt},
                    FloatCase{"exponent_without_digits", R"("1e")", std::nullopt},
                    FloatCase{"double_sign", R"("--1")", std::nullopt},
                    FloatCase{"infinity_prefix", R"("infin")", std::nullopt},
                    FloatCase{"nan_payload", R"x("nan(1)")x", std::nullopt},
                    FloatCase{"null", "null", std::nullopt},
                    FloatCase{"true", "true", std::nullopt},
                    FloatCase{"array", "[1]", std::nullopt},
                    FloatCase{"object", R"({"a":1})", std::nullopt}));

struct IntCase {
  const char* name;
  const char* json;
  std::optional<std::int64_t> expected;
  friend void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }
};

class IntIsh : public testing::TestWithParam<IntCase> {};

// Takes the same two routes as the float test. Integers have no NaN or signed zero, so the
// optionals can be compared directly.
TEST_P(IntIsh, FromTextAndFromValue) {
  const auto& c = GetParam();
  const auto text = json::from_text<cabinet::IntIsh>(c.json);
  ASSERT_TRUE(text.has_value()) << text.error().message;
  EXPECT_EQ(text->value, c.expected);
  const auto tree = json::from_tree<cabinet::IntIsh>(json::to_tree(*json::parse_text(c.json)));
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(tree->value, c.expected);
}

constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

// Spelling decides, not numeric value: 42.0, 4.2e1 and 1e2 are whole numbers yet read as absent.
// Quoted "042" reads as decimal 42, not octal 34. The limits are tested on both sides, with
// 9223372036854775807 accepted and 9223372036854775808 absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntIsh,
    testing::Values(
        IntCase{"integer", "42", 42}, IntCase{"negative", "-42", -42},
        IntCase{"integral_float", "42.0", std::nullopt}, IntCase{"exponent", "4.2e1", std::nullopt},
        IntCase{"exponent_integer", "1e2", std::nullopt},
        IntCase{"largest", "9223372036854775807", i64_max},
        IntCase{"one_too_large", "9223372036854775808", std::nullopt},
        IntCase{"smallest", "-9223372036854775808", i64_min},
        IntCase{"text_with_spaces", R"(" 42 ")", 42}, IntCase{"text_plus", R"("+42")", 42},
        IntCase{"text_leading_zero", R"("042")", 42},
        IntCase{"text_smallest", R"("-9223372036854775808")", i64_min},
        IntCase{"text_too_large", R"("9223372036854775808")", std::nullopt},
        IntCase{"empty_text", R"("")", std::nullopt}, IntCase{"lone_plus", R"("+")", std::nullopt},
        IntCase{"lone_minus", R"("-")", std::nullopt},
        IntCase{"inner_space", R"("4 2")", std::nullopt},
        IntCase{"text_decimal", R"("42.0")", std::nullopt},
        IntCase{"text_exponent", R"("1e3")", std::nullopt},
        IntCase{"sign_then_space", R"("+ 4")", std::nullopt}, IntCase{"null", "null", std::nullopt},
        IntCase{"false", "false", std::nullopt}, IntCase{"object", R"({"id":3})", std::nullopt}));

// A number written beyond the double range is well-formed JSON: the float
// reader takes it as the infinity its text would give, the integer reader as
// absent; neither fails the record around it.
TEST(LenientReaders, NumbersBeyondTheFloatRangeDoNotFail) {
  // Each text goes to both readers, since one input must give an infinity in one and an absent
  // value in the other.
  for (const auto& [text, expected] :
       {std::pair{"1e400", inf}, std::pair{"-1e400", -inf}, std::pair{"123456789e999", inf}}) {
    const auto value = json::from_text<cabinet::Numericish>(text);
    ASSERT_TRUE(value.has_value()) << text << ": " << value.error().message;
    EXPECT_EQ(value->value, expected) << text;
    const auto integer = json::from_text<cabinet::IntIsh>(text);
    ASSERT_TRUE(integer.has_value()) << text << ": " << integer.error().message;
    EXPECT_EQ(integer->value, std::nullopt) << text;
  }
}

// Only a value that is not JSON at all fails; the record around it reports where.
TEST(LenientReaders, MalformedValueStillFails) {
  // The array is cut off before its closing bracket. The complete "[1]" in the float table is read
  // successfully as absent instead.
  EXPECT_FALSE(json::from_text<cabinet::Numericish>("[1,").has_value());
  // The raw string keeps the opening JSON quote but has no closing one, so the string never ends.
  EXPECT_FALSE(json::from_text<cabinet::IntIsh>(R"("unterminated)").has_value());
}

}  // namespace
