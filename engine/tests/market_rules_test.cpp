// Maintenance-margin tiers and order-size rules: both forms, both readers, the writer.
#include <gtest/gtest.h>

#include <cmath>

#include "talvor/engine/liquidation.hpp"
#include "talvor/engine/lot_rules.hpp"

namespace json = talvor::json;
using namespace talvor::engine;

namespace {

// Both the value and the buffered reader must agree on every case.
template <class T>
json::Result<T> read_both(const std::string& text) {
  const auto value = json::parse_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto tree = json::from_tree<T>(json::to_tree(*value));
  auto buffered = json::from_buffered<T>(*value);
  // Agreement is checked in stages: first whether both readers succeeded, then the errors if both
  // failed, or the values if both read. A split result is reported once and not compared further.
  EXPECT_EQ(tree.has_value(), buffered.has_value()) << text;
  if (!tree && !buffered) {
    EXPECT_EQ(tree.error(), buffered.error()) << text;
  }
  if (tree && buffered) {
    EXPECT_EQ(*tree, *buffered) << text;
  }
  // Either result would do once they agree. The caller compares this one with its own expectation.
  return buffered;
}

struct Case {
  std::string text;
  std::string error;  // empty: reads
};

// The array order is up_to, rate, deduction. Only rate is required, so [null,0.01] reads while
// [null] stops too early; the message still gives the full count of 3. A fourth element is
// refused, yet an unknown key in the object form is skipped. A number in quotes isn't converted.
TEST(MmrTier, Reading) {
  const Case cases[] = {
      {R"({"rate":0.01})", ""},
      {R"({"rate":0.01,"extra":[1,2]})", ""},
      {"[null,0.01]", ""},
      {"[100000,0.01,5]", ""},
      {R"({"up_to":5})", "missing field `rate`"},
      {R"({"rate":"0.01"})", "invalid type: string \"0.01\", expected f64"},
      {R"({"rate":null})", "invalid type: null, expected f64"},
      {"[]", "invalid length 0, expected struct MmrTier with 3 elements"},
      {"[null]", "invalid length 1, expected struct MmrTier with 3 elements"},
      {"[null,0.01,0,1]", "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    const auto r = read_both<MmrTier>(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << c.text;
    } else {
      ASSERT_FALSE(r.has_value()) << c.text;
      EXPECT_EQ(r.error().message, c.error) << c.text;
    }
  }
}

// Refused even though the repeats differ only in value; neither the first nor the last wins.
// Columns count from 1: the second key's closing quote is column 19, so column 20 is the colon
// after it. The buffered error has no position, since the text is already parsed.
TEST(MmrTier, RepeatedKeyIsRefusedWhereRepeatsSurvive) {
  const std::string text = R"({"rate":0.01,"rate":0.02})";
  EXPECT_EQ(json::from_text<MmrTier>(text).error().message,
            "duplicate field `rate` at line 1 column 20");
  EXPECT_EQ(json::from_buffered<MmrTier>(*json::parse_text(text)).error().message,
            "duplicate field `rate`");
}

// An absent up_to is written as null rather than left out. NaN is written as null as well, but
// rate isn't optional, so that text can't be read back.
TEST(MmrTier, WrittenWithAllThreeKeys) {
  const auto tier = *json::from_buffered<MmrTier>(*json::parse_text(R"({"rate":0.01})"));
  EXPECT_EQ(tier, (MmrTier{std::nullopt, 0.01, 0}));
  EXPECT_EQ(json::to_text(tier), R"({"up_to":null,"rate":0.01,"deduction":0.0})");
  const std::string nan_rate = json::to_text(MmrTier{1, std::nan(""), 0});
  EXPECT_EQ(nan_rate, R"({"up_to":1.0,"rate":null,"deduction":0.0})");
  EXPECT_FALSE(json::from_text<MmrTier>(nan_rate).has_value());
}

TEST(MmrTable, Reading) {
  EXPECT_EQ(read_both<MmrTable>(R"({"tiers":[]})"), (MmrTable{{}, 0}));
  // The outer array is the table and its first element the list of tiers. The tiers mix both
  // forms, and the object's keys come in reverse order without effect. The missing close_fee
  // becomes 0.
  EXPECT_EQ(read_both<MmrTable>(R"([[[null,0.01],{"rate":0.02,"up_to":5}]])"),
            (MmrTable{{{std::nullopt, 0.01, 0}, {5, 0.02, 0}}, 0}));
  EXPECT_EQ(read_both<MmrTable>(R"({"close_fee":0.1})").error().message, "missing field `tiers`");
  EXPECT_EQ(read_both<MmrTable>(R"({"tiers":null})").error().message,
            "invalid type: null, expected a sequence");
  EXPECT_EQ(json::to_text(MmrTable{}), R"({"tiers":[],"close_fee":0.0})");
}

// Whole numbers are accepted for the double fields and written back with a decimal. Unlike up_to
// in a tier, an absent min_notional is left out of the text.
TEST(LotRules, ReadingAndWriting) {
  const auto ints = read_both<LotRules>(R"({"qty_step":1,"min_qty":5})");
  ASSERT_TRUE(ints.has_value());
  EXPECT_EQ(*ints, (LotRules{1.0, 5.0, std::nullopt}));
  EXPECT_EQ(json::to_text(*ints), R"({"qty_step":1.0,"min_qty":5.0})");

  // For the optional field, null and a missing key mean the same.
  EXPECT_EQ(read_both<LotRules>(R"({"qty_step":1,"min_qty":5,"min_notional":null})"), *ints);
  EXPECT_EQ(read_both<LotRules>("[0.1,1]"), (LotRules{0.1, 1, std::nullopt}));
  EXPECT_EQ(read_both<LotRules>(R"({"min_qty":5})").error().message, "missing field `qty_step`");
  EXPECT_EQ(read_both<LotRules>(R"({"qty_step":5})").error().message, "missing field `min_qty`");
  EXPECT_EQ(read_both<LotRules>("[0.1]").error().message,
            "invalid length 1, expected struct LotRules with 3 elements");

  // An infinite minimum is written as null, and since null is valid here it reads back as no
  // minimum at all. The value changes without an error, unlike NaN in a tier's rate.
  const std::string infinite = json::to_text(LotRules{0.1, 1, HUGE_VAL});
  EXPECT_EQ(infinite, R"({"qty_step":0.1,"min_qty":1.0,"min_notional":null})");
  EXPECT_EQ(json::from_text<LotRules>(infinite), (LotRules{0.1, 1, std::nullopt}));
}

}  // namespace
