// Reading records on the three paths: reply text, the IPC argument tree and
// buffered content, with the exact error texts.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.hpp"

namespace json = talvor::json;

// Field names of every length the key comparison treats apart: short, one
// word, two overlapping words, and longer.
struct KeyLengths {
  // The number in a member's name is the length of its JSON key, so k24 belongs to the key of 24
  // letters.
  std::uint32_t k1 = 0, k3 = 0, k4 = 0, k7 = 0, k8 = 0, k9 = 0, k15 = 0, k16 = 0, k17 = 0, k24 = 0;
  friend bool operator==(const KeyLengths&, const KeyLengths&) = default;
};

template <>
struct talvor::json::Record<KeyLengths> {
  using T = KeyLengths;
  static constexpr std::string_view name = "KeyLengths";
  // Each key is a prefix of the longer ones, so comparing leading bytes without the length would
  // mix them up. As the fields are defaulted, a test object may name one key or none that is
  // known.
  static constexpr auto fields = std::tuple{
      defaulted("a", &T::k1),
      defaulted("abc", &T::k3),
      defaulted("abcd", &T::k4),
      defaulted("abcdefg", &T::k7),
      defaulted("abcdefgh", &T::k8),
      defaulted("abcdefghi", &T::k9),
      defaulted("abcdefghijklmno", &T::k15),
      defaulted("abcdefghijklmnop", &T::k16),
      defaulted("abcdefghijklmnopq", &T::k17),
      defaulted("abcdefghijklmnopqrstuvwx", &T::k24),
  };
};

using fixtures::Colour;
using fixtures::Range;
using fixtures::Sample;

namespace {

// Failure messages print the path as a number: 0 is text, 1 is tree and 2 is buffered.
enum class On { Text, Tree, Buffered };

// Reads `text` on one path. The tree and buffered paths are handed the value the
// text parses to, as the framework and a tagged reader would hand it.
template <class T>
json::Result<T> read_on(On path, const std::string& text) {
  if (path == On::Text) return json::from_text<T>(text);
  auto value = json::parse_text(text);
  // Text that does not parse ends here with the parser's own error, before the tree or buffered
  // reader is reached.
  if (!value) return std::unexpected(value.error());
  // to_tree sorts the keys and drops repeats, while the buffered path below gets the members as
  // they were parsed. That difference is what the duplicate key tests rest on.
  if (path == On::Tree) return json::from_tree<T>(json::to_tree(*value));
  return json::from_buffered<T>(*value);
}

// With both error strings empty, the text must read on the three paths. An empty value_error
// cannot stand for a text that fails on the text path and reads on the others; EnumCase covers
// that.
struct Case {
  const char* name;
  std::string text;
  std::string text_error;   // on the text path, with its position; empty: reads
  std::string value_error;  // on the tree and buffered paths; empty: same as text without position
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

std::string without_position(const std::string& e) {
  const auto at = e.rfind(" at line ");
  return at == std::string::npos ? e : e.substr(0, at);
}

class RangeCases : public testing::TestWithParam<Case> {};

TEST_P(RangeCases, OnEveryPath) {
  const auto& c = GetParam();
  for (On path : {On::Text, On::Tree, On::Buffered}) {
    const auto r = read_on<Range>(path, c.text);
    // The text path must match with its position. The other two have no text to point into, so
    // they use value_error, or text_error with the position cut off.
    const std::string expected =
        path == On::Text ? c.text_error
                         : (c.value_error.empty() ? without_position(c.text_error) : c.value_error);
    if (expected.empty()) {
      EXPECT_TRUE(r.has_value()) << static_cast<int>(path) << ": " << r.error().message;
      if (r) {
        // The cases that read all describe this one range, whatever their form or key order.
        EXPECT_EQ(*r, (Range{1, 2, 0.5}));
      }
    } else {
      // ASSERT leaves the test here, so error() below is not reached on a result that holds a
      // value.
      ASSERT_FALSE(r.has_value()) << static_cast<int>(path);
      EXPECT_EQ(r.error().message, expected) << static_cast<int>(path);
    }
  }
}

// A wrong value is reported at its last character: null in columns 8 to 11 gives column 11. A
// missing field or a wrong length is reported at the closing bracket, so the object without `max`
// gives column 20. If several fields are missing, the first declared one is named, not the first
// by position in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeCases,
    testing::Values(
        Case{"object", R"({"min":1,"max":2,"step":0.5})", ""},
        Case{"object_any_order", R"({"step":0.5,"min":1,"max":2})", ""},
        Case{"unknown_key_with_nested_value",
             R"({"min":1,"x":{"y":[1,{"z":null}]},"max":2,"step":0.5})", ""},
        Case{"array", "[1,2,0.5]", ""},
        Case{"array_one_short", "[1,2]",
             "invalid length 2, expected struct Range with 3 elements at line 1 column 5"},
        Case{"array_one_long", "[1,2,0.5,4]",
             "invalid length 4, expected fewer elements in array at line 1 column 11"},
        Case{"missing_field", R"({"min":1,"step":0.5})", "missing field `max` at line 1 column 20"},
        Case{"first_missing_in_declaration_order", R"({"step":0.5})",
             "missing field `min` at line 1 column 12"},
        Case{"null_in_required_float", R"({"min":null,"max":2,"step":0.5})",
             "invalid type: null, expected f64 at line 1 column 11"},
        Case{"string_in_float", R"({"min":"1","max":2,"step":0.5})",
             "invalid type: string \"1\", expected f64 at line 1 column 10"},
        Case{"not_a_record", "true",
             "invalid type: boolean `true`, expected struct Range at line 1 column 4"},
        Case{"not_a_record_array_of_wrong_kinds", R"(["1",2,0.5])",
             "invalid type: string \"1\", expected f64 at line 1 column 4"}),
    [](const auto& c) { return std::string(c.param.name); });

// A number too large for a double is refused where a field would hold it,
// and only there: skipped with a key the record does not declare, or carried
// unread, it is well-formed JSON like any other.
TEST(Records, NumbersBeyondTheFloatRangeFailOnlyTheFieldThatHoldsThem) {
  EXPECT_EQ(json::from_text<Range>(R"({"min":1,"x":1e400,"max":2,"step":0.5})"),
            (Range{1, 2, 0.5}));
  // Skipping has to hold at depth too, with the large number inside an array inside an unknown
  // object.
  EXPECT_EQ(json::from_text<Range>(R"({"min":1,"x":{"y":[-1e400]},"max":2,"step":0.5})"),
            (Range{1, 2, 0.5}));
  // The same literal in a declared field is an error, placed at its last digit, column 12.
  EXPECT_EQ(json::from_text<Range>(R"({"min":1e400,"max":2,"step":0.5})").error().message,
            "number out of range at line 1 column 12");

  const auto carried = json::from_text<json::OpaqueValue>(R"({"b":[1e400,-1e400],"a":2.5})");
  ASSERT_TRUE(carried.has_value()) << carried.error().message;
  // Written out, the two large numbers become null, and the keys come out sorted although the text
  // had b first.
  EXPECT_EQ(json::to_text(*carried), R"({"a":2.5,"b":[null,null]})");
  EXPECT_FALSE(json::parse_text("[1e400]").has_value()) << "a generic value still refuses it";
}

TEST(Records, DuplicateFieldIsRefusedWhereRepeatsSurvive) {
  const std::string text = R"({"min":1,"min":1,"max":2,"step":0.5})";
  // The repeat is refused although both values are 1. Column 15 is the colon after the second key,
  // so the second value plays no part.
  EXPECT_EQ(json::from_text<Range>(text).error().message,
            "duplicate field `min` at line 1 column 15");
  const auto value = json::parse_text(text);
  ASSERT_TRUE(value.has_value());
  // The parsed value still holds both members, so the buffered reader finds the repeat as well,
  // without a position.
  EXPECT_EQ(json::from_buffered<Range>(*value).error().message, "duplicate field `min`");
  // The argument tree holds each key once, the last value standing.
  EXPECT_EQ(json::from_tree<Range>(json::to_tree(*value)), (Range{1, 2, 0.5}));
}

// A free-form map (an error's params, a job's stage parameters) holds generic
// values; the objects nested in them come out alike whichever path they came
// by: keys in ascending byte order, a repeated key once with its last value.
TEST(Records, FreeFormMapNestedObjectsAgreeOnEveryPath) {
  using Params = std::map<std::string, json::Value>;
  // The outer std::map orders its own keys, so the nested objects are the real subject: their
  // order and repeats depend on the reader.
  const struct {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      {"nested keys sorted", R"({"p":{"b":1,"a":2}})", R"({"p":{"a":2,"b":1}})"},
      {"nested repeat keeps the last", R"({"p":{"b":1,"a":2,"b":3}})", R"({"p":{"a":2,"b":3}})"},
      {"objects inside a list, two deep", R"({"l":[{"y":1,"x":{"d":1,"c":2,"d":3}}]})",
       R"({"l":[{"x":{"c":2,"d":3},"y":1}]})"},
      {"repeated key whose last value is an object", R"({"k":1,"k":{"b":1,"a":null}})",
       R"({"k":{"a":null,"b":1}})"},
      {"scalars untouched", R"({"s":"x","n":-2,"f":1.5})", R"({"f":1.5,"n":-2,"s":"x"})"},
  };
  for (const auto& c : cases) {
    for (On path : {On::Text, On::Tree, On::Buffered}) {
      const auto read = read_on<Params>(path, c.text);
      ASSERT_TRUE(read.has_value()) << c.name << ": " << read.error().message;
      // Comparing the written text exposes member order and leftover repeats directly.
      EXPECT_EQ(json::to_text(*read), c.written) << c.name << " on path " << static_cast<int>(path);
    }
  }
}

// count is raw JSON put into a larger text, so a string case must carry its own quotes.
struct IntegerCase {
  const char* name;
  std::string count;  // the JSON of the `count` field, a u32
  std::string error;  // empty: reads
  friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }
};

class IntegerField : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerField, TakesOnlyIntegerLiteralsInRange) {
  const auto& c = GetParam();
  // Builds, for example, {"label":"x","count":-1} and reads it by the tree path, which is why the
  // expected errors have no position.
  const auto r = json::from_tree<Sample>(
      json::to_tree(*json::parse_text(R"({"label":"x","count":)" + c.count + "}")));
  if (c.error.empty()) {
    EXPECT_TRUE(r.has_value()) << r.error().message;
  } else {
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.error);
  }
}

// 4294967295 is the largest u32, and one more is an invalid value. A literal with a fraction or
// exponent is an invalid type even when whole: 5.0 and 1e2 both fail. -0 counts as a float,
// because an integer cannot keep the sign of zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerField,
    testing::Values(
        IntegerCase{"zero", "0", ""}, IntegerCase{"max", "4294967295", ""},
        IntegerCase{"above_max", "4294967296", "invalid value: integer `4294967296`, expected u32"},
        IntegerCase{"negative", "-1", "invalid value: integer `-1`, expected u32"},
        IntegerCase{"whole_float", "5.0", "invalid type: floating point `5.0`, expected u32"},
        IntegerCase{"exponent", "1e2", "invalid type: floating point `100.0`, expected u32"},
        IntegerCase{"minus_zero", "-0", "invalid type: floating point `-0.0`, expected u32"},
        IntegerCase{"numeric_string", "\"5\"", "invalid type: string \"5\", expected u32"}),
    [](const auto& c) { return std::string(c.param.name); });

// Only count, label and the alias of margin are given; the other fields must keep their empty or
// false defaults.
TEST(Records, DefaultsOptionalsAndAliases) {
  const auto r = json::from_text<Sample>(R"({"label":"a","count":3,"margin_usdt":2.5})");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->count, 3u);
  EXPECT_FALSE(r->offset.has_value());
  EXPECT_TRUE(r->ranges.empty());
  EXPECT_FALSE(r->flag);
  EXPECT_EQ(r->margin, 2.5);

  const auto both =
      json::from_text<Sample>(R"({"label":"a","count":3,"margin":1,"margin_usdt":2})");
  ASSERT_FALSE(both.has_value()) << "a name and its alias are one field";
  // The error names the field, not the alias that was met second; column 48 is the colon after the
  // alias.
  EXPECT_EQ(both.error().message, "duplicate field `margin` at line 1 column 48");
}

TEST(Records, NullMeansAbsentOnlyForOptionalFields) {
  EXPECT_TRUE(json::from_text<Sample>(R"({"label":"a","count":3,"offset":null,"colour":null})"));
  // flag may be left out, but a null is not the same as leaving it out: a defaulted field still
  // checks the type of what it is given.
  const auto r = json::from_text<Sample>(R"({"label":"a","count":3,"flag":null})");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "invalid type: null, expected a boolean at line 1 column 34");
}

TEST(Records, ArrayFormLeavesOffOnlyDefaultedFields) {
  // Only the defaulted `margin` may be left off; the optional fields need their element.
  EXPECT_TRUE(json::from_text<Sample>(R"([1,"a",null,[],false,null])"));
  // The two elements fill count and label. Next comes offset, which is optional but not defaulted,
  // so it would need at least a null. The message counts the seven declared fields, not the
  // smallest number accepted.
  const auto r = json::from_text<Sample>(R"([1,"a"])");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message,
            "invalid length 2, expected struct Sample with 7 elements at line 1 column 7");
}

TEST(Records, NothingPartialRemainsOnFailure) {
  // A faulty element deep in a list fails the whole record.
  const auto r =
      json::from_text<Sample>(R"({"label":"a","count":3,"ranges":[[1,2,3],{"min":1,"max":2}]})");
  ASSERT_FALSE(r.has_value());
  // The first range, in array form, is good; the second lacks step, and column 58 is its own
  // closing brace.
  EXPECT_EQ(r.error().message, "missing field `step` at line 1 column 58");
}

// The three paths have separate expectations because they can disagree on one text. Nothing is
// derived from text_error here: an empty string means that this path must read the value.
struct EnumCase {
  const char* name;
  std::string text;
  std::string text_error;  // empty: reads as GreenBlue
  std::string tree_error;
  std::string buffered_error;
  friend void PrintTo(const EnumCase& c, std::ostream* os) { *os << c.name; }
};

class EnumForms : public testing::TestWithParam<EnumCase> {};

TEST_P(EnumForms, PerPath) {
  const auto& c = GetParam();
  const std::pair<On, std::string> expectations[] = {
      {On::Text, c.text_error}, {On::Tree, c.tree_error}, {On::Buffered, c.buffered_error}};
  for (const auto& [path, error] : expectations) {
    const auto r = read_on<Colour>(path, c.text);
    if (error.empty()) {
      ASSERT_TRUE(r.has_value()) << static_cast<int>(path) << ": " << r.error().message;
      EXPECT_EQ(*r, Colour::GreenBlue);
    } else {
      ASSERT_FALSE(r.has_value()) << static_cast<int>(path);
      EXPECT_EQ(r.error().message, error) << static_cast<int>(path);
    }
  }
}

// Both an empty object and one with two keys give this message; the text path adds the position of
// the closing brace.
const std::string kTwoKeys = "invalid value: map, expected map with a single key";

// The empty object as content is where the paths part: {"green_blue":{}} reads when buffered and
// is refused on the other two. Names must match by exact case and punctuation, since Colour
// declares no fallback.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnumForms,
    testing::Values(
        EnumCase{"name", R"("green_blue")", "", "", ""},
        EnumCase{"object_with_null", R"({"green_blue":null})", "", "", ""},
        EnumCase{"object_with_empty_object", R"({"green_blue":{}})",
                 "invalid type: map, expected unit variant at line 1 column 17",
                 "invalid type: map, expected unit variant", ""},
        EnumCase{"object_with_number", R"({"green_blue":1})",
                 "invalid type: integer `1`, expected unit variant at line 1 column 16",
                 "invalid type: integer `1`, expected unit variant",
                 "invalid type: integer `1`, expected unit variant"},
        EnumCase{"empty_object", "{}", kTwoKeys + " at line 1 column 2", kTwoKeys, kTwoKeys},
        EnumCase{"two_keys", R"({"red":null,"green_blue":null})", kTwoKeys + " at line 1 column 30",
                 kTwoKeys, kTwoKeys},
        EnumCase{"number", "1",
                 "invalid type: integer `1`, expected string or map at line 1 column 1",
                 "invalid type: integer `1`, expected string or map",
                 "invalid type: integer `1`, expected string or map"},
        EnumCase{"other_case", R"("Green_blue")",
                 "unknown variant `Green_blue`, expected `red` or `green_blue` at line 1 column 12",
                 "unknown variant `Green_blue`, expected `red` or `green_blue`",
                 "unknown variant `Green_blue`, expected `red` or `green_blue`"},
        EnumCase{"hyphen", R"("green-blue")",
                 "unknown variant `green-blue`, expected `red` or `green_blue` at line 1 column 12",
                 "unknown variant `green-blue`, expected `red` or `green_blue`",
                 "unknown variant `green-blue`, expected `red` or `green_blue`"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Records, KeysMatchOnlyByEveryByte) {
  // For each field: its own key sets it; the same key with any one byte
  // changed is an unknown key, skipped, and sets nothing.
  constexpr auto& fields = json::Record<KeyLengths>::fields;
  // The fields form a tuple whose elements can differ in type, so a generic lambda checks them one
  // by one, in declaration order.
  std::apply(
      [](const auto&... each) {
        auto check = [](const auto& field) {
          const std::string name(field.name);
          const auto hit = json::from_text<KeyLengths>("{\"" + name + "\":7}");
          // ASSERT returns from the lambda alone, so a failure on one key still lets the remaining
          // fields be checked.
          ASSERT_TRUE(hit.has_value()) << hit.error().message;
          EXPECT_EQ((*hit).*(field.member), 7u) << name;
          for (std::size_t i = 0; i < name.size(); ++i) {
            std::string near = name;
            // The keys are lower case throughout, so Z changes the byte at each position and
            // cannot turn one key into another.
            near[i] = 'Z';
            const auto miss = json::from_text<KeyLengths>("{\"" + near + "\":7}");
            ASSERT_TRUE(miss.has_value()) << miss.error().message;
            // Comparing the whole record, not just this field, also catches a near key that lands
            // in a different field.
            EXPECT_EQ(*miss, KeyLengths{}) << near;
          }
        };
        (check(each), ...);
      },
      fields);
}

}  // namespace
