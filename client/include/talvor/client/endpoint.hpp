#pragma once
// Where and how to reach the paired server: built by the application shell for
// every command from the stored server record and the keychain's access token.

#include <cstdint>
#include <ostream>
#include <string>

#include "talvor/json/secret.hpp"

namespace talvor::client {

struct DaemonEndpoint {
  std::string host;    // a host name, an IPv4 address or an IPv6 address in brackets
  json::Secret token;  // the bearer token, printed as "***"
  std::string pin;     // SHA-256 of the server key's subjectPublicKeyInfo, hex
  std::uint16_t port = 0;

  friend bool operator==(const DaemonEndpoint&, const DaemonEndpoint&) = default;
  friend std::ostream& operator<<(std::ostream& os, const DaemonEndpoint& e) {
    return os << "DaemonEndpoint { host: \"" << e.host << "\", token: " << e.token << ", pin: \""
              << e.pin << "\", port: " << e.port << " }";
  }
};

}  // namespace talvor::client
