#include "talvor/client/pinning.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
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

// One ex_data slot per process for the per-connection rejection text.
int rejection_slot() {
  static const int slot = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

int verify_with_pin(X509_STORE_CTX* store, void* arg) {
  const auto* verifier = static_cast<const SpkiPinVerifier*>(arg);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  std::string rejection;
  if (leaf == nullptr) {
    rejection = "cannot read the server certificate: no certificate presented";
  } else {
    unsigned char* der = nullptr;
    const int length = i2d_X509(leaf, &der);
    if (length <= 0) {
      rejection = "cannot read the server certificate: " + openssl_error_text();
    } else {
      auto verdict =
          verifier->verify(std::span<const unsigned char>(der, static_cast<std::size_t>(length)));
      if (!verdict) rejection = std::move(verdict).error();
    }
    OPENSSL_free(der);
  }
  if (rejection.empty()) {
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
  }
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (ssl != nullptr) {
    if (auto* sink = static_cast<std::string*>(SSL_get_ex_data(ssl, rejection_slot())))
      *sink = rejection;
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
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

void install_pin_verifier(SSL_CTX* context, const SpkiPinVerifier& verifier) {
  // The callback replaces path validation (authority, name, dates); verify_peer
  // must stay on or OpenSSL would ignore the callback's refusal.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(context, &verify_with_pin,
                                   const_cast<SpkiPinVerifier*>(&verifier));
}

void set_rejection_sink(SSL* connection, std::string* sink) {
  SSL_set_ex_data(connection, rejection_slot(), sink);
}

}  // namespace talvor::client
