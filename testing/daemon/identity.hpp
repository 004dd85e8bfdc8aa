#pragma once
// The stand-in server's TLS identity: a key and a self-signed certificate,
// generated at start or loaded from a PEM file, and the pin a client stores.

#include <expected>
#include <string>

namespace talvor::standin {

struct Identity {
  std::string key_pem;
  std::string certificate_pem;
  std::string pin;  // SHA-256 of the certificate's subjectPublicKeyInfo, hex
};

// A fresh P-256 key in a self-signed certificate naming `common_name`.
std::expected<Identity, std::string> generate_identity(const std::string& common_name);

// A key and certificate from one PEM file (key first or certificate first).
std::expected<Identity, std::string> load_identity(const std::string& path);

// Writes the key and the certificate into one PEM file readable only by its owner.
std::expected<void, std::string> save_identity(const Identity& identity, const std::string& path);

}  // namespace talvor::standin
