// Secrets read and write as plain strings, but neither formatting nor any
// reading error shows their value; a record's reader names the field instead.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "talvor/json/secret.hpp"

namespace json = talvor::json;
using json::Secret;

namespace {

// Holds one Secret directly and one inside an optional, so the error cases can cover both.
struct Login {
  std::string user;
  Secret password;
  std::optional<Secret> otp;
  friend bool operator==(const Login&, const Login&) = default;
};

}  // namespace

// Specialised outside the unnamed namespace, since a template can only be specialised in a
// namespace that encloses it. It must also come before the first from_text<Login>, which needs it.
template <>
struct talvor::json::Record<Login> {
  using T = Login;
  static constexpr std::string_view name = "Login";
  // A defaulted key may be absent, as password is in boolean_in_optional, but an explicit null for
  // it is still refused.
  static constexpr auto fields =
      std::tuple{required("user", &T::user), defaulted("password", &T::password),
                 optional("otp", &T::otp).omit_if_none()};
};

namespace {

TEST(Secret, FormatsAsStars) {
  std::ostringstream os;
  os << Secret("hunter2");
  EXPECT_EQ(os.str(), "***");
}

TEST(Secret, ReadsAndWritesAsAPlainString) {
  const auto login = json::from_text<Login>(R"({"user":"u","password":"hunter2","otp":"123456"})");
  ASSERT_TRUE(login.has_value());
  EXPECT_EQ(login->password.reveal(), "hunter2");
  EXPECT_EQ(json::to_text(*login), R"({"user":"u","password":"hunter2","otp":"123456"})");
}

struct Case {
  const char* name;
  std::string text;
  std::string error;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class SecretErrors : public testing::TestWithParam<Case> {};

// Whatever the path, the error names the key and never holds the value given.
TEST_P(SecretErrors, NameTheKeyNeverTheValue) {
  const auto& c = GetParam();
  const auto text = json::from_text<Login>(c.text);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message, c.error);
  // The parse is dereferenced unchecked, so each case must be valid JSON that is wrong only in a
  // field's type.
  const auto tree = json::from_tree<Login>(json::to_tree(*json::parse_text(c.text)));
  ASSERT_FALSE(tree.has_value());
  // The tree's error carries no position, so the expected text is cut before its last " at line ".
  EXPECT_EQ(tree.error().message, c.error.substr(0, c.error.rfind(" at line ")));
  // These are the values the cases put in secret fields; a new case must add its own. The word
  // null cannot be listed, because the expected message names that type.
  for (const char* secret : {"31337", "hunter2", "true"}) {
    EXPECT_EQ(text.error().message.find(secret), std::string::npos);
    EXPECT_EQ(tree.error().message.find(secret), std::string::npos);
  }
}

// The column is that of the value's last byte: 23 bytes precede the password's value, so 31337
// ends at 28 and the array's closing bracket is at 34.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecretErrors,
    testing::Values(
        Case{"number", R"({"user":"u","password":31337})",
             "invalid type: number, expected a string in field `password` at line 1 column 28"},
        Case{"boolean_in_optional", R"({"user":"u","otp":true})",
             "invalid type: boolean, expected a string in field `otp` at line 1 column 22"},
        Case{"sequence_holding_the_secret", R"({"user":"u","password":["hunter2"]})",
             "invalid type: sequence, expected a string in field `password` at line 1 column 34"},
        Case{"null", R"({"user":"u","password":null})",
             "invalid type: null, expected a string in field `password` at line 1 column 27"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
