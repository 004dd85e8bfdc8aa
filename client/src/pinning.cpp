#include "talvor/client/pinning.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "certificate_der.hpp"
#include "talvor/json/hex.hpp"

namespace talvor::client {

std::expected<std::string, std::string> spki_fingerprint(std::span<const unsigned char> der) {
  // The element's bytes as they stand: no key is decoded and nothing is
  // encoded again, so the hash is of exactly what the server sent.
  const auto spki = detail::subject_public_key_info(der);
  if (!spki) return std::unexpected("certificate is not valid X.509: " + spki.error());
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_length = 0;
  if (EVP_Digest(spki->data(), spki->size(), digest.data(), &digest_length, EVP_sha256(),
                 nullptr) != 1) {
    ERR_clear_error();
    return std::unexpected(std::string("SHA-256 is not available"));
  }
  return json::lower_hex(std::span<const unsigned char>(digest.data(), digest_length));
}

SpkiPinVerifier::SpkiPinVerifier(std::string pin) : expected_spki_sha256_(std::move(pin)) {
  // Lower-casing touches only A-Z: for hex digits that is all Unicode
  // lower-casing would do, and anything else never matches anyway.
  std::ranges::transform(expected_spki_sha256_, expected_spki_sha256_.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
}

std::expected<void, std::string> SpkiPinVerifier::verify(
    std::span<const unsigned char> leaf_der) const {
  auto fingerprint = spki_fingerprint(leaf_der);
  if (!fingerprint) {
    return std::unexpected("cannot read the server certificate: " + fingerprint.error());
  }
  // std::string equality compares the lengths before the bytes.
  if (*fingerprint == expected_spki_sha256_) return {};
  return std::unexpected("сертификат сервера " + std::string(kPinMismatchPhrase) +
                         " при установке: ожидался " + expected_spki_sha256_ + ", получен " +
                         *fingerprint);
}

std::ostream& operator<<(std::ostream& os, const SpkiPinVerifier& v) {
  return os << "SpkiPinVerifier { expected_spki_sha256: \"" << v.expected_spki_sha256_
            << "\", provider: OpenSSL }";
}

}  // namespace talvor::client
