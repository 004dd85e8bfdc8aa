#include "talvor/backend/command_error.hpp"

#include <optional>

#include "talvor/backend/markers.hpp"

namespace talvor::backend {

CommandError CommandError::make(std::string_view code, std::string message) {
  return CommandError{std::string(code), {}, std::move(message)};
}

CommandError CommandError::detail(std::string_view code, std::string text) {
  CommandError error = make(code, text);
  error.params.insert_or_assign("detail", json::Value(std::move(text)));
  return error;
}

CommandError CommandError::with(std::string key, std::string value) && {
  params.insert_or_assign(std::move(key), json::Value(std::move(value)));
  return std::move(*this);
}

namespace {

// The tests of the walk, in their order; none matches a plain context text.
std::optional<CommandError> recognise(const Cause& cause) {
  if (cause.as<LoginRequired>()) return CommandError::make(code::login_required, cause.text);
  if (cause.as<SessionExpired>()) return CommandError::make(code::session_expired, cause.text);
  if (cause.as<StreamNotConnected>()) {
    return CommandError::make(code::stream_not_connected, cause.text);
  }
  if (const auto* e = cause.as<HostKeyChanged>()) {
    return CommandError::make(code::host_key_changed, cause.text)
        .with("expected", e->expected)
        .with("got", e->got);
  }
  return std::nullopt;
}

}  // namespace

CommandError CommandError::from_chain(const ErrorChain& chain) {
  for (const Cause& cause : chain.causes()) {
    if (auto error = recognise(cause)) return std::move(*error);
  }
  return detail(code::client_internal, chain.text());
}

}  // namespace talvor::backend
