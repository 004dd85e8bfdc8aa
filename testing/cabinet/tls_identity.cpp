/*
 * Builds a two-level certificate chain with OpenSSL and returns it as PEM text. The CA comes first
 * because it signs itself, and its name, key and key identifier then go into the server
 * certificate. check turns failures into exceptions, and the owning pointers free what was made
 * before a throw.
 */
#include "tls_identity.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace talvor::testing {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("openssl: ") + what);
}

Key make_key() {
  Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  check(key != nullptr, "key generation");
  return key;
}

// The context gives OpenSSL the subject and issuer certificates, from which it works out key
// identifiers. X509_add_ext stores a copy, so the extension made here is freed afterwards.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed CA, and issuer_key must then be the certificate's own key.
// Otherwise the result is a server certificate signed by that issuer.
Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                      long serial) {
  Cert cert(X509_new(), &X509_free);
  check(cert != nullptr, "certificate");
  // Versions count from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour back tolerates a client whose clock is slightly behind; validity ends seven
  // days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  // This is the certificate's own name object, so the entry lands in the certificate directly. It
  // must be filled before a self-signed certificate copies it as issuer name.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Hashes the public key, so the key must already be set. The server's "keyid" extension later
    // copies this value from the CA.
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // Clients match the address they connect to against these names, so both the IP and the host
    // name are listed.
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  // Signing comes last, since a later change to the certificate would invalidate the signature.
  check(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signing");
  return cert;
}

template <class Write>
std::string pem(Write write) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  check(bio != nullptr && write(bio.get()), "PEM");
  // The pointer leads into the BIO's own buffer, so the text is copied out before the BIO is
  // freed.
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TlsIdentity make_tls_identity() {
  const Key ca_key = make_key();
  const Cert ca = make_certificate(ca_key.get(), "Talvor test CA", nullptr, ca_key.get(), 1);
  const Key server_key = make_key();
  const Cert server = make_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2);
  TlsIdentity id;
  id.ca_certificate_pem = pem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()) == 1; });
  id.server_certificate_pem = pem([&](BIO* b) { return PEM_write_bio_X509(b, server.get()) == 1; });
  id.server_key_pem = pem([&](BIO* b) {
    return PEM_write_bio_PrivateKey(b, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr) ==
           1;
  });
  return id;
}

}  // namespace talvor::testing
