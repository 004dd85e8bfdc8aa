#include "talvor/backend/server_command.hpp"

#include "talvor/backend/markers.hpp"

namespace talvor::backend {

namespace {

// The client's chain of texts as a chain of this layer, outermost first; it
// holds no typed cause, so the walk reports it whole.
ErrorChain chain_of(const client::ErrorChain& failure) {
  const auto& texts = failure.texts();
  if (texts.empty()) return ErrorChain::message("build pinned HTTP client");
  ErrorChain chain = ErrorChain::message(texts.back());
  for (auto text = texts.rbegin() + 1; text != texts.rend(); ++text) {
    chain = std::move(chain).context(*text);
  }
  return chain;
}

}  // namespace

std::expected<client::Connection, Rejection> read_connection(const Args& args) {
  return args.optional<std::int64_t>("connection");
}

std::expected<client::DaemonClient, Rejection> server_client(const Call& call) {
  auto endpoint = call.state->endpoint();
  if (!endpoint) return std::unexpected(Rejection{std::move(endpoint).error()});
  auto made = client::DaemonClient::create(*std::move(endpoint));
  if (!made) return reject(chain_of(made.error()));
  return *std::move(made);
}

Rejection server_failure(std::string_view command, client::ClientError error) {
  if (const auto* refused = error.as<client::ClientError::InvalidArgument>()) {
    return Rejection{invalid_args_text(refused->argument, command, refused->reason)};
  }
  return Rejection{CommandError::from_chain(ErrorChain::of(std::move(error)))};
}

}  // namespace talvor::backend
