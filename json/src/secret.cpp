/*
 * Reads a Secret from a JSON string and refuses every other kind. The refusal names only the kind
 * found, never the value, so a number put there by mistake does not show up in the error text.
 */
#include "talvor/json/secret.hpp"

namespace talvor::json {
namespace {

std::string_view kind_word(Kind kind) {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return "boolean";
    case Kind::Number:
      return "number";
    case Kind::String:
      return "string";
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "value";
}

}  // namespace

Result<void> Codec<Secret>::read(Source& src, Secret& out) {
  const Kind kind = TALVOR_TRY(src.peek());
  if (kind != Kind::String) {
    // Consumes the value first, so a syntax error inside it is returned instead of the type error.
    TALVOR_TRY(src.skip());
    return fail("invalid type: " + std::string(kind_word(kind)) + ", expected " +
                std::string(expected));
  }
  out = Secret(std::string(TALVOR_TRY(src.read_string())));
  return {};
}

}  // namespace talvor::json
