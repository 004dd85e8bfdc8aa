/*
 * Gives failures from different layers one shape: a code, parameters and a message. Known errors
 * are converted directly, while from_chain walks the causes of a chain and lets the first
 * recognised one decide. A chain with no recognised cause ends as ClientInternal with its whole
 * text.
 */
#include "talvor/backend/command_error.hpp"

#include <optional>

#include "talvor/backend/markers.hpp"
#include "talvor/backend/pairing.hpp"

namespace talvor::backend {

CommandError CommandError::make(proto::ErrorCode code, std::string message) {
  return CommandError{std::string(proto::as_str(code)), {}, std::move(message)};
}

CommandError CommandError::from(proto::ErrorBody body) {
  return CommandError{std::move(body.code), std::move(body.params), std::move(body.message)};
}

CommandError CommandError::from(proto::Refusal refusal) {
  return from(proto::ErrorBody::from(std::move(refusal)));
}

// The text is stored twice, as the message and as the "detail" parameter; make gets a copy so that
// the original can be moved afterwards.
CommandError CommandError::detail(proto::ErrorCode code, std::string text) {
  CommandError error = make(code, text);
  error.params.insert_or_assign("detail", json::Value(std::move(text)));
  return error;
}

// Works on a temporary, so calls can be chained; a named error must be moved first. A key already
// present gets the new value.
CommandError CommandError::with(std::string key, std::string value) && {
  params.insert_or_assign(std::move(key), json::Value(std::move(value)));
  return std::move(*this);
}

namespace {

using proto::ErrorCode;

CommandError from_preflight(const PreflightRefused& e, const std::string& text) {
  // With no blocker to take a code from, InstallFailed is used, and "all" is still set so that it
  // is present in both cases.
  if (e.blockers.empty()) {
    return CommandError::detail(ErrorCode::InstallFailed, text).with("all", "");
  }
  CommandError error = CommandError::from(e.blockers.front());
  // The first blocker decides the code and parameters; its message gives way to the text of the
  // whole refusal.
  error.message = text;
  return std::move(error).with("all", joined_blockers(e));
}

// The tests of the walk, in their order; none matches a plain context text.
std::optional<CommandError> recognise(const Cause& cause) {
  if (cause.as<LoginRequired>()) return CommandError::make(ErrorCode::LoginRequired, cause.text);
  if (cause.as<SessionExpired>()) {
    return CommandError::make(ErrorCode::SessionExpired, cause.text);
  }
  if (cause.as<StreamNotConnected>()) {
    return CommandError::make(ErrorCode::StreamNotConnected, cause.text);
  }
  if (cause.as<PairingCodeInvalid>()) {
    return CommandError::detail(ErrorCode::PairingCodeInvalid, cause.text);
  }
  if (const auto* e = cause.as<HostKeyChanged>()) {
    return CommandError::make(ErrorCode::HostKeyChanged, cause.text)
        .with("expected", e->expected)
        .with("got", e->got);
  }
  // A refusal brings its own code, parameters and message, so the cause's text is left out.
  if (const auto* e = cause.as<proto::Refusal>()) return CommandError::from(*e);
  if (const auto* e = cause.as<PreflightRefused>()) return from_preflight(*e, cause.text);
  if (const auto* e = cause.as<cabinet::ApiError>()) return CommandError::from(*e);
  if (const auto* e = cause.as<cabinet::OAuthError>()) return CommandError::from(*e);
  if (const auto* e = cause.as<client::ClientError>()) return CommandError::from(e->to_body());
  if (const auto* e = cause.as<proto::ErrorBody>()) return CommandError::from(*e);
  return std::nullopt;
}

}  // namespace

CommandError CommandError::from_chain(const ErrorChain& chain) {
  for (const Cause& cause : chain.causes()) {
    if (auto error = recognise(cause)) return std::move(*error);
  }
  return detail(ErrorCode::ClientInternal, chain.text());
}

}  // namespace talvor::backend
