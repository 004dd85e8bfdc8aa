#pragma once
// A token of the account site. It prints as "***" so a log line or an error
// text cannot carry it by accident; the one way to the value is expose().

#include <ostream>
#include <string>
#include <utility>

#include "talvor/json/codec.hpp"

namespace talvor::cabinet {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}

  const std::string& expose() const { return value_; }
  bool empty() const { return value_.empty(); }

  friend bool operator==(const Secret&, const Secret&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Secret&) { return os << "***"; }

 private:
  std::string value_;
};

}  // namespace talvor::cabinet

// Read as a JSON string. There is no writer: a token is only ever sent in a
// header or a form field, never written into JSON by this program.
template <>
struct talvor::json::Codec<talvor::cabinet::Secret> {
  static Result<void> read(Source& src, talvor::cabinet::Secret& out) {
    std::string text;
    TALVOR_TRY(Codec<std::string>::read(src, text));
    out = talvor::cabinet::Secret(std::move(text));
    return {};
  }
};
