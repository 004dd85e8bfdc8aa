// The account site's failures as command errors.

#include <variant>

#include "talvor/backend/command_error.hpp"

namespace talvor::backend {

namespace {

using proto::ErrorCode;
using proto::Refusal;

// Shared by site requests and OAuth, so a transport failure carries the same code from both, with
// the transport's message as detail.
Refusal unreachable(const cabinet::TransportError& error, std::string display) {
  return Refusal(ErrorCode::CabinetUnreachable, std::move(display)).with("detail", error.message);
}

// Kinds without a code of their own fall back to CabinetRefused; the caller keeps the kind as a
// parameter.
ErrorCode refused_code(std::string_view kind) {
  if (kind == "share_not_found") return ErrorCode::ShareNotFound;
  if (kind == "share_disabled") return ErrorCode::ShareDisabled;
  return ErrorCode::CabinetRefused;
}

}  // namespace

CommandError CommandError::from(const cabinet::ApiError& error) {
  using cabinet::ApiError;
  struct Convert {
    std::string display;
    Refusal operator()(const ApiError::Transport& e) const { return unreachable(e.error, display); }
    Refusal operator()(const ApiError::Unauthorized&) const {
      return Refusal(ErrorCode::SessionExpired, display);
    }
    Refusal operator()(const ApiError::Server& e) const {
      return Refusal(ErrorCode::CabinetServer, display)
          .with("status", static_cast<unsigned>(e.status))
          .with("detail", e.message);
    }
    Refusal operator()(const ApiError::Refused& e) const {
      // The message comes from the refusal itself instead of the display text.
      Refusal refusal = Refusal(refused_code(e.kind), e.message).with("kind", e.kind);
      // Added only when a time was given, so readers must expect the parameter to be absent.
      if (e.retry_at) refusal = std::move(refusal).with("retry_at", *e.retry_at);
      return refusal;
    }
    Refusal operator()(const ApiError::Decode& e) const {
      return Refusal(ErrorCode::CabinetDecode, display).with("detail", e.message);
    }
  };
  // The text is made from the whole error before the visit, since each alternative sees only its
  // own part.
  return from(std::visit(Convert{error.display()}, error.kind));
}

CommandError CommandError::from(const cabinet::OAuthError& error) {
  // A transport source makes this an unreachable site; without one it is reported as an OAuth
  // failure.
  if (const cabinet::TransportError* transport = error.source()) {
    return from(unreachable(*transport, error.display()));
  }
  return from(Refusal::detail(ErrorCode::CabinetOauth, error.display()));
}

}  // namespace talvor::backend
