// Fixed-length arrays, and enumerations with a catch-all value.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "talvor/json/codec.hpp"

namespace json = talvor::json;

namespace {

enum class Grade : std::uint8_t { Good, Bad, Unknown };

}  // namespace

template <>
struct talvor::json::EnumNames<Grade> {
  // The names stand in the order of the enumerators.
  static constexpr std::array<std::string_view, 3> names = {"good", "bad", "unknown"};
  // Makes an unlisted name read as Unknown instead of being refused.
  static constexpr Grade fallback = Grade::Unknown;
};

namespace {

TEST(FixedArray, TakesExactlyItsLength) {
  using Three = std::array<double, 3>;
  // Integer literals are accepted for doubles, but writing gives them a fraction, so 1 comes back
  // as 1.0.
  EXPECT_EQ(json::from_text<Three>("[1, 2.5, 3]"), (Three{1, 2.5, 3}));
  EXPECT_EQ(json::to_text(Three{1, 2.5, 3}), "[1.0,2.5,3.0]");
  // Both wrong lengths are reported at the closing bracket, column 5 here and column 9 for the
  // four-element text.
  EXPECT_EQ(json::from_text<Three>("[1,2]").error().message,
            "invalid length 2, expected an array of length 3 at line 1 column 5");
  EXPECT_EQ(json::from_text<Three>("[1,2,3,4]").error().message,
            "invalid length 4, expected an array of length 3 at line 1 column 9");
  EXPECT_EQ(json::from_text<Three>("{}").error().message,
            "invalid type: map, expected an array at line 1 column 2");
}

TEST(FallbackEnum, EveryOtherNameReadsAsTheCatchAll) {
  for (const char* text : {R"("bad")", R"({"bad":null})"}) {
    EXPECT_EQ(json::from_text<Grade>(text), Grade::Bad) << text;
  }
  // Matching is by exact case, so "Bad" falls to the catch-all, as does the empty name.
  for (const char* text : {R"("Bad")", R"("")", R"("excellent")", R"({"excellent":null})"}) {
    EXPECT_EQ(json::from_text<Grade>(text), Grade::Unknown) << text;
  }
  // The catch-all covers unknown names, not wrong types: a number is still refused.
  EXPECT_EQ(json::from_text<Grade>("2").error().message,
            "invalid type: integer `2`, expected string or map at line 1 column 1");
  // The catch-all writes its own name; the unknown name that was read is not kept.
  EXPECT_EQ(json::to_text(Grade::Unknown), R"("unknown")");
}

}  // namespace

namespace {

TEST(Pair, TwoValuesOfTheirOwnTypes) {
  using Pair = std::pair<double, std::uint64_t>;
  EXPECT_EQ(json::from_text<Pair>("[90, 12]"), (Pair{90.0, 12}));
  EXPECT_EQ(json::to_text(Pair{0.5, 3}), "[0.5,3]");
  // Too few and too many elements have different wordings here, unlike the fixed array, which
  // names its length in both.
  EXPECT_EQ(json::from_text<Pair>("[1]").error().message,
            "invalid length 1, expected a tuple of size 2 at line 1 column 3");
  EXPECT_EQ(json::from_text<Pair>("[1,2,3]").error().message,
            "invalid length 3, expected fewer elements in array at line 1 column 7");
  // The error names the type of the second slot, and column 6 is the last character of 2.5.
  EXPECT_EQ(json::from_text<Pair>("[1,2.5]").error().message,
            "invalid type: floating point `2.5`, expected u64 at line 1 column 6");
}

}  // namespace
