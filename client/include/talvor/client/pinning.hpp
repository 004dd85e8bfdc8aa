#pragma once
// Server key pinning. The server is reached by its bare address and its
// certificate is never checked against an authority: a TLS connection is
// accepted only when the leaf certificate carries the public key whose SHA-256
// fingerprint (of the DER subjectPublicKeyInfo, 64 lower-case hex digits) was
// stored at installation or pairing. The handshake signatures are still
// checked by OpenSSL, so the peer must hold the matching private key.

#include <expected>
#include <memory>
#include <ostream>
#include <span>
#include <string>

namespace talvor::client {

// The fingerprint of a DER certificate: SHA-256 of the whole subjectPublicKeyInfo
// element (tag, length, algorithm and key), as 64 lower-case hex digits.
std::expected<std::string, std::string> spki_fingerprint(std::span<const unsigned char> der);

// The phrase every mismatch text holds; callers recognise a pin mismatch by it.
inline constexpr std::string_view kPinMismatchPhrase = "не совпадает с сохранённым";

class SpkiPinVerifier {
 public:
  // Keeps the pin lower-cased. Its form is not checked: an empty or malformed
  // pin can never equal a fingerprint, so it refuses every certificate.
  explicit SpkiPinVerifier(std::string pin);

  // Accepts the leaf certificate when its key is the pinned one; otherwise
  // returns the rejection text the connection failure must carry.
  std::expected<void, std::string> verify(std::span<const unsigned char> leaf_der) const;

  const std::string& expected_spki_sha256() const { return expected_spki_sha256_; }

  friend std::ostream& operator<<(std::ostream& os, const SpkiPinVerifier& v);

 private:
  std::string expected_spki_sha256_;
};

}  // namespace talvor::client
