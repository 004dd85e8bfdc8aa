#pragma once
// The stand-in's access token, shared by its API and its live stream: a
// rotation through /v1/pairing/token replaces it, after which only the new
// token is let in. Safe to use from any thread.

#include <mutex>
#include <string>
#include <string_view>

namespace talvor::standin {

class AccessToken {
 public:
  explicit AccessToken(std::string token) : token_(std::move(token)) {}

  // Whether an Authorization header value is "Bearer " and the current token.
  bool admits(std::string_view authorization) const {
    constexpr std::string_view scheme = "Bearer ";
    std::lock_guard lock(mutex_);
    return authorization.starts_with(scheme) && authorization.substr(scheme.size()) == token_;
  }

  std::string value() const {
    std::lock_guard lock(mutex_);
    return token_;
  }

  void replace(std::string token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
  }

 private:
  mutable std::mutex mutex_;
  std::string token_;
};

}  // namespace talvor::standin
