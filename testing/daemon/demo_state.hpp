#pragma once
// A believable server for the demo: two exchange connections (Bybit and
// Hyperliquid), a few coins running with open grids, one waiting for its
// entry and one paused, stopped coins in the archive, and weeks of trade
// journal that add up to the coins' results. The same `now_ms` gives the
// same state.

#include <cstdint>

#include "daemon_state.hpp"

namespace talvor::standin {

// Replaces the state's connections, keys, watch lists, instruments, coins,
// archive, journal and log lines; jobs and the candle cache stay. Call with
// the state's mutex held, or before the server serves.
void seed_demo(DaemonState& state, std::int64_t now_ms);

}  // namespace talvor::standin
