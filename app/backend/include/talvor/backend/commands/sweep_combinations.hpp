#pragma once
// The count of a sweep's combinations before it starts: a local computation on
// the strategy engine, with no server and no stored state.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// Reads `axes` (a TalvorAxes in either form) and `minGapPct` (absent or null
// is 0) and answers {total, kept, dropped}.
Reply sweep_combinations_now(const Call& call);

// The command as a task on the runtime.
net::awaitable<Reply> sweep_combinations(Call call);

}  // namespace talvor::backend::commands
