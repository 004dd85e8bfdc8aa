// The pretty layout: line breaks and indentation only between tokens, never
// inside a string, and the same value when read back.
#include <gtest/gtest.h>

#include "talvor/json/pretty.hpp"

namespace json = talvor::json;

namespace {

// One input and its exact expected layout, which indents by two spaces per level.
struct PrettyCase {
  const char* name;
  const char* compact;
  const char* pretty;
  friend void PrintTo(const PrettyCase& c, std::ostream* os) { *os << c.name; }
};

class Pretty : public testing::TestWithParam<PrettyCase> {};

TEST_P(Pretty, LaysOutAndReadsBack) {
  const PrettyCase& c = GetParam();
  const std::string out = json::pretty(c.compact);
  EXPECT_EQ(out, c.pretty);
  // The exact text shows the layout is right; this shows the content survived. Members are
  // compared in sequence, so a changed key order would fail as well. Both results are dereferenced
  // directly, so a case must hold valid JSON.
  EXPECT_EQ(*json::parse_text(out), *json::parse_text(c.compact));
}

// Empty containers stay on one line even when nested. The string cases hold brackets, commas and
// escaped quotes, which break a layout that loses track of where a string ends. With no name
// function given, gtest numbers these cases and PrintTo supplies the readable name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pretty,
    testing::Values(
        PrettyCase{"scalar", "12.5", "12.5"},
        PrettyCase{"flat_object", R"({"a":1,"b":null})", "{\n  \"a\": 1,\n  \"b\": null\n}"},
        PrettyCase{
            "nested_object", R"({"vps":{"host":"h","port":2},"x":"y"})",
            "{\n  \"vps\": {\n    \"host\": \"h\",\n    \"port\": 2\n  },\n  \"x\": \"y\"\n}"},
        PrettyCase{"array_of_arrays", "[[1,2],[]]", "[\n  [\n    1,\n    2\n  ],\n  []\n]"},
        PrettyCase{"empty_object_and_array", R"({"o":{},"a":[]})",
                   "{\n  \"o\": {},\n  \"a\": []\n}"},
        PrettyCase{"punctuation_inside_strings", R"({"k":"{a:[1,2]}"})",
                   "{\n  \"k\": \"{a:[1,2]}\"\n}"},
        PrettyCase{"escaped_quote_and_backslash", R"({"q":"say \"x,\" \\","n":"\\"})",
                   "{\n  \"q\": \"say \\\"x,\\\" \\\\\",\n  \"n\": \"\\\\\"\n}"},
        PrettyCase{"utf8_kept", R"({"ru":"сервер"})", "{\n  \"ru\": \"сервер\"\n}"}));

}  // namespace
