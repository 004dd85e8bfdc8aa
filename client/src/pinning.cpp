#include "talvor/client/pinning.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "talvor/json/hex.hpp"

namespace talvor::client {
namespace {

std::string openssl_error_text() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "malformed certificate";
  std::array<char, 256> buffer{};
  ERR_error_string_n(code, buffer.data(), buffer.size());
  return buffer.data();
}

}  // namespace

std::expected<std::string, std::string> spki_fingerprint(std::span<const unsigned char> der) {
  const unsigned char* cursor = der.data();
  X509* cert = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
  if (cert == nullptr) {
    return std::unexpected("certificate is not valid X.509: " + openssl_error_text());
  }
  unsigned char* spki = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &spki);
  X509_free(cert);
  if (length <= 0) {
    return std::unexpected("certificate is not valid X.509: " + openssl_error_text());
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_length = 0;
  const bool hashed = EVP_Digest(spki, static_cast<std::size_t>(length), digest.data(),
                                 &digest_length, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(spki);
  if (!hashed) return std::unexpected("certificate is not valid X.509: " + openssl_error_text());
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
