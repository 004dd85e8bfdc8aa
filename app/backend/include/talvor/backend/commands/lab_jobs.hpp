#pragma once
// The lab's server jobs: start a Talvor or Korrivane sweep or a calculator
// job, list the jobs page by page, cancel and delete one, read a calculator
// job's outcome, and page a finished sweep's rows. Each is one request on the
// server road; progress comes on the live stream, not through these.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// `request`: the start request, sent as its record writes it. Answer {id}.
net::awaitable<Reply> daemon_sweep_start(Call call);
net::awaitable<Reply> daemon_sweep_korrivane(Call call);
net::awaitable<Reply> daemon_calc_start(Call call);

// `before` (optional i64), `limit` (optional u32).
net::awaitable<Reply> daemon_jobs(Call call);

// `id` (i64). Cancel and delete answer null whatever the server's body.
net::awaitable<Reply> daemon_job_cancel(Call call);
net::awaitable<Reply> daemon_job_delete(Call call);
net::awaitable<Reply> daemon_calc_result(Call call);

// `id` (i64), `query` (RowsQuery, see rows_query.hpp).
net::awaitable<Reply> daemon_sweep_rows(Call call);
net::awaitable<Reply> daemon_korrivane_rows(Call call);

}  // namespace talvor::backend::commands
