#pragma once
// How an IPC call is answered: resolved with JSON text, or rejected with a
// plain text (an unknown command, an unreadable argument) or a CommandError
// (a failure of the command body).

#include <expected>
#include <string>
#include <variant>

#include "talvor/backend/command_error.hpp"

namespace talvor::backend {

struct Rejection {
  std::variant<std::string, CommandError> reason;

  // The rejection as the JSON the interface receives: a string or the object.
  std::string to_json() const;

  friend bool operator==(const Rejection&, const Rejection&) = default;
};

// The JSON text of the result, or the rejection.
using Reply = std::expected<std::string, Rejection>;

inline std::unexpected<Rejection> reject(CommandError error) {
  return std::unexpected(Rejection{std::move(error)});
}
inline std::unexpected<Rejection> reject(const ErrorChain& chain) {
  return std::unexpected(Rejection{CommandError::from_chain(chain)});
}

// A body's value written by its own writer; a body without a result answers null.
template <class T>
Reply resolve(const T& value) {
  return json::to_text(value);
}
inline Reply resolve_null() {
  return std::string("null");
}

}  // namespace talvor::backend
