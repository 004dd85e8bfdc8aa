// Reading column ranges from the interface's argument, and their query encoding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cases.hpp"
#include "talvor/proto/rows_filter.hpp"

namespace proto = talvor::proto;
using proto::RowsRange;

namespace {

// Checks both directions of a column range: a JSON argument read into a RowsRange, and a list of
// ranges written as one query string. Both tests walk a table and compare exact values, error
// texts or encoded strings, so a change of wording or number format shows up here. An absent bound
// and a null one both read as an empty optional.
TEST(RowsRange, ReadFromTheArgument) {
  const struct {
    const char* json;
    RowsRange range;
    const char* error;  // empty: reads as `range`
  } table[] = {
      {R"({"field":"win_rate_pct","min":null})", {"win_rate_pct", {}, {}}, ""},
      {R"({"field":"w","min":50,"max":60.5,"other":[1]})", {"w", 50.0, 60.5}, ""},
      {R"(["win_rate_pct"])", {"win_rate_pct", {}, {}}, ""},
      {R"(["win_rate_pct",50])", {"win_rate_pct", 50.0, {}}, ""},
      {R"(["win_rate_pct",null,60])", {"win_rate_pct", {}, 60.0}, ""},
      {R"({"field":"win_rate_pct","min":"5"})", {}, "invalid type: string \"5\", expected f64"},
      {R"({"min":1})", {}, "missing field `field`"},
      {R"({"field":7})", {}, "invalid type: integer `7`, expected a string"},
      {"[]", {}, "invalid length 0, expected struct RowsRange with 3 elements"},
      {R"(["win_rate_pct",1,2,3])", {}, "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& c : table) {
    const auto r = cases::from_argument<RowsRange>(c.json);
    if (*c.error == '\0') {
      // The check must stop the test on failure, because the next line dereferences the result.
      ASSERT_TRUE(r.has_value()) << c.json << ": " << r.error().message;
      EXPECT_EQ(*r, c.range) << c.json;
    } else {
      ASSERT_FALSE(r.has_value()) << c.json;
      EXPECT_EQ(r.error().message, c.error) << c.json;
    }
  }
  // A key given twice survives only in reply text, where it is refused.
  EXPECT_EQ(
      cases::without_position(
          talvor::json::from_text<RowsRange>(R"({"field":"a","max":1,"max":2})").error().message),
      "duplicate field `max`");
}

// A range is written as name, lower bound and upper bound with colons between them, and a missing
// bound leaves its place empty, as in "liquidated::". A colon inside a name is percent-encoded, so
// it cannot be taken for a separator.
TEST(RowsRange, Encoding) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Numbers are written without an exponent: 1e-7 becomes 0.0000001 and 1e21 a one with 21 zeros.
  // NaN and negative infinity leave the place empty, just like a missing bound.
  const struct {
    std::vector<RowsRange> ranges;
    const char* encoded;
  } table[] = {
      {{}, ""},
      {{{"win_rate_pct", 50.0, {}}, {"max_drawdown_pct", {}, 20.5}},
       "win_rate_pct:50:,max_drawdown_pct::20.5"},
      {{{"liquidated", {}, {}}}, "liquidated::"},
      {{{"a b:c", 3.0, 1e-7}}, "a%20b%3Ac:3:0.0000001"},
      {{{"\xC3\xA9~", -2.5, 0.1}}, "%C3%A9%7E:-2.5:0.1"},
      {{{"x", 1e21, -0.0}}, "x:1000000000000000000000:-0"},
      {{{"x", std::nan(""), -inf}}, "x::"},
      {{{"A-z_0.9", 123456789.125, {}}}, "A-z_0.9:123456789.125:"},
  };
  for (const auto& c : table) {
    EXPECT_EQ(proto::encode_rows_ranges(c.ranges), c.encoded);
  }
}

}  // namespace
