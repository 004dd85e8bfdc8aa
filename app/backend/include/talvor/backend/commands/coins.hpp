#pragma once
// The coins the server trades and their life: the list, start (or adopt) with
// a configuration, reconfigure, drop a held-back configuration, pause, resume,
// retry, adopt; stop in one of four modes, move the stop or the take-profit,
// close part of the position. Each is one request on the server road and
// answers with the server's whole coin list. The desktop checks no price,
// share or symbol: the server judges them, and its refusal is the answer.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// `all` (optional boolean): true lists the coins of every connection.
net::awaitable<Reply> daemon_coins(Call call);

// `connection`, `config` (CoinConfig), `adopt` (optional boolean).
net::awaitable<Reply> daemon_coin_start(Call call);

// `connection`, `symbol`, `config` (CoinConfig).
net::awaitable<Reply> daemon_coin_reconfigure(Call call);

// `connection`, `symbol`.
net::awaitable<Reply> daemon_coin_drop_pending(Call call);
net::awaitable<Reply> daemon_coin_pause(Call call);
net::awaitable<Reply> daemon_coin_resume(Call call);
net::awaitable<Reply> daemon_coin_retry(Call call);
net::awaitable<Reply> daemon_coin_adopt(Call call);

// `connection`, `symbol`, `kind` (one of the four stop modes, spelt exactly).
net::awaitable<Reply> daemon_coin_stop(Call call);

// `connection`, `symbol`, `price` (a number).
net::awaitable<Reply> daemon_coin_move_stop(Call call);

// `connection`, `symbol`, `price` (a number; absent or null puts the
// take-profit back to what the coin's settings give).
net::awaitable<Reply> daemon_coin_move_take(Call call);

// `connection`, `symbol`, `percent` (a number).
net::awaitable<Reply> daemon_coin_close_part(Call call);

}  // namespace talvor::backend::commands
