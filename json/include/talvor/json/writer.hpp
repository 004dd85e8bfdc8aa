#pragma once
// Compact JSON output: no white space between tokens, floats in their shortest
// round-trip form independent of the locale, non-finite floats as null.

#include <cstdint>
#include <string>
#include <string_view>

#include "talvor/json/value.hpp"

namespace talvor::json {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void null();
  void boolean(bool b);
  void number(double v);
  void number(std::uint64_t v);
  void number(std::int64_t v);
  void number(const Number& n);
  void string(std::string_view s);
  void value(const Value& v);

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

 private:
  void separate();

  std::string& out_;
  bool need_comma_ = false;
};

// The shortest text that reads back as the same double: "5.0", "0.1", "1e-7", "1e16".
std::string format_double(double v);

}  // namespace talvor::json
