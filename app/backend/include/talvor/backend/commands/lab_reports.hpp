#pragma once
// The lab's other server services: backtest reports (start, poll, cancel),
// the candles under a report's chart, the instruments a backtest can use, and
// the server's candle cache (statistics and three kinds of clearing, each
// answered with the statistics after it). Each is one request on the server
// road.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// `request` (ReportRequest). Answer {report_id}.
net::awaitable<Reply> daemon_report_start(Call call);
// `id` (u64). The report's state; a report that failed is an answer, not a failure.
net::awaitable<Reply> daemon_report_get(Call call);
// `id` (u64). Null whatever the server's body.
net::awaitable<Reply> daemon_report_cancel(Call call);

// `symbol`, `interval`, `fromMs`, `toMs`, `display`; nothing checked here.
net::awaitable<Reply> daemon_backtest_candles(Call call);
// `query`: reduced to at most 32 ASCII letters, digits and ":", upper-cased.
net::awaitable<Reply> daemon_backtest_instruments(Call call);

// No arguments.
net::awaitable<Reply> daemon_cache_stats(Call call);
net::awaitable<Reply> daemon_cache_clear(Call call);
net::awaitable<Reply> daemon_cache_clear_backtest(Call call);
// `symbol`: its chart candles only.
net::awaitable<Reply> daemon_cache_clear_symbol(Call call);

}  // namespace talvor::backend::commands
