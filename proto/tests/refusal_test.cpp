// Refusals, their conversion into error bodies, and the error body's JSON form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "talvor/proto/refusal.hpp"

namespace json = talvor::json;
using talvor::proto::ErrorBody;
using talvor::proto::ErrorCode;
using talvor::proto::Refusal;

namespace {

// Takes the refusal by value so that it can be moved into the conversion. The test parameter is
// const, so calling this with it makes a copy and leaves the parameter intact.
std::string body_text(Refusal r) {
  return json::to_text(ErrorBody::from(std::move(r)));
}

// The name does double duty: it becomes the suffix of the generated test's name, so it must be
// unique in the suite and limited to letters, digits and underscores, and it is what PrintTo
// shows.
struct WriteCase {
  const char* name;
  Refusal refusal;
  std::string json;
  // GoogleTest finds this friend through argument-dependent lookup. Without it, the parameter
  // would be printed as raw bytes.
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class RefusalWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(RefusalWrites, AsItsErrorBody) {
  EXPECT_EQ(body_text(GetParam().refusal), GetParam().json);
}

// Params are kept by key, so with("max", 10) followed by with("max", 25) leaves 25. They are
// written in byte order: mb, arch, Z go in and Z, arch, mb come out, as capitals precede small
// letters. With no params the key is dropped altogether. Values keep their type, so 57 stays a
// number and "56" a string.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalWrites,
    testing::Values(
        WriteCase{"no_params_writes_code_then_message",
                  Refusal(ErrorCode::VpsNotConnected, "сервер ещё не подключён"),
                  R"({"code":"vps_not_connected","message":"сервер ещё не подключён"})"},
        WriteCase{"detail_is_message_and_param", Refusal::detail(ErrorCode::Transport, "boom"),
                  R"({"code":"transport","params":{"detail":"boom"},"message":"boom"})"},
        WriteCase{"same_key_twice_keeps_the_second",
                  Refusal(ErrorCode::LeverageAboveMax, "m").with("max", 10u).with("max", 25u),
                  R"({"code":"leverage_above_max","params":{"max":25},"message":"m"})"},
        WriteCase{"params_in_byte_order_not_insertion_order",
                  Refusal(ErrorCode::PreflightLowDisk, "m")
                      .with("mb", std::uint64_t{18446744073709551615u})
                      .with("arch", "x")
                      .with("Z", "upper case sorts first"),
                  R"({"code":"preflight_low_disk","params":{"Z":"upper case sorts first",)"
                  R"("arch":"x","mb":18446744073709551615},"message":"m"})"},
        WriteCase{
            "text_and_integer_values",
            Refusal(ErrorCode::DaemonOutdated, "m")
                .with("client", std::uint32_t{57})
                .with("daemon", "56"),
            R"({"code":"daemon_outdated","params":{"client":57,"daemon":"56"},"message":"m"})"}),
    [](const auto& c) { return std::string(c.param.name); });

// Plain text gets the code `refused` and is stored twice, as the message and as the detail param.
// Empty text still produces a detail, so params is present even then. Quotes are escaped in both
// places.
TEST(ErrorBodyMaking, PlainFailureText) {
  EXPECT_EQ(json::to_text(ErrorBody::plain("")),
            R"({"code":"refused","params":{"detail":""},"message":""})");
  EXPECT_EQ(
      json::to_text(ErrorBody::plain("bad \"gateway\"")),
      R"({"code":"refused","params":{"detail":"bad \"gateway\""},"message":"bad \"gateway\""})");
}

// The stream form is meant for people reading logs or test failures: it shows the enumerator's
// name, whereas the JSON body carries a snake_case code. Non-ASCII text is printed unescaped.
TEST(RefusalFormatting, DisplayIsTheMessageAndDebugNamesTheCode) {
  const Refusal r = Refusal(ErrorCode::PreflightNoSha256sum, "нет sha256sum").with("arch", "x");
  EXPECT_EQ(r.message(), "нет sha256sum");
  std::ostringstream debug;
  debug << r;
  EXPECT_EQ(
      debug.str(),
      R"(Refusal { code: PreflightNoSha256sum, params: {"arch":"x"}, message: "нет sha256sum" })");
}

// The error comes before the written text, so refused cases can stop after it and leave `written`
// empty.
struct ReadCase {
  const char* name;
  std::string text;
  std::string error;  // empty: reads and writes back as `written`
  std::string written;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ErrorBodyReads : public testing::TestWithParam<ReadCase> {};

// Reads directly from text, so the expected errors end with a line and column.
TEST_P(ErrorBodyReads, FromReplyText) {
  const auto& c = GetParam();
  const auto r = json::from_text<ErrorBody>(c.text);
  if (!c.error.empty()) {
    // The streamed text is evaluated only when the assertion fails, which is when r does hold a
    // value, so the dereference is valid there.
    ASSERT_FALSE(r.has_value()) << json::to_text(*r);
    EXPECT_EQ(r.error().message, c.error);
    return;
  }
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(json::to_text(*r), c.written);
}

// A code is kept as plain text, so one without a matching enumerator survives the round trip.
// Params may be absent but not null. The columns count from 1 and show where reading stopped: in
// `{"code":"c"}` the missing message is noticed at the closing brace, column 12, and a repeated
// key is reported at the colon after it, column 19, before its value is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBodyReads,
    testing::Values(
        ReadCase{"without_params", R"({"code":"refused","message":"m"})", "",
                 R"({"code":"refused","message":"m"})"},
        ReadCase{
            "unknown_code_kept_as_it_came",
            R"({"message":"m","code":"brand_new_reason","params":{"b":[1,{"x":null}],"a":2.5}})",
            "",
            R"({"code":"brand_new_reason","params":{"a":2.5,"b":[1,{"x":null}]},"message":"m"})"},
        ReadCase{"undeclared_keys_skipped",
                 R"({"code":"c","status":500,"extra":{"k":[]},"message":"m"})", "",
                 R"({"code":"c","message":"m"})"},
        ReadCase{"array_form", R"(["c",{"detail":"d"},"m"])", "",
                 R"({"code":"c","params":{"detail":"d"},"message":"m"})"},
        ReadCase{"params_null_refused", R"({"code":"c","params":null,"message":"m"})",
                 "invalid type: null, expected a map at line 1 column 25"},
        ReadCase{"code_null_refused", R"({"code":null,"message":"m"})",
                 "invalid type: null, expected a string at line 1 column 12"},
        ReadCase{"code_as_number_refused", R"({"code":182,"message":"m"})",
                 "invalid type: integer `182`, expected a string at line 1 column 11"},
        ReadCase{"missing_message", R"({"code":"c"})",
                 "missing field `message` at line 1 column 12"},
        ReadCase{"missing_code_named_first", R"({"params":{}})",
                 "missing field `code` at line 1 column 13"},
        ReadCase{"key_twice", R"({"code":"c","code":"c","message":"m"})",
                 "duplicate field `code` at line 1 column 19"},
        ReadCase{"second_value_after_body", R"({"code":"c","message":"m"} {})",
                 "trailing characters at line 1 column 28"},
        ReadCase{"array_too_long", R"(["c",{},"m",1])",
                 "invalid length 4, expected fewer elements in array at line 1 column 14"}),
    [](const auto& c) { return std::string(c.param.name); });

// Pins both sides of the nesting limit: 127 levels are read and 128 are refused.
TEST(ErrorBodyNesting, ParamsMayNestTo127LevelsNotMore) {
  // Builds a body of the given depth, which must be at least 2. For 127 it opens 125 arrays inside
  // params: 1 + 1 + 125 = 127. The innermost array is empty and still counts as a level.
  const auto nested = [](int levels) {
    // The body itself is level 1, its params level 2.
    std::string inner(static_cast<std::size_t>(levels - 2), '[');
    inner += std::string(static_cast<std::size_t>(levels - 2), ']');
    return R"({"code":"c","params":{"deep":)" + inner + R"(},"message":"m"})";
  };
  EXPECT_TRUE(json::from_text<ErrorBody>(nested(127)).has_value());
  const auto refused = json::from_text<ErrorBody>(nested(128));
  ASSERT_FALSE(refused.has_value());
  // Searches for the phrase alone, so the position in the message can change without breaking the
  // test.
  EXPECT_NE(refused.error().message.find("recursion limit exceeded"), std::string::npos);
}

// The same body goes back through two routes, a parsed tree and plain text, and must equal the
// original in both. Two params and a non-ASCII message make sure that neither route loses content.
TEST(ErrorBodyRoundTrip, ThroughTheArgumentTree) {
  const ErrorBody body = ErrorBody::from(
      Refusal(ErrorCode::HostKeyChanged, "ключ изменился").with("expected", "a").with("got", "b"));
  const auto tree = json::to_tree(*json::parse_text(json::to_text(body)));
  EXPECT_EQ(json::from_tree<ErrorBody>(tree), body);
  EXPECT_EQ(json::from_text<ErrorBody>(json::to_text(body)), body);
}

}  // namespace
