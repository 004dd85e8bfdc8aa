#pragma once
// The server's records of past trading: the archive of stopped coins (read,
// and one entry removed), the trade journal a page at a time with the symbols
// it holds, and clearing the journal. Whether an entry exists or the journal
// may be cleared is the server's judgement; its refusal is the answer.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// `connection`.
net::awaitable<Reply> daemon_archive(Call call);

// `connection`, `id` (the entry's signed 64-bit identifier).
net::awaitable<Reply> daemon_archive_delete(Call call);

// `connection`, then, all optional: `symbol`, `limit` (unsigned 32-bit, 200
// when absent), `sinceMs`, and the cursor `beforeTs` with `beforeId`, sent
// only when both are given (the server refuses half a cursor).
net::awaitable<Reply> daemon_trades(Call call);

// `connection`.
net::awaitable<Reply> daemon_trade_symbols(Call call);

// No arguments and never bound to a connection; answers null.
net::awaitable<Reply> reset_trades(Call call);

}  // namespace talvor::backend::commands
