#pragma once
// Whether this device holds the maintenance SSH key that updates or removes
// the server program.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// true while the slot vps_maintenance_ssh_key holds a key, false while it is
// empty; the key itself never leaves the backend. A keychain that cannot be
// read rejects the call with its error.
Reply pairing_has_maintenance_key(const Call& call);

}  // namespace talvor::backend::commands
