/*
 * Wires one shared state into an HTTPS server that can be told to misbehave. The constructor
 * builds the routes and the live stream on that state and opens the port, so only start() or run()
 * is left to call. The server then passes requests to handle(), which looks up a scripted fault,
 * lets answer() do the token check and routing where the fault allows it, and records the outcome.
 * The fault table and the records share one mutex because tests touch them while requests are
 * served.
 */
#include "standin.hpp"

#include <stdexcept>

#include "api_routes.hpp"
#include "daemon_state.hpp"

namespace talvor::standin {

Standin::Standin(StandinOptions options) : state_(std::make_unique<DaemonState>()) {
  state_->access_token->replace(std::move(options.token));
  if (options.identity) {
    identity_ = std::move(*options.identity);
  } else {
    auto generated = generate_identity("talvor-standin");
    if (!generated) throw std::runtime_error(generated.error());
    identity_ = std::move(*generated);
  }
  add_api_routes(router_, *state_);
  // Shares the token object, not its text, so a replaced token counts for both API and stream.
  live_ = std::make_unique<WsStandin>(identity_, state_->access_token);
  server_ =
      std::make_unique<HttpsServer>(identity_, [this](const Request& r) { return handle(r); });
  server_->serve_live_stream(*live_);
  port_ = server_->listen(options.address, options.port);
}

Standin::~Standin() {
  stop();
}

void Standin::start(int threads) {
  server_->start(threads);
}
void Standin::run() {
  server_->run();
}
void Standin::stop() {
  server_->stop();
}

std::string Standin::token() const {
  return state_->access_token->value();
}

void Standin::script(const std::string& method, const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[{method, path}] = std::move(fault);
}

void Standin::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<Request> Standin::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<Reply> Standin::replies() const {
  std::lock_guard lock(mutex_);
  return replies_;
}

void Standin::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  replies_.clear();
}

Reply Standin::answer(const Request& request) {
  if (request.method == "GET" && Router::path_of(request.target) == "/healthz") {
    // The installer's health check asks without a token, as a load balancer would.
    return Reply{200, "ok", "text/plain"};
  }
  const auto authorization = request.headers.find("authorization");
  if (authorization == request.headers.end() ||
      !state_->access_token->admits(authorization->second)) {
    return error_reply(401, unauthorized_body());
  }
  if (auto routed = router_.dispatch(request)) return std::move(*routed);
  // What a server of another build answers for a path it does not know.
  return Reply{404, "Not Found", "text/plain"};
}

Reply Standin::handle(const Request& request) {
  std::optional<Fault> fault;
  {
    // Copies the fault and unlocks before answering; the mutex is not recursive and is locked
    // again below.
    std::lock_guard lock(mutex_);
    auto it = faults_.find({request.method, Router::path_of(request.target)});
    if (it != faults_.end()) fault = it->second;
  }
  Reply reply;
  // A fault with only a delay is not scripted: with delay 200 ms and no status, the normal answer
  // goes out late.
  const bool scripted = fault && (fault->raw || fault->status);
  if (!scripted || fault->after_effect) reply = answer(request);
  if (fault && fault->raw) {
    reply = Reply{};
    reply.raw = fault->raw;
  } else if (fault && fault->status) {
    reply.status = *fault->status;
    reply.body = fault->body;
    reply.content_type = fault->content_type;
  }
  if (fault) reply.delay = fault->delay;
  std::lock_guard lock(mutex_);
  // Pushed under one lock, so index i in both lists belongs to the same request even with several
  // threads.
  requests_.push_back(request);
  replies_.push_back(reply);
  return reply;
}

}  // namespace talvor::standin
