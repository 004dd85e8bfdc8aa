#pragma once
// Errors that exist only to name a situation inside an error chain, and the
// installer's two error kinds (declared with the installer, which raises
// them); the command boundary recognises each by type, as it does the
// server client's and the account site's errors, which read here as their
// display texts.

#include <string>
#include <vector>

#include "talvor/cabinet/api.hpp"
#include "talvor/cabinet/oauth.hpp"
#include "talvor/client/client_error.hpp"
#include "talvor/installer/errors.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::backend {

struct LoginRequired {};
struct SessionExpired {};
struct StreamNotConnected {};

using installer::HostKeyChanged;
using installer::joined_blockers;
using installer::PreflightRefused;

std::string display_text(const LoginRequired&);
std::string display_text(const SessionExpired&);
std::string display_text(const StreamNotConnected&);

}  // namespace talvor::backend

namespace talvor::proto {

// A refusal or an error body inside a chain reads as its message.
inline std::string display_text(const Refusal& r) {
  return r.message();
}
inline std::string display_text(const ErrorBody& b) {
  return b.message;
}

}  // namespace talvor::proto

namespace talvor::client {

// A failed request to the server reads as its refusal message.
inline std::string display_text(const ClientError& e) {
  return e.display();
}

}  // namespace talvor::client

namespace talvor::cabinet {

inline std::string display_text(const ApiError& e) {
  return e.display();
}
inline std::string display_text(const OAuthError& e) {
  return e.display();
}

}  // namespace talvor::cabinet
