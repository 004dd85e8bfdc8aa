// The engine's closed vocabularies: names, the timeframe parser, and every path.
#include <gtest/gtest.h>

#include "talvor/engine/sim.hpp"
#include "talvor/engine/timeframe.hpp"

namespace json = talvor::json;
using namespace talvor::engine;

namespace {

// The match is exact: surrounding spaces, a leading zero, a unit suffix and the lower-case d are
// refused, and the empty string gives nullopt too.
TEST(Timeframe, ParseAcceptsExactlyTheNineNames) {
  const std::pair<const char*, Timeframe> good[] = {
      {"1", Timeframe::M1},   {"3", Timeframe::M3},   {"5", Timeframe::M5},
      {"15", Timeframe::M15}, {"30", Timeframe::M30}, {"60", Timeframe::H1},
      {"120", Timeframe::H2}, {"240", Timeframe::H4}, {"D", Timeframe::D1}};
  for (const auto& [text, tf] : good) EXPECT_EQ(parse_timeframe(text), tf) << text;
  for (const char* bad : {"d", " 15", "15 ", "015", "15m", "1D", "", "60s", "W"}) {
    EXPECT_EQ(parse_timeframe(bad), std::nullopt) << '"' << bad << '"';
  }
}

// Each value is written as its bare name and reads back on every path.
template <class E, std::size_t N>
void round_trip_all() {
  // Relies on the enumerators running from 0 without gaps. N is given by the caller, so a value
  // added to an enumeration stays untested until its count is raised.
  for (std::size_t i = 0; i < N; ++i) {
    const auto value = static_cast<E>(i);
    const std::string text = json::to_text(value);
    EXPECT_EQ(text, "\"" + std::string(json::name_of(value)) + "\"");
    EXPECT_EQ(json::from_text<E>(text), value);
    const auto parsed = *json::parse_text(text);
    // The same parsed value feeds both remaining readers, so a difference between them can't come
    // from the input.
    EXPECT_EQ(json::from_tree<E>(parsed), value);
    EXPECT_EQ(json::from_buffered<E>(parsed), value);
  }
}

// The numbers are the sizes of the enumerations and have to grow with them.
TEST(EngineEnums, WrittenAsNameAndReadBackEverywhere) {
  round_trip_all<Timeframe, 9>();
  round_trip_all<ExitMode, 2>();
  round_trip_all<ExitBase, 2>();
  round_trip_all<GridShape, 2>();
  round_trip_all<ExitReason, 5>();
  round_trip_all<SkipReason, 3>();
}

struct FormCase {
  const char* text;
  // One flag per path, because the readers don't accept the same forms.
  bool text_ok, tree_ok, buffered_ok;
};

// An object with one key can stand for a bare name. A null payload reads on all three paths, an
// empty object only from buffered content, and other payloads fail. Two keys are refused even when
// both are valid names, and so is a bare number such as 15.
TEST(Timeframe, ObjectAndOtherFormsPerPath) {
  const FormCase cases[] = {
      {R"({"15":null})", true, true, true},  {R"({"15":{}})", false, false, true},
      {R"({"15":15})", false, false, false}, {R"({"15":"x"})", false, false, false},
      {"{}", false, false, false},           {R"({"15":null,"30":null})", false, false, false},
      {"15", false, false, false},           {"[\"15\"]", false, false, false},
      {"null", false, false, false},         {"true", false, false, false},
  };
  for (const auto& c : cases) {
    const auto parsed = *json::parse_text(c.text);
    EXPECT_EQ(json::from_text<Timeframe>(c.text).has_value(), c.text_ok) << c.text;
    EXPECT_EQ(json::from_tree<Timeframe>(json::to_tree(parsed)).has_value(), c.tree_ok) << c.text;
    EXPECT_EQ(json::from_buffered<Timeframe>(parsed).has_value(), c.buffered_ok) << c.text;
  }
}

// The whole message is compared, so the order of the names matters. Two names are joined with
// "or", while longer lists start with "one of". A number fails earlier, as a wrong type, and its
// message lists no names.
TEST(EngineEnums, UnknownNameListsAcceptedNamesInOrder) {
  EXPECT_EQ(json::from_tree<Timeframe>(json::Value("1d")).error().message,
            "unknown variant `1d`, expected one of `1`, `3`, `5`, `15`, `30`, `60`, `120`, `240`, "
            "`D`");
  EXPECT_EQ(json::from_tree<ExitReason>(json::Value("tp-at-close")).error().message,
            "unknown variant `tp-at-close`, expected one of `tp`, `tp_at_close`, `trail`, "
            "`trail_at_close`, `liquidation`");
  EXPECT_EQ(json::from_tree<GridShape>(json::Value("Offset")).error().message,
            "unknown variant `Offset`, expected `offset` or `power`");
  EXPECT_EQ(json::from_tree<Timeframe>(json::Value(json::Number::of_unsigned(15))).error().message,
            "invalid type: integer `15`, expected string or map");
}

}  // namespace
