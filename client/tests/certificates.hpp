#pragma once
// Certificates made on the spot for the pinning tests: a key of a chosen
// kind, and certificates of it with chosen subjects, serials and dates.

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

namespace certificates {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key ed25519_key();
Key p256_key();
Key rsa_key();

struct Options {
  std::string subject = "talvor-test";
  long serial = 1;
  long not_before_days = 0;  // from now
  long not_after_days = 30;  // from now
  bool extensions = false;   // basic constraints and a subject alternative name
};

// A self-signed certificate of `key`, DER-encoded.
std::vector<unsigned char> self_signed(EVP_PKEY* key, const Options& options = {});

// The key's own DER subjectPublicKeyInfo, as OpenSSL encodes it.
std::vector<unsigned char> spki_der(EVP_PKEY* key);

// The raw 32-byte public key of an Ed25519 key.
std::vector<unsigned char> raw_public_key(EVP_PKEY* key);

std::string sha256_hex(const std::vector<unsigned char>& bytes);

}  // namespace certificates
