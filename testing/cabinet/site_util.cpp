/*
 * Turns request text into fields and reads typed values out of JSON. split_target cuts a target at
 * "?", hands the query to parse_form, and that decodes keys and values with url_decode. member
 * returns null for a missing key, which integer_of and string_of accept, so a lookup and its type
 * check chain without a test in between.
 */
#include "site_util.hpp"

#include <cctype>
#include <cstdio>

namespace talvor::testing {

// A "%" without two hex digits after it is kept as it stands: "5%" stays "5%", while "%41" gives
// "A".
std::string url_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(s[i + 1]) != 0 &&
               std::isxdigit(s[i + 2]) != 0) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Pairs are split before decoding, so "%26" or "%3D" stays inside its value. A repeated key keeps
// its last value, and a key without "=" maps to an empty string.
std::map<std::string, std::string> parse_form(std::string_view body) {
  std::map<std::string, std::string> out;
  while (!body.empty()) {
    const auto amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    const auto eq = pair.find('=');
    out[url_decode(pair.substr(0, eq))] =
        eq == std::string_view::npos ? std::string() : url_decode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return out;
}

std::pair<std::string, std::map<std::string, std::string>> split_target(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {std::string(target), {}};
  return {std::string(target.substr(0, q)), parse_form(target.substr(q + 1))};
}

json::Value& slot(json::Value& object, std::string_view key) {
  json::Value::Object& members = object.as_object();
  for (json::Member& m : members) {
    if (m.key == key) return m.value;
  }
  members.push_back(json::Member{std::string(key), json::Value()});
  return members.back().value;
}

const json::Value* member(const json::Value& v, std::string_view key) {
  if (v.kind() != json::Kind::Object) return nullptr;
  return v.find(key);
}

std::optional<std::int64_t> integer_of(const json::Value* v) {
  if (v == nullptr || v->kind() != json::Kind::Number) return std::nullopt;
  const json::Number& n = v->as_number();
  if (n.kind == json::Number::Kind::Signed) return n.i;
  if (n.kind == json::Number::Kind::Unsigned) return static_cast<std::int64_t>(n.u);
  return std::nullopt;
}

std::optional<std::string> string_of(const json::Value* v) {
  if (v == nullptr || v->kind() != json::Kind::String) return std::nullopt;
  return v->as_string();
}

std::string hash_of(const json::Value& v) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : json::to_text(json::to_tree(v))) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminating zero.
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
  return buffer;
}

}  // namespace talvor::testing
