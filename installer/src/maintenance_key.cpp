#include "talvor/installer/maintenance_key.hpp"

#include <libssh/libssh.h>
#include <openssl/crypto.h>

#include <memory>

namespace talvor::installer {
namespace {

struct Free {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<ssh_key_struct, Free>;

// Text libssh handed out that held key material: wiped before it is freed.
void wipe_and_free(char* text) {
  if (text == nullptr) return;
  OPENSSL_cleanse(text, std::char_traits<char>::length(text));
  ssh_string_free_char(text);
}

Result<json::Secret> openssh_private_text(ssh_key key) {
  char* text = nullptr;
  if (ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &text) != SSH_OK) {
    return std::unexpected(Error::message("libssh cannot write the key"));
  }
  json::Secret secret{std::string(text)};
  wipe_and_free(text);
  return secret;
}

Result<std::string> public_line(ssh_key key) {
  char* blob = nullptr;
  const char* type = ssh_key_type_to_char(ssh_key_type(key));
  if (type == nullptr || ssh_pki_export_pubkey_base64(key, &blob) != SSH_OK) {
    return std::unexpected(
        Error::message("libssh cannot write the public key").context("encode public key"));
  }
  std::string line = std::string(type) + " " + blob + " " + std::string(MAINTENANCE_KEY_COMMENT);
  ssh_string_free_char(blob);
  return line;
}

}  // namespace

Result<MaintenanceKey> generate_maintenance_key() {
  // libssh draws the key from OpenSSL's generator, which the kernel's secure
  // random source seeds; it takes no seed of ours (a PKCS #8 key it imports
  // lacks the public half that its OpenSSH writer needs).
  ssh_key raw = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &raw) != SSH_OK) {
    return std::unexpected(
        Error::message("libssh cannot make an Ed25519 key").context("generate key"));
  }
  const Key key(raw);
  auto private_text = openssh_private_text(key.get());
  if (!private_text) {
    return std::unexpected(std::move(private_text).error().context("encode private key"));
  }
  auto line = public_line(key.get());
  if (!line) return std::unexpected(std::move(line).error());
  return MaintenanceKey{std::move(*private_text), std::move(*line)};
}

Result<std::string> public_line_of(const json::Secret& private_key) {
  ssh_key raw = nullptr;
  if (ssh_pki_import_privkey_base64(private_key.reveal().c_str(), nullptr, nullptr, nullptr,
                                    &raw) != SSH_OK) {
    return std::unexpected(
        Error::message("not an OpenSSH private key libssh reads").context("parse stored ssh key"));
  }
  const Key key(raw);
  return public_line(key.get());
}

}  // namespace talvor::installer
