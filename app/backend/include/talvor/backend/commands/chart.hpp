#pragma once
// The terminal's chart and watch list: a page of candles, the server's watch
// list read, added to and taken from, and the chart the live stream follows.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// `connection`, `symbol`, `interval` (both texts sent as given), `limit`
// (absent: 600), `endMs`, `refresh`: GET /v1/klines, answered with the page.
net::awaitable<Reply> daemon_klines(Call call);

// `connection`: the server's watch list.
net::awaitable<Reply> daemon_watchlist(Call call);

// `connection`, `symbol` (as given): the list after the server's change.
net::awaitable<Reply> daemon_watchlist_add(Call call);
net::awaitable<Reply> daemon_watchlist_remove(Call call);

// `symbol`, `interval` (one of the nine timeframe texts, else 219
// timeframe_unknown), `connection` (sent as given, 0 included): the chart the
// live stream follows from now on, across reconnects. Answers null once the
// stream has taken it; 218 stream_not_connected without a stream.
net::awaitable<Reply> live_watch_chart(Call call);

}  // namespace talvor::backend::commands
