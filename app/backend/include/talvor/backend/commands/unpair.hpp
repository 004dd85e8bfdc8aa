#pragma once
// Forgetting the server on this device. `forget_vps` first asks the server
// whether anything is at stake (an open position, a coin that did not come
// back after a restart), on request removes the server program over SSH with
// the maintenance key, and then forgets the server here: the live stream, the
// server record, the access token and the maintenance key.
// `pairing_forget_here` unpairs only this device from a server that keeps
// running for the others; the device that holds the maintenance key may not.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// `removeDaemon` (boolean, required). Replies null.
net::awaitable<Reply> forget_vps(Call call);

// No arguments. Replies null.
net::awaitable<Reply> pairing_forget_here(Call call);

}  // namespace talvor::backend::commands
