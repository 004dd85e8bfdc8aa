#pragma once
// The two carriers of a refusal. `Refusal` is this application's own value: a
// catalogue code, a message for the user and named parameters; a component
// returns it as an error. `ErrorBody` is its JSON form, {code, params, message}:
// the body of every failed server reply, a field of records that report a
// failure, and the error object of every failed IPC command. A refusal becomes a
// body by one conversion; a body never becomes a refusal again, because a code
// name read from the server stays text (a newer server may send names this
// application does not know).

#include <concepts>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/json/codec.hpp"
#include "talvor/proto/error_code.hpp"

namespace talvor::proto {

// Named values for the placeholders of the interface's text for a code, kept in
// ascending byte order of their keys so the order they were added in never shows.
using RefusalParams = std::map<std::string, json::Value>;

class Refusal {
 public:
  Refusal(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}

  // A refusal whose message is `text` and whose one parameter "detail" is the same text.
  static Refusal detail(ErrorCode code, std::string text);

  // Sets a parameter (a key already present takes the new value); calls chain:
  // Refusal(code, message).with("mb", 120u).with("arch", "aarch64").
  Refusal with(std::string key, std::string_view value) &&;
  template <std::unsigned_integral U>
  Refusal with(std::string key, U value) && {
    params_.insert_or_assign(
        std::move(key), json::Value(json::Number::of_unsigned(static_cast<std::uint64_t>(value))));
    return std::move(*this);
  }

  ErrorCode code() const { return code_; }
  const RefusalParams& params() const { return params_; }
  // The display text: the message alone, what a refusal adds to a printed chain of errors.
  const std::string& message() const { return message_; }

  friend bool operator==(const Refusal&, const Refusal&) = default;

 private:
  ErrorCode code_;
  RefusalParams params_;
  std::string message_;
};

// Debug formatting: the type name and the three fields in declaration order,
// the code by its debug name.
std::ostream& operator<<(std::ostream& os, const Refusal& refusal);

struct ErrorBody {
  std::string code;  // a wire name, known to the catalogue or not
  RefusalParams params;
  std::string message;

  // The body of a refusal: the code by its wire name, params and message unchanged.
  static ErrorBody from(Refusal refusal);
  // A failure reply that is not an error body: code "refused", the text as
  // message and as the parameter "detail".
  static ErrorBody plain(std::string message);

  friend bool operator==(const ErrorBody&, const ErrorBody&) = default;
};

}  // namespace talvor::proto

template <>
struct talvor::json::Record<talvor::proto::ErrorBody> {
  using T = proto::ErrorBody;
  static constexpr std::string_view name = "ErrorBody";
  static constexpr auto fields =
      std::tuple{required("code", &T::code), defaulted("params", &T::params).omit_if_empty(),
                 required("message", &T::message)};
};
