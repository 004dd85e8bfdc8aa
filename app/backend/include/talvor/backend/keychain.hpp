#pragma once
// The operating system's keychain as the backend sees it: three slots, each
// one generic-password item whose service is the application identifier
// (com.ostel.talvor) and whose account is the slot's name. The desktop layer
// implements it (the Secret Service on Linux); the backend never sees how.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "talvor/backend/error_chain.hpp"
#include "talvor/json/secret.hpp"

namespace talvor::backend {

enum class Slot : std::uint8_t {
  CabinetRefreshToken,   // the account site's refresh token, present while signed in
  DaemonPairingToken,    // the paired server's bearer access token
  VpsMaintenanceSshKey,  // the SSH private key (OpenSSH text) that updates or removes the server
};

inline constexpr std::array<Slot, 3> all_slots{Slot::CabinetRefreshToken, Slot::DaemonPairingToken,
                                               Slot::VpsMaintenanceSshKey};

// The item's account: "cabinet_refresh_token", "daemon_pairing_token",
// "vps_maintenance_ssh_key". Log lines name slots by it, never by their values.
std::string_view slot_name(Slot slot);

// What a keychain operation was doing when it failed.
enum class KeychainStep : std::uint8_t {
  Open,   // the keychain or the item could not be addressed at all
  Read,   // reading failed for another reason than a missing item
  Write,  // creating the item or replacing its password failed
  Clear,  // deleting failed for another reason than a missing item
};

// The chained error of a failed keychain operation: the context
// "не удалось {verb} системное хранилище паролей" around the keychain's own text.
ErrorChain keychain_error(KeychainStep step, std::string keychain_text);

class Keychain {
 public:
  virtual ~Keychain() = default;

  // The slot's secret, or none when the keychain holds no item for it. A
  // password that is not UTF-8 text is a failed read.
  virtual Chained<std::optional<json::Secret>> get(Slot slot) = 0;

  // Creates the slot's item or replaces its password.
  virtual Chained<void> set(Slot slot, const json::Secret& value) = 0;

  // Deletes the slot's item; an item that does not exist counts as deleted.
  virtual Chained<void> remove(Slot slot) = 0;
};

}  // namespace talvor::backend
