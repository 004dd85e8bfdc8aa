#pragma once
// Errors of the JSON codec: one value type with the reader's message, and the
// early-return helper every reader uses to pass a failure outward unchanged.

#include <expected>
#include <string>
#include <utility>

namespace talvor::json {

struct Error {
  std::string message;
  // Set once the text reader has appended " at line L column C"; a buffered
  // read that fails inside a text read gets the text's position on the way out.
  bool positioned = false;

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace talvor::json

// Evaluates an expression yielding a Result; on failure returns the error from
// the enclosing function, otherwise yields the value (void results yield nothing).
// A GNU statement expression, as in every TRY of this kind; g++ and clang have it.
// Use it only as a statement of its own or as the whole right-hand side of an
// initialisation or assignment: an early return from inside a larger
// expression (a call's arguments, an aggregate being built) can skip the
// destructors of what that expression had already constructed.
#define TALVOR_TRY(expr) TALVOR_TRY_IMPL(expr, TALVOR_TRY_NAME(__COUNTER__))
#define TALVOR_TRY_NAME(n) TALVOR_TRY_CONCAT(talvor_try_, n)
#define TALVOR_TRY_CONCAT(a, b) a##b
#define TALVOR_TRY_IMPL(expr, result)                               \
  __extension__({                                                   \
    auto&& result = (expr);                                         \
    if (!result) return std::unexpected(std::move(result).error()); \
    std::move(result).value();                                      \
  })
