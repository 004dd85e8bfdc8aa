#pragma once
// Small helpers of the stand-in site: building JSON values and replies,
// reading forms, queries and JSON request bodies.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "site.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::testing {

inline json::Value integer(std::int64_t v) {
  return json::Value(json::Number::of_signed(v));
}
inline json::Value floating(double v) {
  return json::Value(json::Number::of_float(v));
}
inline json::Value object(std::vector<json::Member> members) {
  return json::Value(json::Value::Object(std::move(members)));
}
inline json::Value text_or_null(const std::optional<std::string>& s) {
  return s ? json::Value(*s) : json::Value();
}

inline Response reply(std::uint16_t status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

inline Response reply(std::uint16_t status, const json::Value& body) {
  return reply(status, json::to_text(body));
}

inline Response empty_reply(std::uint16_t status = 204) {
  return reply(status, std::string());
}

// An OAuth error reply, RFC 6749 section 5.2.
inline Response oauth_error(std::uint16_t status, std::string error,
                            std::optional<std::string> description = std::nullopt) {
  std::vector<json::Member> members{{"error", json::Value(std::move(error))}};
  if (description) members.push_back({"error_description", json::Value(std::move(*description))});
  return reply(status, object(std::move(members)));
}

inline Response message_reply(std::uint16_t status, std::string message) {
  return reply(status, object({{"message", json::Value(std::move(message))}}));
}

// Percent-decoding of a form or query component; "+" is a space.
std::string url_decode(std::string_view s);
std::map<std::string, std::string> parse_form(std::string_view body);
// The path of a target and its query's fields.
std::pair<std::string, std::map<std::string, std::string>> split_target(std::string_view target);

// The value of `key` in an object, added as null when it has none.
json::Value& slot(json::Value& object, std::string_view key);

// Members of a JSON request body.
const json::Value* member(const json::Value& v, std::string_view key);
std::optional<std::int64_t> integer_of(const json::Value* v);
std::optional<std::string> string_of(const json::Value* v);

// A short stable hash of a value's sorted form, as the site's params hash.
std::string hash_of(const json::Value& v);

}  // namespace talvor::testing
