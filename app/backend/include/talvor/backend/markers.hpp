#pragma once
// Errors that exist only to name a situation inside an error chain, and the
// installer's two error kinds (declared with the installer, which raises
// them); the command boundary recognises each by type.

#include <string>
#include <vector>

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
