/*
 * Makes keys and self-signed certificates in memory through OpenSSL, and turns them into the byte
 * strings and hex digests that tests can compare. A key comes first and its Key handle owns it;
 * the other functions borrow the raw pointer, so the handle must outlive the call. Encoders copy
 * OpenSSL's output into vectors, which sha256_hex can then digest.
 */
#include "certificates.hpp"

#include <openssl/ec.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <cstdio>
#include <utility>

namespace certificates {

// The null `key` makes EVP_PKEY_keygen allocate one, which outlives the context freed here.
Key ed25519_key() {
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY_keygen_init(context);
  EVP_PKEY_keygen(context, &key);
  EVP_PKEY_CTX_free(context);
  return Key(key);
}

Key p256_key() {
  return Key(EVP_EC_gen("P-256"));
}

Key rsa_key() {
  return Key(EVP_RSA_gen(2048));
}

std::vector<unsigned char> self_signed(EVP_PKEY* key, const Options& options) {
  X509* cert = X509_new();
  // X.509 versions count from zero: 2 means v3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), options.serial);
  // Offsets are in seconds from now, so 30 days is 2592000; a negative count gives a past date.
  X509_gmtime_adj(X509_getm_notBefore(cert), options.not_before_days * 86400);
  X509_gmtime_adj(X509_getm_notAfter(cert), options.not_after_days * 86400);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(options.subject.c_str()), -1,
                             -1, 0);
  // Copies the name, so the CN must already be in it.
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, key);
  if (options.extensions) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:FALSE"},
                              std::pair{NID_subject_alt_name, "DNS:vps.example,IP:203.0.113.7"}}) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      X509_add_ext(cert, extension, -1);
      // X509_add_ext stored its own copy.
      X509_EXTENSION_free(extension);
    }
  }
  // Ed25519 signs without a separate digest.
  const EVP_MD* digest = EVP_PKEY_id(key) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
  // Signing comes last because the signature covers every field set above.
  X509_sign(cert, key, digest);
  unsigned char* der = nullptr;
  const int length = i2d_X509(cert, &der);
  std::vector<unsigned char> out(der, der + length);
  OPENSSL_free(der);
  X509_free(cert);
  return out;
}

std::vector<unsigned char> spki_der(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  const int length = i2d_PUBKEY(key, &der);
  std::vector<unsigned char> out(der, der + length);
  OPENSSL_free(der);
  return out;
}

std::vector<unsigned char> raw_public_key(EVP_PKEY* key) {
  std::size_t length = 0;
  // A null buffer only asks for the length; the second call fills it.
  EVP_PKEY_get_raw_public_key(key, nullptr, &length);
  std::vector<unsigned char> out(length);
  EVP_PKEY_get_raw_public_key(key, out.data(), &length);
  return out;
}

std::string sha256_hex(const std::vector<unsigned char>& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // Two hex digits and the terminating NUL; 10 becomes "0a".
    std::array<char, 3> pair{};
    std::snprintf(pair.data(), pair.size(), "%02x", digest[i]);
    out += pair.data();
  }
  return out;
}

}  // namespace certificates
