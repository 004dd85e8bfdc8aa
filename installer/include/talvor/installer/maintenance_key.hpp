#pragma once
// The maintenance key: the application's own Ed25519 key for root on the
// server, made once, kept in the keychain, authorised on the server by every
// installation and used by later updates and the removal.

#include <string>

#include "talvor/installer/errors.hpp"
#include "talvor/json/secret.hpp"

namespace talvor::installer {

// Written into root's authorized keys after the key itself.
inline constexpr std::string_view MAINTENANCE_KEY_COMMENT = "ostel-talvor-wizard";

struct MaintenanceKey {
  // The OpenSSH private-key text: unencrypted, no comment, LF line endings.
  json::Secret private_key;
  // "ssh-ed25519 AAAA… ostel-talvor-wizard".
  std::string public_line;
};

// A new key, drawn from the secure random source.
Result<MaintenanceKey> generate_maintenance_key();

// The public-key line of a stored private key.
Result<std::string> public_line_of(const json::Secret& private_key);

}  // namespace talvor::installer
