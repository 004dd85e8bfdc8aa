#pragma once
// The error that travels through a command body: a chain of causes, the
// outermost context first. A cause is either a plain text (a context added on
// the way out) or a typed error that the command boundary recognises by its
// type alone. The boundary turns the chain into a CommandError exactly once.

#include <any>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace talvor::backend {

struct Cause {
  std::string text;  // what the user or the log reads for this cause
  std::any value;    // the typed error, empty for a context text

  template <class E>
  const E* as() const {
    return std::any_cast<E>(&value);
  }
};

// A typed cause says how it reads through `display_text(const E&)`, found by
// argument-dependent lookup beside the type.
template <class E>
concept Displayable = requires(const E& e) {
  { display_text(e) } -> std::convertible_to<std::string>;
};

class ErrorChain {
 public:
  // A chain of one typed cause.
  template <Displayable E>
  static ErrorChain of(E error) {
    ErrorChain chain;
    std::string text = display_text(error);
    chain.causes_.push_back(Cause{std::move(text), std::any(std::move(error))});
    return chain;
  }

  // A chain of one plain-text cause, for failures that have no type of their own.
  static ErrorChain message(std::string text) {
    ErrorChain chain;
    chain.causes_.push_back(Cause{std::move(text), {}});
    return chain;
  }

  // Wraps the chain in one more context text, which becomes its outermost cause.
  ErrorChain context(std::string text) && {
    causes_.insert(causes_.begin(), Cause{std::move(text), {}});
    return std::move(*this);
  }

  // Wraps the chain in a typed cause, which becomes its outermost cause.
  template <Displayable E>
  ErrorChain context(E error) && {
    std::string text = display_text(error);
    causes_.insert(causes_.begin(), Cause{std::move(text), std::any(std::move(error))});
    return std::move(*this);
  }

  const std::vector<Cause>& causes() const { return causes_; }

  // Every cause's text, outermost first, joined by ": ".
  std::string text() const;

 private:
  ErrorChain() = default;
  std::vector<Cause> causes_;
};

template <class T>
using Chained = std::expected<T, ErrorChain>;

}  // namespace talvor::backend
