// The texts that cross the bridge: what the page may post, and how answers are
// written so that they stay data.
#include <gtest/gtest.h>

#include "talvor/json/codec.hpp"
#include "talvor/platform/bridge_messages.hpp"

using namespace talvor::platform;
namespace json = talvor::json;

namespace {

// The JSON text given and the script text expected from it; the name labels the case in the test
// output.
struct SafeCase {
  const char* name;
  const char* json;
  const char* script;
  friend void PrintTo(const SafeCase& c, std::ostream* os) { *os << c.name; }
};

class ScriptSafe : public testing::TestWithParam<SafeCase> {};

TEST_P(ScriptSafe, EscapesWhatCouldEndTheCall) {
  EXPECT_EQ(script_safe(GetParam().json), GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptSafe,
    testing::Values(SafeCase{"plain", R"({"a":[1,"b"]})", R"({"a":[1,"b"]})"},
                    SafeCase{"closing_tag", R"("</script><b>")", R"("\u003c/script>\u003cb>")"},
                    SafeCase{"html_comment", R"("<!--")", R"("\u003c!--")"},
                    SafeCase{"line_separators",
                             "\"a\xE2\x80\xA8"
                             "b\xE2\x80\xA9"
                             "c\"",
                             R"("a\u2028b\u2029c")"},
                    SafeCase{"other_three_byte_characters_stay", "\"\xE2\x80\x94\xD0\xB6\"",
                             "\"\xE2\x80\x94\xD0\xB6\""},
                    SafeCase{"truncated_sequence_at_the_end", "\"\xE2\x80", "\"\xE2\x80"}),
    [](const auto& c) { return std::string(c.param.name); });

// Taking from an empty batch gives a valid empty array, not an empty string.
TEST(BridgeEvents, BatchIsOneJsonArrayOfNameAndPayloadInOrder) {
  EventBatch batch;
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(batch.take(), "[]");
  batch.add("live://status", R"({"connected":true,"reason":null})");
  batch.add("live://kline\"</script>", R"({"text":"\u2028 \"x\""})");
  EXPECT_FALSE(batch.empty());
  const std::string array = batch.take();
  EXPECT_EQ(array, R"([["live://status",{"connected":true,"reason":null}],)"
                   R"(["live://kline\"</script>",{"text":"\u2028 \"x\""}]])");
  EXPECT_TRUE(json::parse_text(array).has_value());
  // Taken once: the next batch starts empty.
  EXPECT_TRUE(batch.empty());
  batch.add("live://ticker", "{}");
  EXPECT_EQ(batch.take(), R"([["live://ticker",{}]])");
}

// A posted text and whether it should be accepted as a call.
struct CallCase {
  const char* name;
  const char* text;
  bool readable;
  friend void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }
};

class PageCalls : public testing::TestWithParam<CallCase> {};

TEST_P(PageCalls, ReadOnlyTheCallShape) {
  EXPECT_EQ(parse_page_call(GetParam().text).has_value(), GetParam().readable);
}

// Just the arguments may be left out. The id must be a whole number that is not negative, so -1
// and 1.5 are both refused, and the command must be a string.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageCalls,
    testing::Values(CallCase{"full", R"({"id":1,"cmd":"app_version","args":{}})", true},
                    CallCase{"no_args", R"({"id":1,"cmd":"app_version"})", true},
                    CallCase{"negative_id", R"({"id":-1,"cmd":"x"})", false},
                    CallCase{"fractional_id", R"({"id":1.5,"cmd":"x"})", false},
                    CallCase{"name_not_text", R"({"id":1,"cmd":7})", false},
                    CallCase{"not_an_object", R"([1,"x",{}])", false},
                    CallCase{"not_json", "{id:1}", false}),
    [](const auto& c) { return std::string(c.param.name); });

// The members come in an unusual order, which must not matter. In the arguments, "b" appears twice
// and the later value wins: b=1, a=2, b=3 becomes two entries, a=2 and then b=3, sorted by key.
TEST(PageCalls, ArgumentsArriveInTreeShape) {
  const auto call = parse_page_call(R"({"args":{"b":1,"a":2,"b":3},"cmd":"c","id":42})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, 42u);
  EXPECT_EQ(call->command, "c");
  EXPECT_EQ(call->args.as_object().size(), 2u);
  EXPECT_EQ(call->args.as_object()[0].key, "a");
  EXPECT_EQ(call->args.find("b")->as_number().u, 3u);
}

}  // namespace
