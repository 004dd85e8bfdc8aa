#pragma once
// The exchange account behind one of the server's connections: its
// instruments (a search, one instrument's trading rules, the symbol a coin
// configuration should use), its balance, and the switch to cross margin.
// What the exchange lists and whether the switch succeeds is the server's
// judgement; its refusal is the answer.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// `connection`, `query` (text; reduced to at most 32 ASCII letters, digits and
// ":", upper-cased).
net::awaitable<Reply> daemon_instruments(Call call);

// `connection`, `symbol` (text; trimmed and upper-cased).
net::awaitable<Reply> daemon_instrument(Call call);
net::awaitable<Reply> daemon_instrument_for_config(Call call);

// `connection`.
net::awaitable<Reply> daemon_account_balance(Call call);

// `connection`; answers with the state of the connection's keys.
net::awaitable<Reply> daemon_margin_to_cross(Call call);

}  // namespace talvor::backend::commands
