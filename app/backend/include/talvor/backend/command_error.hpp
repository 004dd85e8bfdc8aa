#pragma once
// The one error value of every IPC command, {code, params, message}: the
// interface shows its own text for `code`, filled from `params`, and `message`
// only when it has none.

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/backend/error_chain.hpp"
#include "talvor/cabinet/api.hpp"
#include "talvor/cabinet/oauth.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::backend {

struct CommandError {
  std::string code;
  proto::RefusalParams params;  // written in ascending key order
  std::string message;

  static CommandError make(proto::ErrorCode code, std::string message);
  // The message and the one parameter `detail` are both the error's text.
  static CommandError detail(proto::ErrorCode code, std::string text);
  // Taken over field for field; a code name the catalogue does not know stays.
  static CommandError from(proto::ErrorBody body);
  static CommandError from(proto::Refusal refusal);
  // The account site's failures: 185 when it cannot be reached, 194 for its
  // 401, 186 / 189 / 196 / 197 / 190 for its answers; a sign-in failure that
  // is not the transport's is 191.
  static CommandError from(const cabinet::ApiError& error);
  static CommandError from(const cabinet::OAuthError& error);

  // Sets the text parameter `key`, replacing an earlier value.
  CommandError with(std::string key, std::string value) &&;

  // The chain walk: the first recognised cause, outermost first, decides;
  // with none recognised, client_internal with the whole chain as the detail.
  static CommandError from_chain(const ErrorChain& chain);

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

}  // namespace talvor::backend

template <>
struct talvor::json::Record<talvor::backend::CommandError> {
  using T = backend::CommandError;
  static constexpr std::string_view name = "CommandError";
  static constexpr auto fields =
      std::tuple{required("code", &T::code), defaulted("params", &T::params).omit_if_empty(),
                 required("message", &T::message)};
};
