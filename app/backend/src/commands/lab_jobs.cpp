/*
 * Starts, lists, cancels and deletes lab jobs on the server and reads their results. The commands
 * differ mostly in types, so templates build the requests: start_job sends a whole request body,
 * on_job sends just a job id, and page sends an id with a rows query. A start answers with
 * JobCreated, and the later commands name the job by its id.
 */
#include "talvor/backend/commands/lab_jobs.hpp"

#include "talvor/backend/rows_query.hpp"
#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_lab.hpp"

namespace talvor::backend::commands {

namespace {

// The commands that send their `request` argument as the body of a start.
template <class Request, client::Reply<proto::JobCreated> (*start)(client::DaemonClient, Request)>
Prepared<proto::JobCreated> start_job(const Call& call) {
  const Args args = call.arguments();
  // The Request type decides what the argument must hold, so a body of the wrong shape is rejected
  // here and no job is started.
  auto request = TALVOR_TRY(args.required<Request>("request"));
  auto client = TALVOR_TRY(server_client(call));
  return start(std::move(client), std::move(request));
}

// Both arguments are optional and get no default here: an absent one reaches jobs_page as an empty
// optional.
Prepared<proto::JobsResponse> jobs(const Call& call) {
  const Args args = call.arguments();
  const auto before = TALVOR_TRY(args.optional<std::int64_t>("before"));
  const auto limit = TALVOR_TRY(args.optional<std::uint32_t>("limit"));
  auto client = TALVOR_TRY(server_client(call));
  return client::jobs_page(std::move(client), before, limit);
}

// The commands that name a job and nothing else.
template <class R, client::Reply<R> (*request)(client::DaemonClient, std::int64_t)>
Prepared<R> on_job(const Call& call) {
  // No connection is read: a job is addressed by its id alone.
  const Args args = call.arguments();
  const auto id = TALVOR_TRY(args.required<std::int64_t>("id"));
  auto client = TALVOR_TRY(server_client(call));
  return request(std::move(client), id);
}

// The row type follows from Page, while the id and the RowsQuery are read alike for both kinds of
// sweep. The query is required, so a call for rows must bring one even for the first page.
template <class Page, client::Reply<Page> (*rows)(client::DaemonClient, std::int64_t, RowsQuery)>
Prepared<Page> page(const Call& call) {
  const Args args = call.arguments();
  const auto id = TALVOR_TRY(args.required<std::int64_t>("id"));
  auto query = TALVOR_TRY(args.required<RowsQuery>("query"));
  auto client = TALVOR_TRY(server_client(call));
  return rows(std::move(client), id, std::move(query));
}

}  // namespace

net::awaitable<Reply> daemon_sweep_start(Call call) {
  return answer_record(std::move(call), start_job<proto::SweepRequest, client::sweep_start>);
}
net::awaitable<Reply> daemon_sweep_korrivane(Call call) {
  return answer_record(std::move(call),
                       start_job<proto::KorrivaneSweepRequest, client::sweep_korrivane>);
}
net::awaitable<Reply> daemon_calc_start(Call call) {
  return answer_record(std::move(call), start_job<proto::CalcJobRequest, client::calc_start>);
}
net::awaitable<Reply> daemon_jobs(Call call) {
  return answer_record(std::move(call), jobs);
}
// R is void because a cancel brings back no record, and it has to be named for answer_null as well
// as for on_job.
net::awaitable<Reply> daemon_job_cancel(Call call) {
  return answer_null<void>(std::move(call), on_job<void, client::job_cancel>);
}
net::awaitable<Reply> daemon_job_delete(Call call) {
  return answer_null<void>(std::move(call), on_job<void, client::job_delete>);
}
// Takes the id of a calculation job; sweep results are read in pages by the commands below.
net::awaitable<Reply> daemon_calc_result(Call call) {
  return answer_record(std::move(call), on_job<proto::CalcOutcome, client::calc_result>);
}
net::awaitable<Reply> daemon_sweep_rows(Call call) {
  return answer_record(std::move(call), page<proto::SweepPage, client::sweep_rows>);
}
net::awaitable<Reply> daemon_korrivane_rows(Call call) {
  return answer_record(std::move(call), page<proto::KorrivaneSweepPage, client::korrivane_rows>);
}

}  // namespace talvor::backend::commands
