// The header rule: which values may go on the wire, and that a refusal names
// the header but never the value it refused.
#include "talvor/https/header.hpp"

#include <gtest/gtest.h>

#include <string>

namespace https = talvor::https;
using namespace std::string_literals;

namespace {

struct ValueCase {
  const char* name;
  std::string value;
  bool sendable;
  // Keeps control characters of the value out of the test output by printing the name only.
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class HeaderValues : public testing::TestWithParam<ValueCase> {};

TEST_P(HeaderValues, StayOnTheirLine) {
  const auto& c = GetParam();
  // Both functions are checked on the same value, so the yes-or-no answer and the refusal cannot
  // drift apart.
  EXPECT_EQ(https::is_header_value(c.value), c.sendable);
  const auto refusal = https::header_value_refusal("Accept-Language", c.value);
  if (c.sendable) {
    EXPECT_EQ(refusal, std::nullopt);
    return;
  }
  ASSERT_TRUE(refusal.has_value());
  // Comparing the whole text also proves that no part of the value is in it.
  EXPECT_EQ(*refusal, "invalid HTTP header value for Accept-Language");
}

// The "nul" value needs the s suffix: as a plain literal it would end at the NUL and leave "en",
// which may be sent. 0x1F is the last byte refused below the space, and the "utf8" case covers
// bytes above 0x7F.
INSTANTIATE_TEST_SUITE_P(
    Rule, HeaderValues,
    testing::Values(ValueCase{"plain", "ru-RU,en;q=0.8", true}, ValueCase{"empty", "", true},
                    ValueCase{"tab", "a\tb", true}, ValueCase{"utf8", "ру", true},
                    ValueCase{"carriage_return", "en\rX-Injected: 1", false},
                    ValueCase{"line_feed", "en\nX-Injected: 1", false},
                    ValueCase{"crlf", "en\r\nX-Injected: 1", false},
                    ValueCase{"nul", "en\0x"s, false}, ValueCase{"delete", "en\x7f", false},
                    ValueCase{"unit_separator", "en\x1f", false}),
    [](const testing::TestParamInfo<ValueCase>& c) { return std::string(c.param.name); });

}  // namespace
