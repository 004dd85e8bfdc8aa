#pragma once
// Putting the server program on the user's server: `vps_install` with the
// address and SSH credentials the set-up screen gathers, and `daemon_update`,
// which reinstalls this build's program on the paired server with the
// maintenance key. Both run the install run, relaying its steps to the
// interface as `install://progress` events, and then store what reaches the
// installed program: its access token in the keychain and the server record
// in the settings file.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "talvor/backend/command_table.hpp"
#include "talvor/installer/errors.hpp"
#include "talvor/json/secret.hpp"

namespace talvor::backend::commands {

// The argument `params` of vps_install; also accepted as an array in this order.
struct InstallParams {
  std::string host;
  std::uint16_t ssh_port = 22;
  std::string user = "root";
  std::optional<json::Secret> password;
  std::optional<json::Secret> private_key;
  std::optional<json::Secret> key_passphrase;
  std::uint16_t daemon_port = 8443;
  bool rotate_token = false;
};

// The payload of install://progress: the step's word.
struct InstallProgress {
  std::string step;
};

inline constexpr std::string_view install_progress_event = "install://progress";

// `params` (InstallParams). Replies "Демон установлен, версия {}" or, over an
// installed program, "Демон обновлён до версии {}".
net::awaitable<Reply> vps_install(Call call);

// No arguments: the paired server, as root with the maintenance key.
net::awaitable<Reply> daemon_update(Call call);

// An install run's failure as the interface receives it: the command error's
// conversion where it recognises a cause (a changed host key, an unfit server,
// a refusal), else 207 install_failed with the whole chain joined by " — " as
// its message and `detail`.
CommandError err_chain(const installer::Error& error);

// A reader's reason with the values it quotes left out ("invalid type:
// string, expected u16"): the install parameters carry a password and a key,
// and a value in the wrong place must not come back in an error text.
std::string without_values(std::string_view reason);

}  // namespace talvor::backend::commands

template <>
struct talvor::json::Record<talvor::backend::commands::InstallParams> {
  using T = backend::commands::InstallParams;
  static constexpr std::string_view name = "InstallParams";
  static constexpr auto fields = std::tuple{required("host", &T::host),
                                            defaulted("ssh_port", &T::ssh_port),
                                            defaulted("user", &T::user),
                                            optional("password", &T::password),
                                            optional("private_key", &T::private_key),
                                            optional("key_passphrase", &T::key_passphrase),
                                            defaulted("daemon_port", &T::daemon_port),
                                            defaulted("rotate_token", &T::rotate_token)};
};

template <>
struct talvor::json::Record<talvor::backend::commands::InstallProgress> {
  using T = backend::commands::InstallProgress;
  static constexpr std::string_view name = "InstallProgress";
  static constexpr auto fields = std::tuple{required("step", &T::step)};
};
