// Korrivane values: the choice enumerations, take-profit steps and the axes of
// a korrivane sweep, with their defaults and refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "paths.hpp"
#include "talvor/engine/korrivane_sweep.hpp"

namespace json = talvor::json;
using namespace talvor::engine;
using paths::On;

namespace {

// The outer braces are left off so that a case can append further members before closing the
// object. Three-number arrays read as min, max and step, and are written back as objects.
const std::string kRanges = R"("sma_period":[50,60,10],"band_pct":[1,1,1],"stop_pct":[2,3,1])";
const std::string kRangesWritten =
    R"("sma_period":{"min":50.0,"max":60.0,"step":10.0},"band_pct":{"min":1.0,"max":1.0,)"
    R"("step":1.0},"stop_pct":{"min":2.0,"max":3.0,"step":1.0})";

struct Case {
  const char* name;
  std::string input;
  std::string written;  // empty when refused
  std::string error;
  // Test output then shows the case name rather than a dump of its strings.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class KorrivaneAxesJson : public testing::TestWithParam<Case> {};

// An empty error string marks a case that has to read; otherwise the message must match in full.
TEST_P(KorrivaneAxesJson, FromTheArgumentTree) {
  const auto& c = GetParam();
  const auto r = paths::read_on<KorrivaneAxes>(On::Tree, c.input);
  if (c.error.empty()) {
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(json::to_text(*r), c.written);
    // The written text must read back to an equal value, although it uses the object form with
    // every key where the input may have used arrays or left keys out.
    EXPECT_EQ(paths::read_on<KorrivaneAxes>(On::Tree, c.written), *r);
  } else {
    // The value is printed only when the assertion fails, which is when there is one to print.
    ASSERT_FALSE(r.has_value()) << json::to_text(*r);
    EXPECT_EQ(r.error().message, c.error);
  }
}

// The five keys after the ranges may be left out. Four become empty lists and first_entry becomes
// any_signal, and they are still written.
const std::string kDefaultsWritten = "{" + kRangesWritten +
                                     R"(,"sides":[],"candle_types":[],"line_types":[],)"
                                     R"("target_sets":[],"first_entry":"any_signal"})";

// An array may stop after the third element because the remaining five have defaults. Lists are
// kept as given: the repeated hma isn't merged and the empty target set isn't dropped. A step may
// be a pair or an object within the same set, and both are written as objects.
INSTANTIATE_TEST_SUITE_P(
    Accepted, KorrivaneAxesJson,
    testing::Values(
        Case{"ranges_only", "{" + kRanges + "}", kDefaultsWritten},
        Case{"array_of_three_ranges", "[[50,60,10],[1,1,1],[2,3,1]]", kDefaultsWritten},
        Case{
            "every_key",
            "{" + kRanges +
                R"(,"sides":["both",{"short_only":null}],"candle_types":["heikin_ashi"],)"
                R"("line_types":["hma","hma","sma"],"target_sets":[[[1,50],{"price_pct":2,"size_pct":50}],[]],)"
                R"("first_entry":"flip_only"})",
            "{" + kRangesWritten +
                R"(,"sides":["both","short_only"],"candle_types":["heikin_ashi"],)"
                R"("line_types":["hma","hma","sma"],"target_sets":[[{"price_pct":1.0,"size_pct":50.0},)"
                R"({"price_pct":2.0,"size_pct":50.0}],[]],"first_entry":"flip_only"})"},
        Case{"array_of_eight",
             R"([[50,60,10],[1,1,1],[2,3,1],["long_only"],[],[],[],"any_signal"])",
             "{" + kRangesWritten +
                 R"(,"sides":["long_only"],"candle_types":[],"line_types":[],"target_sets":[],)"
                 R"("first_entry":"any_signal"})"}),
    [](const auto& c) { return std::string(c.param.name); });

// Null doesn't count as a missing key, so it is refused even where leaving the key out gives a
// default. When several required keys are absent, the first declared is named: with only stop_pct
// present that is sma_period, not band_pct. An array of two lacks a required range and reports its
// length, while a ninth element is refused as surplus. Names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Refused, KorrivaneAxesJson,
    testing::Values(
        Case{"sides_null", "{" + kRanges + R"(,"sides":null})", "",
             "invalid type: null, expected a sequence"},
        Case{"first_entry_null", "{" + kRanges + R"(,"first_entry":null})", "",
             "invalid type: null, expected string or map"},
        Case{"first_missing_range", R"({"stop_pct":[1,1,1]})", "", "missing field `sma_period`"},
        Case{"array_of_two", "[[50,60,10],[1,1,1]]", "",
             "invalid length 2, expected struct KorrivaneAxes with 8 elements"},
        Case{"array_of_nine", R"([[1,1,1],[1,1,1],[1,1,1],[],[],[],[],"any_signal",1])", "",
             "invalid length 9, expected fewer elements in array"},
        Case{"target_set_not_a_list", "{" + kRanges + R"(,"target_sets":[{"price_pct":1}]})", "",
             "invalid type: map, expected a sequence"},
        Case{"unknown_side", "{" + kRanges + R"(,"sides":["Both"]})", "",
             "unknown variant `Both`, expected one of `both`, `long_only`, `short_only`"},
        Case{"string", R"("x")", "", "invalid type: string \"x\", expected struct KorrivaneAxes"}),
    [](const auto& c) { return std::string(c.param.name); });

// A name may also come as an object with one key and a null payload; a payload of 1 is refused on
// each path.
TEST(KorrivaneValues, LineTypeFormsOnEveryPath) {
  for (On on : {On::Text, On::Tree, On::Buffered}) {
    // Adds the path's name to failures inside the loop, which would otherwise look the same for
    // the three readers.
    SCOPED_TRACE(paths::name_of(on));
    EXPECT_EQ(paths::read_on<LineType>(on, R"("hma")"), LineType::Hma);
    EXPECT_EQ(paths::read_on<LineType>(on, R"({"hma":null})"), LineType::Hma);
    EXPECT_FALSE(paths::read_on<LineType>(on, R"({"hma":1})").has_value());
    for (const char* bad : {R"("HMA")", R"("Hma")"}) {
      const auto r = paths::read_on<LineType>(on, bad);
      ASSERT_FALSE(r.has_value());
      // The name is cut out of the quoted literal as three characters after the opening quote, so
      // names added to this list have to be three letters long. The position is removed because
      // the text reader appends one.
      EXPECT_EQ(paths::without_position(r.error().message),
                "unknown variant `" + std::string(bad).substr(1, 3) + "`, expected `sma` or `hma`");
    }
  }
  // An empty object as payload is tried here on the buffered path alone, outside the loop over the
  // three readers.
  EXPECT_EQ(paths::read_on<CandleType>(On::Buffered, R"({"heikin_ashi":{}})"),
            CandleType::HeikinAshi);
  EXPECT_EQ(paths::read_on<Side>(On::Buffered, R"("short")"), Side::Short);
  EXPECT_EQ(json::to_text(FirstEntry::FlipOnly), R"("flip_only")");
}

TEST(KorrivaneValues, TakeProfitStepForms) {
  using Steps = std::vector<TakeProfitStep>;
  for (On on : {On::Text, On::Tree, On::Buffered}) {
    SCOPED_TRACE(paths::name_of(on));
    // The array form is positional, price before size, while the object form takes its keys in
    // either order and skips the unknown x.
    EXPECT_EQ(paths::read_on<Steps>(on, R"([[1.5,50],{"size_pct":25,"price_pct":3,"x":0}])"),
              (Steps{{1.5, 50}, {3, 25}}));
    // One bad step refuses the whole list, as in the last row, where a good step comes first. The
    // empty object lacks both keys and the error names price_pct, the first declared.
    const std::pair<const char*, const char*> refused[] = {
        {"[[1]]", "invalid length 1, expected struct TakeProfitStep with 2 elements"},
        {"[[1,2,3]]", "invalid length 3, expected fewer elements in array"},
        {R"([{"price_pct":1}])", "missing field `size_pct`"},
        {"[{}]", "missing field `price_pct`"},
        {R"([{"price_pct":null,"size_pct":1}])", "invalid type: null, expected f64"},
        {R"([[1,50],"x"])", "invalid type: string \"x\", expected struct TakeProfitStep"}};
    for (const auto& [text, error] : refused) {
      const auto r = paths::read_on<Steps>(on, text);
      ASSERT_FALSE(r.has_value()) << text;
      EXPECT_EQ(paths::without_position(r.error().message), error) << text;
    }
  }
  // JSON has no infinity, so the writer puts null, which a plain number field refuses. Such a step
  // can be written but doesn't survive a round trip.
  const TakeProfitStep not_finite{1, std::numeric_limits<double>::infinity()};
  const std::string text = json::to_text(not_finite);
  EXPECT_EQ(text, R"({"price_pct":1.0,"size_pct":null})");
  EXPECT_FALSE(json::from_text<TakeProfitStep>(text).has_value());
}

}  // namespace
