#pragma once
// The one error value of every IPC command, {code, params, message}: the
// interface shows its own text for `code`, filled from `params`, and `message`
// only when it has none.

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/backend/error_chain.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::backend {

// The refusal names this layer produces by itself.
namespace code {
inline constexpr std::string_view login_required = "login_required";
inline constexpr std::string_view session_expired = "session_expired";
inline constexpr std::string_view host_key_changed = "host_key_changed";
inline constexpr std::string_view install_failed = "install_failed";
inline constexpr std::string_view pairing_code_invalid = "pairing_code_invalid";
inline constexpr std::string_view stream_not_connected = "stream_not_connected";
inline constexpr std::string_view client_internal = "client_internal";
}  // namespace code

struct CommandError {
  std::string code;
  std::map<std::string, json::Value> params;  // written in ascending key order
  std::string message;

  static CommandError make(std::string_view code, std::string message);
  // The message and the one parameter `detail` are both the error's text.
  static CommandError detail(std::string_view code, std::string text);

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
