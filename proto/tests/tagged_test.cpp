// The tagged-union reader reads the variant in place when the tag is the
// first key and buffers the object otherwise; where the tag stands must never
// change what is read or refused.
#include <gtest/gtest.h>

#include <string>

#include "cases.hpp"
#include "talvor/proto/calc_job.hpp"
#include "talvor/proto/report.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;

namespace {

// Reads the same tagged object with its tag first and with its tag last, and expects the same
// value or the same error from both. A PlacedCase holds the two spellings, and check_both_places
// runs each through the text reader and through the argument reader. The tables cover a plain
// union, ReportStatus, and one whose variant is itself a union, CalcOutcome. A last test covers
// input that is not an object at all.
struct PlacedCase {
  const char* name;
  std::string tag_first;
  std::string tag_last;  // the same object with the tag moved to the end
  std::string written;   // empty: refused with `error`
  std::string error = {};
};

// Returns void because the ASSERT macros need it. A failed one leaves this helper only, so the
// caller's loop still goes on to the next case; the second spelling of the failed case is then not
// tried.
template <class T>
void check_both_places(const PlacedCase& c) {
  // The two traces name the case and the spelling in every failure message below, which the shared
  // line numbers could not tell apart.
  SCOPED_TRACE(c.name);
  for (const std::string& text : {c.tag_first, c.tag_last}) {
    SCOPED_TRACE(text);
    const auto read = json::from_text<T>(text);
    const auto from_tree = cases::from_argument<T>(text);
    if (!c.error.empty()) {
      // The value is turned into text only if the check fails, that is, when a read that should be
      // refused has succeeded.
      ASSERT_FALSE(read.has_value()) << json::to_text(*read);
      EXPECT_EQ(cases::without_position(read.error().message), c.error);
      // The IPC tree keeps one value per key: it cannot hold a repeat.
      if (c.error.starts_with("duplicate field")) continue;
      ASSERT_FALSE(from_tree.has_value());
      // The argument reader's message is compared whole, since it has no position to cut off as
      // the text reader's has.
      EXPECT_EQ(from_tree.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(read.has_value()) << read.error().message;
    // The result is compared as text, in which the tag always leads, so one expected string serves
    // both spellings.
    EXPECT_EQ(json::to_text(*read), c.written);
    ASSERT_TRUE(from_tree.has_value()) << from_tree.error().message;
    EXPECT_EQ(json::to_text(*from_tree), c.written);
  }
}

TEST(TaggedReader, TagFirstOrLastReadsTheSame) {
  // The repeated keys matter most here. With the tag last the object has been buffered, and a
  // buffer that kept one value per key would quietly accept "pct":1,"pct":2, so the duplicate must
  // be caught in that path too.
  const PlacedCase reports[] = {
      {"tag_with_fields", R"({"state":"running","stage":"s","pct":5})",
       R"({"stage":"s","pct":5,"state":"running"})",
       R"({"state":"running","stage":"s","pct":5.0})"},
      {"tag_alone", R"({"state":"cancelled"})", R"({"state":"cancelled"})",
       R"({"state":"cancelled"})"},
      {"unknown_keys_skipped", R"({"state":"gone","report":{},"x":[1,{"y":2}]})",
       R"({"report":{},"x":[1,{"y":2}],"state":"gone"})", R"({"state":"gone"})"},
      {"tag_missing", R"({"stage":"s","pct":1})", R"({"pct":1,"stage":"s"})", "",
       "missing field `state`"},
      {"empty_object", "{}", "{}", "", "missing field `state`"},
      {"tag_unknown", R"({"state":"paused","pct":1})", R"({"pct":1,"state":"paused"})", "",
       "unknown variant `paused`, expected one of `running`, `done`, `failed`, `cancelled`, "
       "`gone`"},
      {"tag_not_a_string", R"({"state":1,"pct":1})", R"({"pct":1,"state":1})", "",
       "invalid type: integer `1`, expected variant identifier"},
      {"tag_twice", R"({"state":"running","stage":"s","state":"running","pct":1})",
       R"({"stage":"s","state":"running","pct":1,"state":"running"})", "",
       "duplicate field `state`"},
      {"field_twice", R"({"state":"running","stage":"s","pct":1,"pct":2})",
       R"({"stage":"s","pct":1,"pct":2,"state":"running"})", "", "duplicate field `pct`"},
      {"field_missing", R"({"state":"running","stage":"s"})", R"({"stage":"s","state":"running"})",
       "", "missing field `pct`"},
      {"field_wrong_type", R"({"state":"running","stage":"s","pct":"5"})",
       R"({"stage":"s","pct":"5","state":"running"})", "",
       "invalid type: string \"5\", expected f64"},
  };
  // The type is named because the helper cannot deduce it from the case.
  for (const PlacedCase& c : reports) check_both_places<proto::ReportStatus>(c);

  // A variant that is itself a tagged union (its own tag first, then its fields).
  const PlacedCase outcomes[] = {
      {"nested_union", R"({"outcome":"refused","kind":"budget_too_small","need":12.5})",
       R"({"kind":"budget_too_small","need":12.5,"outcome":"refused"})",
       R"({"outcome":"refused","kind":"budget_too_small","need":12.5})"},
      {"nested_union_outer_tag_twice",
       R"({"outcome":"refused","kind":"no_entries","outcome":"refused"})",
       R"({"outcome":"refused","kind":"no_entries","outcome":"refused"})", "",
       "duplicate field `outcome`"},
  };
  // The inner union reads its own "kind" from what the outer one hands on. A second "outcome" must
  // still be reported by the outer union and not skipped as a key unknown to the inner one.
  for (const PlacedCase& c : outcomes) check_both_places<proto::CalcOutcome>(c);
}

TEST(TaggedReader, NonObjectFormsStillRead) {
  // An array gives the tag first and then the variant's fields by position. The null stands in a
  // place whose field is left out when written, which is why only stage and pct follow the state.
  EXPECT_EQ(json::to_text(*json::from_text<proto::ReportStatus>(R"(["running","s",null,5])")),
            R"({"state":"running","stage":"s","pct":5.0})");
  // A bare variant name is not accepted in place of an object, and the error names the enum
  // itself.
  const auto refused = json::from_text<proto::ReportStatus>(R"("running")");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(cases::without_position(refused.error().message),
            "invalid type: string \"running\", expected internally tagged enum ReportStatus");
}

}  // namespace
