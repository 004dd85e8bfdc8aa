// The whole parameter space of a Talvor sweep as the interface sends it: its
// object and array forms, defaults and refusals, and the writer's object.
#include <gtest/gtest.h>

#include <string>

#include "talvor/engine/talvor_axes.hpp"

namespace json = talvor::json;
using namespace talvor::engine;

namespace {

// Goes by way of the argument tree, not straight from text to axes. The parse result is
// dereferenced unchecked, so `text` must be well-formed JSON; the refusals under test come from
// reading the tree.
json::Result<TalvorAxes> read_tree(const std::string& text) {
  return json::from_tree<TalvorAxes>(json::to_tree(*json::parse_text(text)));
}

// The seven axes that have no default, as object members without the enclosing braces, so that a
// case can append further keys before closing the object.
const std::string kRequired =
    R"("rsi_period":[14,14,1],"rsi_entry":[20,30,5],"tp_pct":[1,2,0.5],"orders":[5,6,1],)"
    R"("coverage_pct":[20,30,10],"multiplier_pct":[10,10,1],"log_coef":[1,1.2,0.1])";
// The same seven triples by position, in the same order and with the same numbers as kRequired;
// the array cases expect kDefaultsWritten too, so the two must change together.
const std::string kRequiredArray =
    "[14,14,1],[20,30,5],[1,2,0.5],[5,6,1],[20,30,10],[10,10,1],[1,1.2,0.1]";
// What the writer gives for kRequired: each [min,max,step] triple becomes an object, whole numbers
// gain ".0", and the seven defaulted fields follow. An absent entry is left out altogether. The
// text must end in the object's closing brace, which with_entry cuts off.
const std::string kDefaultsWritten =
    R"({"rsi_period":{"min":14.0,"max":14.0,"step":1.0},"rsi_entry":{"min":20.0,"max":30.0,"step":5.0},)"
    R"("tp_pct":{"min":1.0,"max":2.0,"step":0.5},"orders":{"min":5.0,"max":6.0,"step":1.0},)"
    R"("coverage_pct":{"min":20.0,"max":30.0,"step":10.0},)"
    R"("multiplier_pct":{"min":10.0,"max":10.0,"step":1.0},)"
    R"("log_coef":{"min":1.0,"max":1.2,"step":0.1},"grid_shape":"offset",)"
    R"("power_coef":{"min":0.0,"max":0.0,"step":1.0},"exit_mode":"fixed",)"
    R"("trail_activation_pct":{"min":0.0,"max":0.0,"step":1.0},)"
    R"("trail_distance_pct":{"min":0.0,"max":0.0,"step":1.0},"trail_linked":false,)"
    R"("exit_base":"average"})";

struct Case {
  // Also becomes the test's name through the lambda at the end of each suite, so it must be unique
  // there and hold only letters, digits and underscores.
  const char* name;
  std::string input;
  std::string written;  // empty when refused
  // Chooses the branch of the test: left out, as in the accepted cases, it is empty and the input
  // must be read; otherwise it is the exact refusal expected.
  std::string error;
  // GoogleTest finds this by argument-dependent lookup and prints the short name in place of the
  // whole case.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class TalvorAxesJson : public testing::TestWithParam<Case> {};

TEST_P(TalvorAxesJson, FromTheArgumentTree) {
  const auto& c = GetParam();
  const auto r = read_tree(c.input);
  if (c.error.empty()) {
    // ASSERT leaves the test here on a refusal, before `*r` is used below.
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(json::to_text(*r), c.written);
    // The written form has min/max/step objects where the inputs have triples, so this also takes
    // the reader through the object form of an axis.
    EXPECT_EQ(read_tree(c.written), *r) << "written form reads back";
  } else {
    ASSERT_FALSE(r.has_value()) << json::to_text(*r);
    // Compares the whole message, so a change of wording in the reader has to be repeated in the
    // cases.
    EXPECT_EQ(r.error().message, c.error);
  }
}

// Drops the closing brace of kDefaultsWritten and appends the entry with a new one: for "{}" the
// text ends in "exit_base":"average","entry":{}}.
std::string with_entry(const std::string& entry) {
  return kDefaultsWritten.substr(0, kDefaultsWritten.size() - 1) + R"(,"entry":)" + entry + "}";
}

// A null entry counts as absent and is not written, while [] and {} both count as present and are
// written as {}. The unit variant {"power":null} is written back as the plain string "power". The
// array with a null entry fills all 15 positions: seven required and eight optional.
INSTANTIATE_TEST_SUITE_P(
    Accepted, TalvorAxesJson,
    testing::Values(
        Case{"required_only_takes_every_default", "{" + kRequired + "}", kDefaultsWritten},
        Case{"array_of_the_seven_required", "[" + kRequiredArray + "]", kDefaultsWritten},
        Case{"undeclared_key_ignored", "{" + kRequired + R"(,"adx_period":[1,2,3]})",
             kDefaultsWritten},
        Case{"entry_null_is_absent", "{" + kRequired + R"(,"entry":null})", kDefaultsWritten},
        Case{"entry_empty_list_is_present", "{" + kRequired + R"(,"entry":[]})", with_entry("{}")},
        Case{"entry_empty_object_is_present", "{" + kRequired + R"(,"entry":{}})",
             with_entry("{}")},
        Case{"array_with_null_entry",
             "[" + kRequiredArray +
                 R"(,"offset",[0,0,1],"fixed",[0,0,1],[0,0,1],false,)"
                 R"("average",null])",
             kDefaultsWritten},
        Case{
            "every_key_set",
            "{" + kRequired +
                R"(,"grid_shape":{"power":null},"power_coef":[1,2,0.5],"exit_mode":"trailing",)"
                R"("trail_activation_pct":[1,1,1],"trail_distance_pct":[0.5,0.5,1],)"
                R"("trail_linked":true,"exit_base":"breakeven","entry":{"dump":{"drop_pct":[1,2,1]}}})",
            R"({"rsi_period":{"min":14.0,"max":14.0,"step":1.0},)"
            R"("rsi_entry":{"min":20.0,"max":30.0,"step":5.0},)"
            R"("tp_pct":{"min":1.0,"max":2.0,"step":0.5},"orders":{"min":5.0,"max":6.0,"step":1.0},)"
            R"("coverage_pct":{"min":20.0,"max":30.0,"step":10.0},)"
            R"("multiplier_pct":{"min":10.0,"max":10.0,"step":1.0},)"
            R"("log_coef":{"min":1.0,"max":1.2,"step":0.1},"grid_shape":"power",)"
            R"("power_coef":{"min":1.0,"max":2.0,"step":0.5},"exit_mode":"trailing",)"
            R"("trail_activation_pct":{"min":1.0,"max":1.0,"step":1.0},)"
            R"("trail_distance_pct":{"min":0.5,"max":0.5,"step":1.0},"trail_linked":true,)"
            R"("exit_base":"breakeven","entry":{"dump":{"drop_pct":{"min":1.0,"max":2.0,"step":1.0}}}})"}),
    [](const auto& c) { return std::string(c.param.name); });

// The first case lacks both rsi_period and tp_pct, and the one declared first is named. Six
// elements fall short of the seven required, yet the message counts all 15 fields; sixteen is one
// past the last. Null stands for absence in entry only: trail_linked and grid_shape refuse it.
// Variant names are case-sensitive, hence the refusal of "Power".
INSTANTIATE_TEST_SUITE_P(
    Refused, TalvorAxesJson,
    testing::Values(
        Case{"first_missing_in_declaration_order",
             R"({"rsi_entry":[1,1,1],"orders":[1,1,1],"coverage_pct":[1,1,1],)"
             R"("multiplier_pct":[1,1,1],"log_coef":[1,1,1]})",
             "", "missing field `rsi_period`"},
        Case{"only_log_coef_missing",
             R"({"rsi_period":[1,1,1],"rsi_entry":[1,1,1],"tp_pct":[1,1,1],"orders":[1,1,1],)"
             R"("coverage_pct":[1,1,1],"multiplier_pct":[1,1,1]})",
             "", "missing field `log_coef`"},
        Case{"trail_linked_null", "{" + kRequired + R"(,"trail_linked":null})", "",
             "invalid type: null, expected a boolean"},
        Case{"trail_linked_string", "{" + kRequired + R"(,"trail_linked":"true"})", "",
             "invalid type: string \"true\", expected a boolean"},
        Case{"grid_shape_unknown", "{" + kRequired + R"(,"grid_shape":"Power"})", "",
             "unknown variant `Power`, expected `offset` or `power`"},
        Case{"entry_number", "{" + kRequired + R"(,"entry":5})", "",
             "invalid type: integer `5`, expected оси входа: объект слотов или список фильтров"},
        Case{"entry_ninth_axis",
             "{" + kRequired + R"(,"entry":[)" +
                 [] {
                   std::string s;
                   // Nine filters, one above the limit of 8 that the message names; the comma is
                   // skipped before the first so that the list stays valid JSON.
                   for (int i = 0; i < 9; ++i)
                     s += std::string(i ? "," : "") + R"({"kind":"dump","drop_pct":[1,1,1]})";
                   return s;
                 }() +
                 "]}",
             "", "фильтров входа больше 8"},
        Case{"array_of_six", "[[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1]]", "",
             "invalid length 6, expected struct TalvorAxes with 15 elements"},
        Case{"array_of_sixteen",
             "[" + kRequiredArray +
                 R"(,"offset",[0,0,1],"fixed",[0,0,1],[0,0,1],false,"average",null,1])",
             "", "invalid length 16, expected fewer elements in array"},
        Case{"array_null_grid_shape", "[" + kRequiredArray + ",null]", "",
             "invalid type: null, expected string or map"},
        Case{"string", R"("axes")", "",
             "invalid type: string \"axes\", expected struct TalvorAxes"},
        Case{"number", "7", "", "invalid type: integer `7`, expected struct TalvorAxes"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
