#pragma once
// How the installer fails: a chain of texts, the outermost context first, over
// an innermost cause that is either a plain text or one of the typed errors
// the command boundary recognises (a changed host key, an unfit server, a
// refusal). The installer sits below the application shell, so the shell turns
// this into its own error chain when a command receives it.

#include <expected>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "talvor/proto/refusal.hpp"

namespace talvor::installer {

// The server presented another host key than the one recorded at set-up.
struct HostKeyChanged {
  std::string expected;
  std::string got;
  friend bool operator==(const HostKeyChanged&, const HostKeyChanged&) = default;
};

// The preflight found the server unfit; the blockers in the order found.
struct PreflightRefused {
  std::vector<proto::Refusal> blockers;
  friend bool operator==(const PreflightRefused&, const PreflightRefused&) = default;
};

std::string display_text(const HostKeyChanged& e);
std::string display_text(const PreflightRefused& e);

// The blockers' messages joined by "; ".
std::string joined_blockers(const PreflightRefused& e);

class Error {
 public:
  // The typed root cause, or none when the root is a plain text.
  using Kind = std::variant<std::monostate, HostKeyChanged, PreflightRefused, proto::Refusal>;

  // A chain of one plain text.
  static Error message(std::string text) { return Error(std::move(text), {}); }

  // A chain of one typed cause, reading as its display text.
  template <class E>
  static Error of(E error) {
    std::string text = text_of(error);
    return Error(std::move(text), Kind(std::move(error)));
  }

  // Wraps the chain in one more context text, which becomes its outermost text.
  Error context(std::string text) && {
    texts_.insert(texts_.begin(), std::move(text));
    return std::move(*this);
  }

  // Every text, outermost first; the last one is the root cause's.
  const std::vector<std::string>& texts() const { return texts_; }
  const Kind& kind() const { return kind_; }

  template <class E>
  const E* as() const {
    return std::get_if<E>(&kind_);
  }

  // The whole chain, outermost first, joined by ": ".
  std::string text() const;

  friend std::ostream& operator<<(std::ostream& os, const Error& e) { return os << e.text(); }

 private:
  Error(std::string text, Kind kind) : kind_(std::move(kind)) { texts_.push_back(std::move(text)); }
  static std::string text_of(const proto::Refusal& r) { return r.message(); }
  template <class E>
  static std::string text_of(const E& e) {
    return display_text(e);
  }

  std::vector<std::string> texts_;
  Kind kind_;
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace talvor::installer
