#pragma once
// The interface takes the pending share code once it is ready to open it.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// The pending share code as a text, leaving none; null when there is none.
Reply share_link_take(const Call& call);

}  // namespace talvor::backend::commands
