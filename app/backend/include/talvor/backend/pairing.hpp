#pragma once
// The pairing code: one line of text that lets a second device reach and trust
// the paired server, "talvor1:" followed by the URL-safe base64 (no padding)
// of the compact JSON {"h": host, "p": port, "s": pin, "t": token}. The token
// inside makes the whole code a secret.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/backend/error_chain.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/json/secret.hpp"

namespace talvor::backend {

inline constexpr std::string_view pairing_prefix = "talvor1:";

struct Pairing {
  std::string host;  // a host name, an IPv4 address or an IPv6 address in brackets
  std::uint16_t port = 0;
  std::string pin;     // SHA-256 of the server's public key, 64 hex digits
  json::Secret token;  // the server's access token

  // The code text. Cannot fail.
  static json::Secret encode(const Pairing& pairing);

  // The code's four values as they stand in it, or a chain whose cause is
  // PairingCodeInvalid with the first failing check's message.
  static Chained<Pairing> parse(std::string_view text);

  friend bool operator==(const Pairing&, const Pairing&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Pairing& p) {
    return os << "Pairing { host: \"" << p.host << "\", port: " << p.port << ", pin: \"" << p.pin
              << "\", token: " << p.token << " }";
  }
};

// A code that does not read; its message says which part is wrong and never
// repeats the code.
struct PairingCodeInvalid {
  std::string message;
};

inline std::string display_text(const PairingCodeInvalid& e) {
  return e.message;
}

}  // namespace talvor::backend

template <>
struct talvor::json::Record<talvor::backend::Pairing> {
  using T = backend::Pairing;
  static constexpr std::string_view name = "Pairing";
  static constexpr auto fields = std::tuple{required("h", &T::host), required("p", &T::port),
                                            required("s", &T::pin), required("t", &T::token)};
};
