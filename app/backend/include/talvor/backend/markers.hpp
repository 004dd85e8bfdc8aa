#pragma once
// Errors that exist only to name a situation inside an error chain, and the
// installer's two error kinds; the command boundary recognises each by type.

#include <string>

namespace talvor::backend {

struct LoginRequired {};
struct SessionExpired {};
struct StreamNotConnected {};

// The server presented another host key than the one recorded at set-up.
struct HostKeyChanged {
  std::string expected;
  std::string got;
};

std::string display_text(const LoginRequired&);
std::string display_text(const SessionExpired&);
std::string display_text(const StreamNotConnected&);
std::string display_text(const HostKeyChanged& e);

}  // namespace talvor::backend
