#pragma once
// A secret text (an exchange key, an access token): it reads and writes as a
// plain JSON string, but formatting it prints "***", and no reading error ever
// contains it, so a log line or an error text cannot carry it by accident.

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "talvor/json/codec.hpp"

namespace talvor::json {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}

  // The one way to the value: for the request body that carries it, nothing else.
  const std::string& reveal() const { return value_; }
  bool empty() const { return value_.empty(); }

  friend bool operator==(const Secret&, const Secret&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Secret&) { return os << "***"; }

 private:
  std::string value_;
};

template <>
struct Concealed<Secret> : std::true_type {};

// Any other JSON value is refused by its kind alone: "invalid type: number,
// expected a string", never with the value it held.
template <>
struct Codec<Secret> {
  static constexpr std::string_view expected = "a string";
  static Result<void> read(Source& src, Secret& out);
  static void write(Writer& w, const Secret& v) { w.string(v.reveal()); }
};

}  // namespace talvor::json
