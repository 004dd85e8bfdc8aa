#pragma once
// The server's exchange connections: list them, add one with its keys and an
// optional label, rename one, remove one. Each answers with the server's whole
// list after the change. None of them is bound to a connection; the keys are
// only passed on (never logged, kept or echoed), and which keys work, how many
// connections there may be and which may go is the server's judgement.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// No arguments.
net::awaitable<Reply> daemon_connections(Call call);

// `keys` (the exchange keys of the new account: `mode` required, each key text
// empty when left out, `exchange` "bybit" unless "hyperliquid"), `label`
// (optional text).
net::awaitable<Reply> daemon_connection_add(Call call);

// `id` (the connection's signed 64-bit identifier), `label` (optional text;
// none clears it).
net::awaitable<Reply> daemon_connection_rename(Call call);

// `id`.
net::awaitable<Reply> daemon_connection_delete(Call call);

}  // namespace talvor::backend::commands
