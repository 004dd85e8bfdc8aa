#pragma once
// Errors that exist only to name a situation inside an error chain, and the
// installer's two error kinds; the command boundary recognises each by type.

#include <string>
#include <vector>

#include "talvor/proto/refusal.hpp"

namespace talvor::backend {

struct LoginRequired {};
struct SessionExpired {};
struct StreamNotConnected {};

// The server presented another host key than the one recorded at set-up.
struct HostKeyChanged {
  std::string expected;
  std::string got;
};

// The preflight found the server unfit; the blockers in the order found.
struct PreflightRefused {
  std::vector<proto::Refusal> blockers;
};

std::string display_text(const LoginRequired&);
std::string display_text(const SessionExpired&);
std::string display_text(const StreamNotConnected&);
std::string display_text(const HostKeyChanged& e);
std::string display_text(const PreflightRefused& e);

// The blockers' messages joined by "; ".
std::string joined_blockers(const PreflightRefused& e);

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
