#pragma once
// The exchange keys the server trades with: set those of the primary
// connection, replace a Bybit key or a Hyperliquid agent key, read their
// state, remove them. The desktop only hands keys over: they exist in the
// call's arguments and in the one request's body, and are never logged, kept
// or returned (the server's answer shows a key only masked).

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// `apiKey`, `apiSecret`, `privateKey`, `accountAddress` (optional texts, empty
// when absent), `mode` (text), `exchange` (optional text: exactly
// "hyperliquid" for Hyperliquid, anything else Bybit). Never bound: it sets
// the primary connection.
net::awaitable<Reply> daemon_push_exchange_keys(Call call);

// `connection`, `apiKey`, `apiSecret`. Any 404: the server's build cannot
// replace keys (181).
net::awaitable<Reply> daemon_replace_bybit_key(Call call);

// `connection`, `privateKey`. Any 404 as above.
net::awaitable<Reply> daemon_replace_agent_key(Call call);

// `connection`.
net::awaitable<Reply> daemon_exchange_keys_status(Call call);

// `connection`; answers null.
net::awaitable<Reply> reset_exchange_keys(Call call);

}  // namespace talvor::backend::commands
