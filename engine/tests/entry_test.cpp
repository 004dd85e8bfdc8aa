// Entry filters: the set's ordering rules, both JSON forms on every path, the
// canonical writer and the exact refusals.
#include <gtest/gtest.h>

#include <string>

#include "paths.hpp"
#include "talvor/engine/entry.hpp"

namespace json = talvor::json;
using namespace talvor::engine;
using paths::On;

namespace {

// Builds an RSI filter; leaving out tf gives one without a timeframe, the form that can still fit
// a slot.
EntryFilter rsi(std::uint64_t period, double below, std::optional<Timeframe> tf = std::nullopt) {
  return {RsiFilter{period, below}, tf};
}

// The filters go in as adx, sma, rsi, rsi, macd and must come out by kind index: 0, 0, 1, 3, 8.
// The two rsi filters stay in the order they were pushed, period 14 before 7, which shows that
// values play no part in the ordering.
TEST(EntryFilters, PushKeepsKindOrderAndAdditionOrderWithinAKind) {
  EntryFilters set;
  ASSERT_TRUE(set.push({AdxFilter{14, 20, true}, std::nullopt}));
  ASSERT_TRUE(set.push({SmaFilter{20}, std::nullopt}));
  ASSERT_TRUE(set.push(rsi(14, 30, Timeframe::H1)));
  ASSERT_TRUE(set.push(rsi(7, 20)));
  ASSERT_TRUE(set.push({MacdFilter{12, 26, 9, 0.1}, std::nullopt}));
  ASSERT_EQ(set.len(), 5u);
  const auto items = set.items();
  EXPECT_EQ(items[0], rsi(14, 30, Timeframe::H1));
  EXPECT_EQ(items[1], rsi(7, 20));
  EXPECT_EQ(items[2].cond.index(), 1u);
  EXPECT_EQ(items[3].cond.index(), 3u);
  EXPECT_EQ(items[4].cond.index(), 8u);
}

TEST(EntryFilters, NinthFilterIsRefusedAndLeavesTheSetUnchanged) {
  EntryFilters set;
  for (std::uint64_t i = 0; i < 8; ++i) ASSERT_TRUE(set.push({SmaFilter{i}, std::nullopt}));
  // Copied while the set is full, so the last check can show that a refused push changed nothing,
  // neither the length nor the stored filters.
  const EntryFilters before = set;
  const auto full = set.push(rsi(14, 30));
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().display(), "фильтров входа больше 8");
  EXPECT_EQ(EntryFiltersFull::debug_name, "EntryFiltersFull");
  EXPECT_EQ(set, before);
}

TEST(EntryFilters, SlotsSayTheSameOnlyWithoutTimeframesRepeatsOrSlotlessKinds) {
  // Builds a set and returns whether it fits slots, checking on the way that to_slots() yields a
  // value exactly when fits_slots() says so. The pushes use EXPECT because ASSERT returns without
  // a value, which a lambda returning bool does not allow.
  const auto fits = [](std::initializer_list<EntryFilter> filters) {
    EntryFilters set;
    for (const auto& f : filters) EXPECT_TRUE(set.push(f));
    EXPECT_EQ(set.to_slots().has_value(), set.fits_slots());
    return set.fits_slots();
  };
  EXPECT_TRUE(fits({}));
  EXPECT_TRUE(fits({rsi(14, 30), {AtrPctFilter{14, 1, false}, std::nullopt}}));
  // Each refusal below has one cause: a timeframe, a repeated kind, atr_pct with above set, and
  // then the two kinds that have no slot, turtle and adx.
  EXPECT_FALSE(fits({rsi(14, 30, Timeframe::M15)}));
  EXPECT_FALSE(fits({rsi(14, 30), rsi(7, 20)}));
  EXPECT_FALSE(fits({{AtrPctFilter{14, 1, true}, std::nullopt}}));
  EXPECT_FALSE(fits({{TurtleFilter{200, 4}, std::nullopt}}));
  EXPECT_FALSE(fits({{AdxFilter{14, 20, false}, std::nullopt}}));

  // The slots are filled dump first, yet the set must list them in kind order: rsi, atr_pct, dump.
  // An atr_pct with above set is accepted from a slot although to_slots() cannot give it back, so
  // this conversion does not round-trip for every input.
  Slots slots;
  slots.dump = DumpFilter{3};
  slots.rsi = RsiFilter{14, 30};
  slots.atr_pct = AtrPctFilter{14, 2, true};
  const auto set = EntryFilters::from_slots(slots);
  ASSERT_EQ(set.len(), 3u);
  EXPECT_EQ(set.items()[0], rsi(14, 30));
  EXPECT_EQ(set.items()[1], (EntryFilter{AtrPctFilter{14, 2, true}, std::nullopt}));
  EXPECT_EQ(set.items()[2], (EntryFilter{DumpFilter{3}, std::nullopt}));
}

// One input with either its canonical output or its refusal. An empty error marks the case as
// accepted, so a refusal must state its message, and the aggregate rows below rely on this field
// order.
struct ReadCase {
  const char* name;
  std::string input;
  std::string written;       // the canonical form written back; empty when refused
  std::string error;         // the refusal, without the text reader's position
  bool repeats_key = false;  // the argument tree keeps one of repeated keys: not read there
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class EntryFiltersJson : public testing::TestWithParam<ReadCase> {};

// Runs the same input through the text reader, the argument tree and the buffered reader, which
// must agree on the value and on the wording of errors. For accepted input the canonical text must
// match exactly and must also read back to an equal set, so the writer cannot drop a detail
// unnoticed. For a refusal the position is stripped first, which lets one expected message serve
// all the paths.
TEST_P(EntryFiltersJson, OnEveryPath) {
  const auto& c = GetParam();
  for (On on : {On::Text, On::Tree, On::Buffered}) {
    if (c.repeats_key && on == On::Tree) continue;
    // Names the path in any failure message, since the assertions below are shared by all of them.
    SCOPED_TRACE(paths::name_of(on));
    const auto r = paths::read_on<EntryFilters>(on, c.input);
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().message;
      EXPECT_EQ(json::to_text(*r), c.written);
      EXPECT_EQ(json::from_text<EntryFilters>(c.written), *r) << "written form reads back";
    } else {
      // The streamed text is evaluated only when the assertion fails, that is when a value exists,
      // so dereferencing r here is sound. The error() call above works the same way in reverse.
      ASSERT_FALSE(r.has_value()) << json::to_text(*r);
      EXPECT_EQ(paths::without_position(r.error().message), c.error);
    }
  }
}

// The order matters beyond the message: it is the order of the kind indices, so 0 in the input
// stands for rsi and 8 for adx.
const std::string kKinds =
    "one of `rsi`, `macd`, `stoch`, `sma`, `roc`, `atr_pct`, `dump`, `turtle`, `adx`";
// Has no braces of its own, so that a case can append further keys such as tf before closing the
// object.
const std::string kRsi = R"("kind":"rsi","period":14,"entry_below":30)";
// One filter more than a set holds, with periods 0 to 8 so that each is distinct. The refusal uses
// it whole and the largest accepted case uses it without its last element.
const std::string kNineSma = "[" + [] {
  std::string s;
  for (int i = 0; i < 9; ++i)
    s += std::string(i ? "," : "") + R"({"kind":"sma","period":)" + std::to_string(i) + "}";
  return s;
}() + "]";

// A list goes back out as slots whenever they can say the same, and otherwise stays a list. Whole
// floats gain a decimal, so entry_below 30 is written as 30.0, and a false above is left out.
// single_filter_object_is_an_empty_slot_form is easily misread: a top-level object is always taken
// as slots, and kind, period and entry_below are not slot names, so they are skipped and the set
// is empty. For the same reason adx and turtle as top-level keys are ignored, whatever their
// values. Inside a list element, keys that belong to other kinds are dropped.
INSTANTIATE_TEST_SUITE_P(
    Accepted, EntryFiltersJson,
    testing::Values(
        ReadCase{"list_in_kind_order_written_as_slots",
                 R"([{"kind":"sma","period":20},{)" + kRsi + "}]",
                 R"({"rsi":{"period":14,"entry_below":30.0},"sma":{"period":20}})"},
        ReadCase{"empty_list", "[]", "{}"}, ReadCase{"empty_object", "{}", "{}"},
        ReadCase{"single_filter_object_is_an_empty_slot_form", "{" + kRsi + "}", "{}"},
        ReadCase{"repeated_kind_stays_in_given_order",
                 R"([{"kind":"rsi","period":7,"entry_below":20,"tf":"60"},{)" + kRsi + "}]",
                 R"([{"kind":"rsi","period":7,"entry_below":20.0,"tf":"60"},)"
                 R"({"kind":"rsi","period":14,"entry_below":30.0}])"},
        ReadCase{"timeframe_makes_a_list", "[{" + kRsi + R"(,"tf":"60"}])",
                 R"([{"kind":"rsi","period":14,"entry_below":30.0,"tf":"60"}])"},
        ReadCase{"timeframe_object_form", "[{" + kRsi + R"(,"tf":{"15":null}}])",
                 R"([{"kind":"rsi","period":14,"entry_below":30.0,"tf":"15"}])"},
        ReadCase{"null_timeframe_is_none", "[{" + kRsi + R"(,"tf":null}])",
                 R"({"rsi":{"period":14,"entry_below":30.0}})"},
        ReadCase{"adx_alone_is_a_list", R"([{"kind":"adx","period":14,"threshold":25}])",
                 R"([{"kind":"adx","period":14,"threshold":25.0}])"},
        ReadCase{"turtle_alone_is_a_list", R"([{"kind":"turtle","period":200,"inner_amp":4.5}])",
                 R"([{"kind":"turtle","period":200,"inner_amp":4.5}])"},
        ReadCase{"atr_below_fits_slots",
                 R"([{"kind":"atr_pct","period":14,"entry_below":1.5,"above":false}])",
                 R"({"atr_pct":{"period":14,"entry_below":1.5}})"},
        ReadCase{"atr_above_is_a_list_with_above_before_tf",
                 R"([{"tf":"D","kind":"atr_pct","above":true,"period":14,"entry_below":1.5}])",
                 R"([{"kind":"atr_pct","period":14,"entry_below":1.5,"above":true,"tf":"D"}])"},
        ReadCase{"slot_atr_above_is_written_as_list",
                 R"({"atr_pct":{"period":14,"entry_below":1.5,"above":true}})",
                 R"([{"kind":"atr_pct","period":14,"entry_below":1.5,"above":true}])"},
        ReadCase{"slot_ignores_tf_and_kind_inside",
                 R"({"rsi":{"period":14,"entry_below":30,"tf":"60","kind":"sma"}})",
                 R"({"rsi":{"period":14,"entry_below":30.0}})"},
        ReadCase{"slot_null_is_empty_and_unknown_slots_skipped",
                 R"({"rsi":null,"turtle":[1],"adx":"x","kind":5,"tf":{},"dump":{"drop_pct":3}})",
                 R"({"dump":{"drop_pct":3.0}})"},
        ReadCase{"kind_by_index", R"([{"kind":0,"period":14,"entry_below":30}])",
                 R"({"rsi":{"period":14,"entry_below":30.0}})"},
        ReadCase{"kind_after_the_values", R"([{"period":14,"entry_below":30,"kind":"rsi"}])",
                 R"({"rsi":{"period":14,"entry_below":30.0}})"},
        ReadCase{"keys_of_other_kinds_dropped", "[{" + kRsi + R"(,"signal":9}])",
                 R"({"rsi":{"period":14,"entry_below":30.0}})"},
        ReadCase{
            "slot_array_form", R"({"rsi":[14,30],"atr_pct":[14,1.5]})",
            R"({"rsi":{"period":14,"entry_below":30.0},"atr_pct":{"period":14,"entry_below":1.5}})"},
        ReadCase{"slot_array_with_above", R"({"atr_pct":[14,1.5,true]})",
                 R"([{"kind":"atr_pct","period":14,"entry_below":1.5,"above":true}])"},
        ReadCase{
            "eight_of_one_kind",
            [] {
              std::string s = kNineSma;
              // Cuts at the last ",{", which drops the ninth element together with its comma, and
              // then closes the array again. That leaves periods 0 to 7, exactly the limit.
              return s.substr(0, s.rfind(",{")) + "]";
            }(),
            R"([{"kind":"sma","period":0},{"kind":"sma","period":1},{"kind":"sma","period":2},)"
            R"({"kind":"sma","period":3},{"kind":"sma","period":4},{"kind":"sma","period":5},)"
            R"({"kind":"sma","period":6},{"kind":"sma","period":7}])"}),
    [](const auto& c) { return std::string(c.param.name); });

// Each row leaves written empty and gives the exact message. Similar inputs fail in different
// ways: kind 9 is a valid index type out of range, so it is an invalid value, while -1 and 0.5 are
// not index types at all. A period of 14.0 is refused although it is whole, because an unsigned
// field takes no floating point. When several fields are missing, the first declared one is named:
// macd with only signal reports fast. The rows ending in true repeat a key and so skip the tree
// path; slot_twice_with_null shows that a null slot still counts as the first use.
INSTANTIATE_TEST_SUITE_P(
    Refused, EntryFiltersJson,
    testing::Values(
        ReadCase{"nine_filters", kNineSma, "", "фильтров входа больше 8"},
        ReadCase{"string", R"("rsi")", "",
                 "invalid type: string \"rsi\", expected набор фильтров входа: объект слотов или "
                 "список фильтров"},
        ReadCase{"number", "5", "",
                 "invalid type: integer `5`, expected набор фильтров входа: объект слотов или "
                 "список фильтров"},
        ReadCase{"null_element", "[null]", "", "invalid type: null, expected struct EntryFilter"},
        ReadCase{"array_element", "[[14,30]]", "",
                 "invalid type: sequence, expected struct EntryFilter"},
        ReadCase{"kind_above_eight", R"([{"kind":9}])", "",
                 "invalid value: integer `9`, expected variant index 0 <= i < 9"},
        ReadCase{"kind_negative", R"([{"kind":-1}])", "",
                 "invalid type: integer `-1`, expected variant identifier"},
        ReadCase{"kind_fraction", R"([{"kind":0.5}])", "",
                 "invalid type: floating point `0.5`, expected variant identifier"},
        ReadCase{"kind_null", R"([{"kind":null}])", "",
                 "invalid type: null, expected variant identifier"},
        ReadCase{"kind_object", R"([{"kind":{"rsi":null}}])", "",
                 "invalid type: map, expected variant identifier"},
        ReadCase{"kind_capitals", R"([{"kind":"RSI"}])", "",
                 "unknown variant `RSI`, expected " + kKinds},
        ReadCase{"kind_missing", R"([{"period":14}])", "", "missing field `kind`"},
        ReadCase{"kind_twice", R"([{"kind":"rsi","kind":"sma","period":14}])", "",
                 "duplicate field `kind`", true},
        ReadCase{"tf_twice", R"([{"kind":"sma","period":14,"tf":"1","tf":null}])", "",
                 "duplicate field `tf`", true},
        ReadCase{"tf_number", R"([{"kind":"sma","period":14,"tf":15}])", "",
                 "invalid type: integer `15`, expected string or map"},
        ReadCase{"period_whole_float", R"([{"kind":"sma","period":14.0}])", "",
                 "invalid type: floating point `14.0`, expected u64"},
        ReadCase{"period_negative", R"([{"kind":"sma","period":-1}])", "",
                 "invalid value: integer `-1`, expected u64"},
        ReadCase{"missing_threshold", R"([{"kind":"rsi","period":14}])", "",
                 "missing field `entry_below`"},
        ReadCase{"first_missing_in_declaration_order", R"([{"kind":"macd","signal":9}])", "",
                 "missing field `fast`"},
        ReadCase{"above_null", R"({"atr_pct":{"period":14,"entry_below":1,"above":null}})", "",
                 "invalid type: null, expected a boolean"},
        ReadCase{"float_null", R"({"dump":{"drop_pct":null}})", "",
                 "invalid type: null, expected f64"},
        ReadCase{"slot_wrong_kind", R"({"rsi":"x"})", "",
                 "invalid type: string \"x\", expected struct RsiFilter"},
        ReadCase{"slot_array_short", R"({"rsi":[14]})", "",
                 "invalid length 1, expected struct RsiFilter with 2 elements"},
        ReadCase{"slot_array_long", R"({"rsi":[14,30,1]})", "",
                 "invalid length 3, expected fewer elements in array"},
        ReadCase{"slot_sma_array_short", R"({"sma":[]})", "",
                 "invalid length 0, expected struct SmaFilter with 1 element"},
        ReadCase{"slot_twice_with_null", R"({"rsi":null,"rsi":{"period":14,"entry_below":30}})", "",
                 "duplicate field `rsi`", true},
        ReadCase{"record_key_twice", R"([{"kind":"sma","period":1,"period":2}])", "",
                 "duplicate field `period`", true}),
    [](const auto& c) { return std::string(c.param.name); });

// Null means no set at all, while an empty list is a set that is present and holds no filters; the
// two must not be merged. The null is read from text and the list from a parsed tree.
TEST(EntryFiltersJson, OptionalSetReadsNullAsNone) {
  EXPECT_EQ(json::from_text<std::optional<EntryFilters>>("null"), std::nullopt);
  const auto tree = json::from_tree<std::optional<EntryFilters>>(*json::parse_text("[]"));
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(*tree, EntryFilters{});
}

// JSON has no infinity, so the writer puts null in its place, and a float field refuses null. Such
// a set can therefore be written but not read back, and this is the exception to the round trip
// that the accepted cases check.
TEST(EntryFiltersJson, NonFiniteFloatIsWrittenAsNullAndRefusedOnReading) {
  EntryFilters set;
  ASSERT_TRUE(set.push({DumpFilter{std::numeric_limits<double>::infinity()}, std::nullopt}));
  const std::string text = json::to_text(set);
  EXPECT_EQ(text, R"({"dump":{"drop_pct":null}})");
  EXPECT_FALSE(json::from_text<EntryFilters>(text).has_value());
}

}  // namespace
