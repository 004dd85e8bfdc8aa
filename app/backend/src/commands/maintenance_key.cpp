/*
 * Tells whether a maintenance SSH key is stored here; a failed read is rejected, not answered as
 * false.
 */
#include "talvor/backend/commands/maintenance_key.hpp"

namespace talvor::backend::commands {

Reply pairing_has_maintenance_key(const Call& call) {
  const auto key = call.state->store->secret(Slot::VpsMaintenanceSshKey);
  if (!key) return reject(key.error());
  return resolve(key->has_value());
}

}  // namespace talvor::backend::commands
