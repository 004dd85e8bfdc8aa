/*
 * Builds the refusal texts that record readers share, and reads the variant name out of an object
 * with a single key.
 */
#include "talvor/json/codec.hpp"

namespace talvor::json {

// An integer has the right type but an unacceptable value, so only a float is refused as an
// invalid type.
Error number_error(const Number& n, std::string_view expected) {
  const std::string what = describe(n);
  if (n.kind == Number::Kind::Float) {
    return Error{"invalid type: " + what + ", expected " + std::string(expected)};
  }
  return Source::invalid_value(what, expected);
}

Error unknown_name(std::string_view text, const std::string& accepted) {
  return Source::unknown_variant(text, accepted);
}

// The caller must have checked that the value is an object, since as_object throws otherwise. A
// repeated key counts twice and is refused.
Result<std::string> single_key_variant(const Value& object, Path path) {
  const auto& members = object.as_object();
  if (members.size() != 1)
    return std::unexpected(Source::invalid_value("map", "map with a single key"));
  const Value& payload = members.front().value;
  // {"A":null} yields "A" on every path, {"A":{}} only from buffered content.
  const bool unit =
      payload.is_null() ||
      (path == Path::Buffered && payload.kind() == Kind::Object && payload.as_object().empty());
  if (!unit) return fail("invalid type: " + describe(payload) + ", expected unit variant");
  return members.front().key;
}

Result<Value> parse_text(std::string_view text) {
  return from_text<Value>(text);
}

namespace detail {

std::string struct_expectation(std::string_view name) {
  return "struct " + std::string(name);
}

std::string array_expectation(std::string_view name, std::size_t count) {
  return "struct " + std::string(name) + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

}  // namespace detail
}  // namespace talvor::json
