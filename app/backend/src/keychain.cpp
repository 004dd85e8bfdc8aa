/*
 * Supplies the fixed names of the keychain slots and builds the error for a failed keychain step,
 * with the keychain's own message as the base and a Russian sentence naming the failed action as
 * its context.
 */
#include "talvor/backend/keychain.hpp"

namespace talvor::backend {

std::string_view slot_name(Slot slot) {
  switch (slot) {
    case Slot::CabinetRefreshToken:
      return "cabinet_refresh_token";
    case Slot::DaemonPairingToken:
      return "daemon_pairing_token";
    case Slot::VpsMaintenanceSshKey:
      return "vps_maintenance_ssh_key";
  }
  // Reached only by a value outside the enumerators above.
  return "unknown_slot";
}

ErrorChain keychain_error(KeychainStep step, std::string keychain_text) {
  // Open keeps this verb; the other steps replace it.
  std::string_view verb = "открыть";
  switch (step) {
    case KeychainStep::Open:
      break;
    case KeychainStep::Read:
      verb = "прочитать";
      break;
    case KeychainStep::Write:
      verb = "записать";
      break;
    case KeychainStep::Clear:
      verb = "очистить";
      break;
  }
  return ErrorChain::message(std::move(keychain_text))
      .context("не удалось " + std::string(verb) + " системное хранилище паролей");
}

}  // namespace talvor::backend
