#pragma once
// The one interface through which every record reader pulls JSON, whatever the
// input: reply text, the IPC argument tree or buffered content. A reader asks
// for the kind of the next value, then consumes it with the matching call.

#include <optional>
#include <string>
#include <string_view>

#include "talvor/json/error.hpp"
#include "talvor/json/value.hpp"

namespace talvor::json {

// Where a value comes from; a few readers accept slightly different forms per path.
enum class Path : std::uint8_t { Text, Tree, Buffered };

class Source {
 public:
  virtual ~Source() = default;

  virtual Path path() const = 0;

  // The kind of the next value, not consumed. On text this is where a value
  // that does not start like JSON fails ("expected value").
  virtual Result<Kind> peek() = 0;

  virtual Result<void> read_null() = 0;
  virtual Result<bool> read_bool() = 0;
  virtual Result<Number> read_number() = 0;
  // Reads the next value as a number, or refuses it with
  // invalid_type(expected); for readers of a number field, the most common
  // read of all, in one call instead of peek and read_number.
  virtual Result<Number> read_number_as(std::string_view expected);
  // The view stays valid until the next call on this source.
  virtual Result<std::string_view> read_string() = 0;

  // Objects: begin_object, then next_key until it gives none; after each key the
  // caller consumes exactly one value (read it or skip it).
  virtual Result<void> begin_object() = 0;
  virtual Result<std::optional<std::string_view>> next_key() = 0;

  // Arrays: begin_array, then next_element until it is false, one value each.
  virtual Result<void> begin_array() = 0;
  virtual Result<bool> next_element() = 0;

  // As read_number, but a number beyond the float range reads as an infinity
  // of its sign instead of being refused: for readers that never refuse a
  // well-formed value. A parsed tree holds no such number, so by default the
  // two are one.
  virtual Result<Number> read_number_saturating() { return read_number(); }

  // Consumes the next value whole, checking it as JSON but keeping nothing;
  // a number is never too large to be skipped.
  virtual Result<void> skip() = 0;
  // Consumes the next value into a generic value that keeps member order and
  // repeated keys, for tagged and flattened records.
  virtual Result<Value> buffer() = 0;
  // As buffer, with every number read as read_number_saturating reads it.
  virtual Result<Value> buffer_saturating() { return buffer(); }

  // After `taken` elements of an array that holds no more: consumes the rest
  // and, if there was any, refuses the array ("invalid length N, expected
  // fewer elements in array"), counting every element.
  Result<void> end_of_fixed_array(std::size_t taken);

  // Consumes the next value and refuses it with "invalid type: <what it is>, expected <expected>".
  Error invalid_type(std::string_view expected);
  // "invalid value: <what it is>, expected <expected>" for a value already read.
  static Error invalid_value(std::string_view unexpected, std::string_view expected);
  static Error invalid_length(std::size_t length, std::string_view expected);
  static Error missing_field(std::string_view name);
  static Error duplicate_field(std::string_view name);
  static Error unknown_variant(std::string_view name, std::string_view expected_list);
};

// How an invalid-type or invalid-value error names a value it did not expect.
std::string describe(const Number& n);
std::string describe_string(std::string_view s);
std::string describe(const Value& v);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`", as the unknown-variant error lists names.
template <class Names>
std::string one_of(const Names& names) {
  std::string out;
  if (std::size(names) == 0) return "there are no variants";
  if (std::size(names) > 2) out = "one of ";
  std::size_t i = 0;
  for (std::string_view name : names) {
    if (i > 0) out += (std::size(names) == 2) ? " or " : ", ";
    out += '`';
    out += name;
    out += '`';
    ++i;
  }
  return out;
}

}  // namespace talvor::json
