#pragma once
// A pull parser over the bytes of one JSON text (a reply body or a stream
// frame). It checks the text as it goes: numbers, escapes, UTF-8 and nesting
// depth; positions in errors are " at line L column C", counted in bytes.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "talvor/json/source.hpp"

namespace talvor::json {

// Objects and arrays may nest 127 deep; the 128th level refuses the text.
inline constexpr int max_depth = 127;

class TextSource final : public Source {
 public:
  explicit TextSource(std::string_view text);

  Path path() const override { return Path::Text; }
  Result<Kind> peek() override;
  Result<void> read_null() override;
  Result<bool> read_bool() override;
  Result<Number> read_number() override;
  Result<Number> read_number_as(std::string_view expected) override;
  Result<std::string_view> read_string() override;
  Result<void> begin_object() override;
  Result<std::optional<std::string_view>> next_key() override;
  Result<void> begin_array() override;
  Result<bool> next_element() override;
  Result<void> skip() override;
  Result<Value> buffer() override;
  Result<Number> read_number_saturating() override;
  Result<Value> buffer_saturating() override;

  // After the one value: only white space may follow.
  Result<void> finish();
  // Appends the position of the last consumed byte unless the error has one.
  Error locate(Error e) const;

 private:
  enum class At : std::uint8_t { Consumed, Next };
  // What a number beyond the float range reads as: a refusal, or an infinity.
  enum class Range : std::uint8_t { Refuse, Saturate };
  Error error_at(std::string_view message, At at) const;
  void skip_space();
  Result<void> expect_literal(std::string_view word);
  Result<void> enter();
  Result<std::string_view> parse_string();
  Result<std::string_view> parse_string_copying(const char* start);
  Result<void> parse_escape();
  Result<Number> parse_number(Range range = Range::Refuse);
  Result<Value> parse_value(Range range);

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  // Per open level: whether its first member or element is still to come.
  std::bitset<max_depth + 2> first_;
  std::string scratch_;
};

}  // namespace talvor::json
