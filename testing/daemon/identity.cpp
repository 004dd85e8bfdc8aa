/*
 * Makes, loads and saves a TLS identity: a private key and its certificate as PEM text, plus a
 * fingerprint of the certificate's public key. Generating and loading both end in identity_of(),
 * which computes the fingerprint from the certificate itself. Saving leaves the fingerprint out
 * and writes key and certificate to one file, which load_identity() reads back. Failures are
 * returned as text.
 */
#include "identity.hpp"

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "talvor/client/pinning.hpp"

namespace talvor::standin {
namespace {

struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// Reports the oldest queued OpenSSL error, then empties the thread's queue so a later failure
// doesn't show a stale reason.
std::string openssl_error(std::string_view what) {
  std::array<char, 256> buffer{};
  ERR_error_string_n(ERR_get_error(), buffer.data(), buffer.size());
  ERR_clear_error();
  return std::string(what) + ": " + buffer.data();
}

// The BIO keeps ownership of the bytes and doesn't end them with a null, hence the copy by length.
std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

std::expected<Identity, std::string> identity_of(EVP_PKEY* key, X509* cert) {
  Identity out;
  Owned<BIO> key_bio(BIO_new(BIO_s_mem()));
  Owned<BIO> cert_bio(BIO_new(BIO_s_mem()));
  // No cipher is given, so the key is written unencrypted and loads without a passphrase.
  if (!PEM_write_bio_PrivateKey(key_bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) ||
      !PEM_write_bio_X509(cert_bio.get(), cert)) {
    return std::unexpected(openssl_error("write PEM"));
  }
  out.key_pem = bio_text(key_bio.get());
  out.certificate_pem = bio_text(cert_bio.get());
  // A null pointer makes i2d_X509 allocate the buffer; it is freed before the pin is checked, so
  // the error return doesn't leak it.
  unsigned char* der = nullptr;
  const int length = i2d_X509(cert, &der);
  if (length <= 0) return std::unexpected(openssl_error("encode certificate"));
  auto pin = client::spki_fingerprint({der, static_cast<std::size_t>(length)});
  OPENSSL_free(der);
  if (!pin) return std::unexpected(pin.error());
  out.pin = *pin;
  return out;
}

}  // namespace

std::expected<Identity, std::string> generate_identity(const std::string& common_name) {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  if (!key) return std::unexpected(openssl_error("generate key"));
  Owned<X509> cert(X509_new());
  // X.509 versions count from zero: 2 means v3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::random_device{}()));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  // Issuer and subject are the same name, which makes the certificate self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  // The signature covers the fields set above, so signing comes last.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
    return std::unexpected(openssl_error("sign certificate"));
  return identity_of(key.get(), cert.get());
}

std::expected<Identity, std::string> load_identity(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("cannot open " + path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string pem = text.str();
  // Each PEM reader skips blocks of other types, so with a BIO apiece the key and certificate may
  // stand in either order. The BIOs don't copy `pem`, which must outlive them.
  Owned<BIO> key_bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  Owned<BIO> cert_bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Owned<X509> cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
  if (!key || !cert) return std::unexpected(openssl_error("read " + path));
  return identity_of(key.get(), cert.get());
}

std::expected<void, std::string> save_identity(const Identity& identity, const std::string& path) {
  // A new file gets mode 0600, since it holds the private key; an existing file keeps its mode.
  // The umask belongs to the whole process, so it is restored right after the open.
  const mode_t previous = umask(077);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  umask(previous);
  if (!file) return std::unexpected("cannot write " + path);
  file << identity.key_pem << identity.certificate_pem;
  if (!file) return std::unexpected("cannot write " + path);
  return {};
}

}  // namespace talvor::standin
