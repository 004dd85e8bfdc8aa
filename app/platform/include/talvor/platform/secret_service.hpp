#pragma once
// The system keychain on Linux: the desktop's Secret Service (gnome-keyring,
// KWallet and others speak it), through libsecret. Each slot is one item with
// the attributes service = "com.ostel.talvor" and account = the slot's name,
// so other programs of the desktop find the same items:
//   secret-tool lookup service com.ostel.talvor account daemon_pairing_token
// A locked keyring is never unlocked behind the user's back and never stood
// in for: reading, writing or clearing an item in a locked collection fails.

#include <memory>

#include "talvor/backend/keychain.hpp"

namespace talvor::platform {

std::shared_ptr<backend::Keychain> secret_service_keychain();

}  // namespace talvor::platform
