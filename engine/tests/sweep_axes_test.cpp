// Sweep axes: value ranges, timeframe sets, filter axes and the entry axes in
// both JSON forms, read from the IPC argument tree and written canonically.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "paths.hpp"
#include "talvor/engine/sweep_axes.hpp"

namespace json = talvor::json;
using namespace talvor::engine;
using paths::On;

namespace {

// NaN as a bound or step must make a range empty, and since it compares unequal to itself it also
// serves to check that axes equality works on float values.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// A count that does not fit in 64 bits is expected to stop at this cap. A wrapped value would look
// like a small, valid count.
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// One range with the number of values it should hold. The name becomes part of the generated test
// name, so it has to be unique within the list and made of letters, digits and underscores.
struct CountCase {
  const char* name;
  ParamRange range;
  std::uint64_t count;
  std::vector<double> values;  // checked when count is small
  // GoogleTest finds this overload by argument-dependent lookup and prints the case name in
  // failure output instead of the raw bytes of the struct.
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class RangeValues : public testing::TestWithParam<CountCase> {};

// Checks the two ways of looking at a range against the same case, so a rounding rule changed in
// count() but not in enumerate(), or the other way round, shows up here.
TEST_P(RangeValues, CountAndEnumerationAgree) {
  const auto& c = GetParam();
  EXPECT_EQ(c.range.count(), c.count);
  // The saturated and 9.2e18 cases could not be enumerated in memory, so their values stay empty
  // and unchecked. Cases with a count of zero still pass through here and must enumerate to an
  // empty vector.
  if (c.count <= 100) {
    EXPECT_EQ(c.range.enumerate(), c.values);  // exact: the values are rounded to their decimals
  }
}

// In doubles 0.3 / 0.1 is slightly below 3, so plain flooring would give 3 values where 4 are
// expected. A real remainder is still cut: 1 to 2.9 by 0.5 is 3.8 steps, giving 4 values that end
// at 2.5. For 9.2e18 the expected count ends in 1, which a double of that size cannot hold, so the
// final one has to be added in integer arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeValues,
    testing::Values(
        CountCase{"single", {5, 5, 1}, 1, {5}},
        CountCase{"tenths_fall_short_of_a_whole_quotient", {0, 0.3, 0.1}, 4, {0, 0.1, 0.2, 0.3}},
        CountCase{"tenths_from_a_tenth", {0.1, 0.3, 0.1}, 3, {0.1, 0.2, 0.3}},
        CountCase{"max_between_values", {1, 2.9, 0.5}, 4, {1, 1.5, 2, 2.5}},
        CountCase{"negative_values", {-1, 0, 0.25}, 5, {-1, -0.75, -0.5, -0.25, 0}},
        CountCase{"zero_step", {1, 2, 0}, 0, {}}, CountCase{"negative_step", {1, 2, -1}, 0, {}},
        CountCase{"min_above_max", {3, 2, 1}, 0, {}}, CountCase{"nan_bound", {nan, 2, 1}, 0, {}},
        CountCase{"infinite_bound", {0, inf, 1}, 0, {}}, CountCase{"nan_step", {0, 1, nan}, 0, {}},
        CountCase{"huge_count", {0, 1e300, 1e-300}, saturated, {}},
        CountCase{"just_below_two_to_63", {0, 9.2e18, 1}, 9'200'000'000'000'000'001u, {}}),
    [](const auto& c) { return std::string(c.param.name); });

// The digits come from the shortest text that reads back as the same double, so 0.125 gives 3. The
// result is capped at 8: both 1e-9 and 0.30000000000000004, which has 17 decimals, give 8. NaN,
// infinity and large whole numbers give 0.
TEST(RangeValues, DecimalsOfTheShortestText) {
  const std::pair<double, int> cases[] = {
      {0.1, 1},   {5, 0},   {0.125, 3}, {1e-9, 8},  {1e-7, 7},
      {-2.5, 1},  {nan, 0}, {inf, 0},   {1e300, 0}, {0.30000000000000004, 8},
      {123.45, 2}};
  for (const auto& [v, d] : cases) EXPECT_EQ(decimals_of(v), d) << v;
}

// Bit 0 stands for no separate timeframe and the named timeframes follow from bit 1 in ascending
// order. M15 is the fourth name, hence 1 << 4 = 16, and D1 the ninth, hence 1 << 9 = 512.
TEST(TfAxis, BitsAndMembers) {
  EXPECT_EQ(TfAxis::bit(std::nullopt), 1);
  EXPECT_EQ(TfAxis::bit(Timeframe::M1), 2);
  EXPECT_EQ(TfAxis::bit(Timeframe::M15), 16);
  EXPECT_EQ(TfAxis::bit(Timeframe::D1), 512);
  const TfAxis axis{static_cast<std::uint16_t>(1 | 16 | 512)};
  EXPECT_EQ(axis.size(), 3u);
  // Members come back from the lowest bit up, with nullopt first. The canonical order of the
  // written "tfs" list follows the same sequence.
  EXPECT_EQ(axis.values(),
            (std::vector<std::optional<Timeframe>>{std::nullopt, Timeframe::M15, Timeframe::D1}));
}

// The number of combinations is the product of the condition's range counts and the number of
// timeframes in the mask.
TEST(FilterAxes, CombinationsAndLabelledRanges) {
  const FilterAxes axis{MacdAxes{{12, 12, 1}, {20, 30, 5}, {9, 9, 1}, {0, 0.3, 0.1}},
                        TfAxis{static_cast<std::uint16_t>(1 | 64)}};
  // The slow period takes 20, 25 and 30, the histogram takes 0, 0.1, 0.2 and 0.3, and the mask has
  // two bits set, so the product is 24.
  EXPECT_EQ(axis.combinations(), 1u * 3 * 1 * 4 * 2);
  const auto labelled = ranges(axis.cond);
  // A fatal check, because the lines below index up to element 3.
  ASSERT_EQ(labelled.size(), 4u);
  EXPECT_EQ(labelled[0].label, "macd_fast");
  EXPECT_EQ(labelled[3].label, "macd_hist_pct");
  EXPECT_EQ(labelled[3].range, (ParamRange{0, 0.3, 0.1}));
  EXPECT_EQ(ranges(AdxAxes{{14, 14, 1}, {20, 30, 5}, true})[0].label, "adx_entry_period");
  // An empty mask makes the whole product zero. That differs from a default TfAxis{}, which holds
  // the single choice of no timeframe and counts as one.
  EXPECT_EQ((FilterAxes{SmaAxes{{1, 2, 1}}, TfAxis{0}}.combinations()), 0u);
}

// Two conditions are equal when they are of the same kind, their bounds are equal as floats and
// their above flags match. The ATR and ROC values here share the same numbers and still differ by
// kind.
TEST(CondAxes, EqualityComparesBoundsAsFloatsAndAbove) {
  const CondAxes a = AtrPctAxes{{14, 14, 1}, {0, 1, 0.5}, false};
  // Negative zero equals zero as a float, though the bytes differ, so a bytewise comparison would
  // fail here.
  EXPECT_EQ(a, (CondAxes{AtrPctAxes{{14, 14, 1}, {-0.0, 1, 0.5}, false}}));
  EXPECT_NE(a, (CondAxes{AtrPctAxes{{14, 14, 1}, {0, 1, 0.5}, true}}));
  EXPECT_NE(a, (CondAxes{RocAxes{{14, 14, 1}, {0, 1, 0.5}}}));
  const CondAxes with_nan = SmaAxes{{nan, 1, 1}};
  // Comparing the object with itself rules out a shortcut that treats the same address as equal.
  EXPECT_NE(with_nan, with_nan);
}

// One JSON input and its outcome. An empty error marks the input as accepted, and then written is
// compared; otherwise the error text has to match exactly.
struct AxesCase {
  const char* name;
  std::string input;
  std::string written;  // the canonical form written back; empty when refused
  std::string error;
  bool repeats_key = false;  // only the buffered path keeps a repeated key
  friend void PrintTo(const AxesCase& c, std::ostream* os) { *os << c.name; }
};

class EntryAxesJson : public testing::TestWithParam<AxesCase> {};

// Accepted inputs go through a full cycle: read, write in canonical form, then read the written
// text and compare with the first result. That last step proves the canonical form loses nothing
// the axes hold.
TEST_P(EntryAxesJson, FromTheArgumentTree) {
  const auto& c = GetParam();
  // A repeated key has to reach the reader for the duplicate error to arise, so those cases take
  // the buffered path.
  const auto r = paths::read_on<EntryAxes>(c.repeats_key ? On::Buffered : On::Tree, c.input);
  if (c.error.empty()) {
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a result that holds a value.
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(json::to_text(*r), c.written);
    EXPECT_EQ(json::from_tree<EntryAxes>(*json::parse_text(c.written)), *r);
  } else {
    ASSERT_FALSE(r.has_value()) << json::to_text(*r);
    EXPECT_EQ(r.error().message, c.error);
  }
}

// The fragments hold members without the outer braces, so a case can wrap them as a list element
// or append further keys such as "tfs". Ranges appear here as arrays and in kSma as an object,
// since both forms are read.
const std::string kRsi = R"("kind":"rsi","period":[14,14,1],"entry":[20,40,5])";
// Whole numbers are written with a trailing .0, and ranges in the object form whichever form was
// read.
const std::string kRsiWritten =
    R"("period":{"min":14.0,"max":14.0,"step":1.0},"entry":{"min":20.0,"max":40.0,"step":5.0})";
const std::string kSma = R"("kind":"sma","period":{"min":10,"max":50,"step":10})";
const std::string kSmaWritten = R"({"min":10.0,"max":50.0,"step":10.0})";
const std::string kSmaSlot = R"({"sma":{"period":)" + kSmaWritten + "}}";

std::string sma_list(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + "{" + kSma + "}";
  return s + "]";
}

// The canonical output is the slot object when it can express the axes, and a list otherwise. The
// cases that need a list are a repeated kind, turtle, above set to true, and any timeframe set
// other than just null. Filters are held in kind order, not input order, so macd followed by rsi
// is written with rsi first. A kind may also be given by index, where 3 is sma, counting from rsi
// at 0.
INSTANTIATE_TEST_SUITE_P(
    Accepted, EntryAxesJson,
    testing::Values(
        AxesCase{"empty_list", "[]", "{}"}, AxesCase{"empty_object", "{}", "{}"},
        AxesCase{"list_in_kind_order_as_slots", "[{" + kSma + "},{" + kRsi + "}]",
                 R"({"rsi":{)" + kRsiWritten + R"(},"sma":{"period":)" + kSmaWritten + "}}"},
        AxesCase{"macd_then_rsi_held_rsi_first",
                 R"([{"kind":"macd","fast":[12,12,1],"slow":[26,26,1],"signal":[9,9,1],)"
                 R"("hist_below_pct":[0.1,0.1,1],"tfs":["15"]},{)" +
                     kRsi + "}]",
                 R"([{"kind":"rsi",)" + kRsiWritten +
                     R"(},{"kind":"macd","fast":{"min":12.0,"max":12.0,"step":1.0},)"
                     R"("slow":{"min":26.0,"max":26.0,"step":1.0},)"
                     R"("signal":{"min":9.0,"max":9.0,"step":1.0},)"
                     R"("hist_below_pct":{"min":0.1,"max":0.1,"step":1.0},"tfs":["15"]}])"},
        AxesCase{"tfs_only_null_fits_slots", "[{" + kSma + R"(,"tfs":[null]}])", kSmaSlot},
        AxesCase{"tfs_empty_stays_empty", "[{" + kSma + R"(,"tfs":[]}])",
                 R"([{"kind":"sma","period":)" + kSmaWritten + R"(,"tfs":[]}])"},
        AxesCase{"tfs_canonical_order_and_repeats", "[{" + kSma + R"(,"tfs":["15","15",null]}])",
                 R"([{"kind":"sma","period":)" + kSmaWritten + R"(,"tfs":[null,"15"]}])"},
        AxesCase{"tfs_object_form", "[{" + kSma + R"(,"tfs":[{"D":null},"1"]}])",
                 R"([{"kind":"sma","period":)" + kSmaWritten + R"(,"tfs":["1","D"]}])"},
        AxesCase{"singular_tf_ignored", "[{" + kSma + R"(,"tf":"15"}])", kSmaSlot},
        AxesCase{"two_rsi_make_a_list", "[{" + kRsi + "},{" + kRsi + "}]",
                 R"([{"kind":"rsi",)" + kRsiWritten + R"(},{"kind":"rsi",)" + kRsiWritten + "}]"},
        AxesCase{"turtle_makes_a_list",
                 R"([{"kind":"turtle","period":[200,200,1],"inner_amp":[4,8,0.4]}])",
                 R"([{"kind":"turtle","period":{"min":200.0,"max":200.0,"step":1.0},)"
                 R"("inner_amp":{"min":4.0,"max":8.0,"step":0.4}}])"},
        AxesCase{"atr_above_is_a_list",
                 R"([{"kind":"atr_pct","period":[14,14,1],"entry_below":[1,2,1],"above":true}])",
                 R"([{"kind":"atr_pct","period":{"min":14.0,"max":14.0,"step":1.0},)"
                 R"("entry_below":{"min":1.0,"max":2.0,"step":1.0},"above":true}])"},
        AxesCase{"atr_below_fits_slots_without_above",
                 R"([{"kind":"atr_pct","period":[14,14,1],"entry_below":[1,2,1],"above":false}])",
                 R"({"atr_pct":{"period":{"min":14.0,"max":14.0,"step":1.0},)"
                 R"("entry_below":{"min":1.0,"max":2.0,"step":1.0}}})"},
        AxesCase{"eight_entries", sma_list(8),
                 [] {
                   // Eight is the largest accepted list. The same kind repeats, so the expected
                   // text is the list form, with ranges written as objects.
                   std::string s = "[";
                   for (int i = 0; i < 8; ++i)
                     s += std::string(i ? "," : "") + R"({"kind":"sma","period":)" + kSmaWritten +
                          "}";
                   return s + "]";
                 }()},
        AxesCase{"slots_skip_turtle_adx_tfs_and_null",
                 R"({"turtle":{},"adx":1,"tfs":["15"],"rsi":null,"sma":{"period":[10,50,10]}})",
                 kSmaSlot},
        AxesCase{"slot_as_array_of_array_ranges", R"({"rsi":[[14,14,1],[20,40,5]]})",
                 R"({"rsi":{)" + kRsiWritten + "}}"},
        AxesCase{"slot_keys_tfs_and_kind_ignored",
                 R"({"sma":{"period":[10,50,10],"tfs":["15"],"kind":"rsi"}})", kSmaSlot},
        AxesCase{"single_filter_axis_object_is_an_empty_slot_form", "{" + kRsi + "}", "{}"},
        AxesCase{"kind_by_index", R"([{"kind":3,"period":[10,50,10]}])", kSmaSlot},
        AxesCase{"slot_atr_array_without_above", R"({"atr_pct":[[14,14,1],[1,2,1]]})",
                 R"({"atr_pct":{"period":{"min":14.0,"max":14.0,"step":1.0},)"
                 R"("entry_below":{"min":1.0,"max":2.0,"step":1.0}}})"}),
    [](const auto& c) { return std::string(c.param.name); });

// Ends the error for an input that is neither an object nor a list, such as a string or a boolean.
const std::string kEntryAxesExpectation = "оси входа: объект слотов или список фильтров";

// Messages are compared in full, so changing their wording breaks these cases. Elements are parsed
// before the limit is applied: a ninth entry without a period reports the missing field, while
// nine good entries report the limit. An index of 9 is an invalid value, but -1 is an invalid
// type.
INSTANTIATE_TEST_SUITE_P(
    Refused, EntryAxesJson,
    testing::Values(
        AxesCase{"nine_entries", sma_list(9), "", "фильтров входа больше 8"},
        AxesCase{"malformed_ninth_reports_itself",
                 sma_list(8).substr(0, sma_list(8).size() - 1) + R"(,{"kind":"sma"}])", "",
                 "missing field `period`"},
        AxesCase{"string", R"("x")", "",
                 "invalid type: string \"x\", expected " + kEntryAxesExpectation},
        AxesCase{"boolean", "true", "",
                 "invalid type: boolean `true`, expected " + kEntryAxesExpectation},
        AxesCase{"element_not_object", "[1]", "",
                 "invalid type: integer `1`, expected struct FilterAxes"},
        AxesCase{"tfs_null", "[{" + kSma + R"(,"tfs":null}])", "",
                 "invalid type: null, expected a sequence"},
        AxesCase{"tfs_number_element", "[{" + kSma + R"(,"tfs":[15]}])", "",
                 "invalid type: integer `15`, expected string or map"},
        AxesCase{"tfs_unknown_name", "[{" + kSma + R"(,"tfs":["2"]}])", "",
                 "unknown variant `2`, expected one of `1`, `3`, `5`, `15`, `30`, `60`, `120`, "
                 "`240`, `D`"},
        AxesCase{"kind_capitals", R"([{"kind":"RSI"}])", "",
                 "unknown variant `RSI`, expected one of `rsi`, `macd`, `stoch`, `sma`, `roc`, "
                 "`atr_pct`, `dump`, `turtle`, `adx`"},
        AxesCase{"kind_nine", R"([{"kind":9}])", "",
                 "invalid value: integer `9`, expected variant index 0 <= i < 9"},
        AxesCase{"kind_minus_one", R"([{"kind":-1}])", "",
                 "invalid type: integer `-1`, expected variant identifier"},
        AxesCase{"kind_missing", R"([{"period":[1,2,1]}])", "", "missing field `kind`"},
        AxesCase{"macd_without_ranges_reports_fast", R"([{"kind":"macd"}])", "",
                 "missing field `fast`"},
        AxesCase{"list_entry_as_array_ranges_refused", R"([{"kind":"sma","period":"1"}])", "",
                 "invalid type: string \"1\", expected struct ParamRange"},
        AxesCase{"range_array_short", R"({"sma":{"period":[1,2]}})", "",
                 "invalid length 2, expected struct ParamRange with 3 elements"},
        AxesCase{"range_array_long", R"({"sma":{"period":[1,2,1,1]}})", "",
                 "invalid length 4, expected fewer elements in array"},
        AxesCase{"range_min_string", R"({"sma":{"period":{"min":"1","max":2,"step":1}}})", "",
                 "invalid type: string \"1\", expected f64"},
        AxesCase{"range_only_max", R"({"sma":{"period":{"max":2}}})", "", "missing field `min`"},
        AxesCase{"above_not_boolean", R"({"atr_pct":[[14,14,1],[1,2,1],1]})", "",
                 "invalid type: integer `1`, expected a boolean"},
        AxesCase{"above_null",
                 R"([{"kind":"adx","period":[1,1,1],"threshold":[1,1,1],"above":null}])", "",
                 "invalid type: null, expected a boolean"},
        AxesCase{"slot_array_short", R"({"rsi":[[14,14,1]]})", "",
                 "invalid length 1, expected struct RsiAxes with 2 elements"},
        AxesCase{"slot_array_long", R"({"dump":[[1,1,1],[1,1,1]]})", "",
                 "invalid length 2, expected fewer elements in array"},
        AxesCase{"slot_wrong_kind", R"({"stoch":5})", "",
                 "invalid type: integer `5`, expected struct StochAxes"},
        AxesCase{"tfs_twice", "[{" + kSma + R"(,"tfs":[],"tfs":[]}])", "", "duplicate field `tfs`",
                 true},
        AxesCase{"slot_twice", R"({"sma":null,"sma":null})", "", "duplicate field `sma`", true}),
    [](const auto& c) { return std::string(c.param.name); });

// JSON has no NaN, so the bound is written as null, and null is not accepted as a number on
// reading. Axes with a non-finite bound therefore do not survive a write and read, unlike the
// accepted cases above.
TEST(EntryAxesJson, NonFiniteBoundIsWrittenAsNullAndRefused) {
  EntryAxes axes;
  ASSERT_TRUE(axes.push({SmaAxes{{nan, 1, 1}}, TfAxis{}}));
  const std::string text = json::to_text(axes);
  EXPECT_EQ(text, R"({"sma":{"period":{"min":null,"max":1.0,"step":1.0}}})");
  EXPECT_FALSE(json::from_tree<EntryAxes>(*json::parse_text(text)).has_value());
}

}  // namespace
