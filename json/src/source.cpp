/*
 * Words the errors for values that do not match what a reader expected, and holds the Source
 * helpers that find such mismatches. The describe functions render a value as a short phrase,
 * which invalid_type places before the expectation. Scalars are shown with their value, arrays and
 * objects only as "sequence" or "map". The helpers take their input through peek, the read calls
 * and skip, and pass on an error from these in place of their own.
 */
#include "talvor/json/source.hpp"

#include "talvor/json/error_text.hpp"
#include "talvor/json/writer.hpp"

namespace talvor::json {

std::string describe(const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned:
      return "integer `" + std::to_string(n.u) + "`";
    case Number::Kind::Signed:
      return "integer `" + std::to_string(n.i) + "`";
    case Number::Kind::Float:
      return "floating point `" + format_double(n.f) + "`";
  }
  return {};
}

std::string describe_string(std::string_view s) {
  return "string \"" + quoted_in_error(s, QuoteMark::Escaped) + "\"";
}

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Number:
      return describe(v.as_number());
    case Kind::String:
      return describe_string(v.as_string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return {};
}

// The kind is checked before anything is read, because invalid_type has to read the mismatched
// value itself to describe it.
Result<Number> Source::read_number_as(std::string_view expected) {
  if (TALVOR_TRY(peek()) != Kind::Number) return std::unexpected(invalid_type(expected));
  return read_number();
}

// Call once `taken` elements have been read and before the array's end is consumed. Surplus
// elements are skipped but counted, so the error gives the full length: with 2 taken from an array
// of 5, it reports "invalid length 5".
Result<void> Source::end_of_fixed_array(std::size_t taken) {
  std::size_t length = taken;
  while (TALVOR_TRY(next_element())) {
    TALVOR_TRY(skip());
    ++length;
  }
  if (length > taken) return std::unexpected(invalid_length(length, "fewer elements in array"));
  return {};
}

// Consumes the next value to describe it. If that value is itself malformed, the error from
// reading it is returned and `expected` goes unused.
Error Source::invalid_type(std::string_view expected) {
  std::string what;
  auto kind = peek();
  if (!kind) return kind.error();
  switch (*kind) {
    case Kind::Null: {
      auto r = read_null();
      if (!r) return r.error();
      what = "null";
      break;
    }
    case Kind::Bool: {
      auto r = read_bool();
      if (!r) return r.error();
      what = *r ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Kind::Number: {
      auto r = read_number();
      if (!r) return r.error();
      what = describe(*r);
      break;
    }
    case Kind::String: {
      auto r = read_string();
      if (!r) return r.error();
      what = describe_string(*r);
      break;
    }
    case Kind::Array:
    case Kind::Object: {
      // Walks the whole container, so a fault nested inside it takes precedence over the type
      // mismatch.
      auto r = skip();
      if (!r) return r.error();
      what = *kind == Kind::Array ? "sequence" : "map";
      break;
    }
  }
  return Error{"invalid type: " + what + ", expected " + std::string(expected)};
}

Error Source::invalid_value(std::string_view unexpected, std::string_view expected) {
  return Error{"invalid value: " + std::string(unexpected) + ", expected " + std::string(expected)};
}

Error Source::invalid_length(std::size_t length, std::string_view expected) {
  return Error{"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}

Error Source::missing_field(std::string_view name) {
  return Error{"missing field `" + std::string(name) + "`"};
}

Error Source::duplicate_field(std::string_view name) {
  return Error{"duplicate field `" + std::string(name) + "`"};
}

Error Source::unknown_variant(std::string_view name, std::string_view expected_list) {
  // Unlike the field names above, the variant name passes through quoted_in_error, here without
  // the escaped quote marks that describe_string asks for.
  return Error{"unknown variant `" + quoted_in_error(name, QuoteMark::AsIs) + "`, expected " +
               std::string(expected_list)};
}

}  // namespace talvor::json
