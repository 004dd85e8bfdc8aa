/*
 * Installs or updates the server program over SSH and records the server on this device.
 * vps_install takes its parameters from the interface and daemon_update builds them from the
 * stored record and maintenance key; both go on to install_with. That coroutine gathers the
 * binary, the credentials and the maintenance key first, runs the installer through off_runtime,
 * and only then stores the token and the server record. A failure in the gathering stage therefore
 * leaves the server untouched, while a failure after the installer has run leaves the program
 * installed there.
 */
#include "talvor/backend/commands/install.hpp"

#include <array>

#include "talvor/backend/catalogue.hpp"
#include "talvor/backend/daemon_binary.hpp"
#include "talvor/backend/installer_error.hpp"
#include "talvor/backend/logging.hpp"
#include "talvor/backend/off_runtime.hpp"
#include "talvor/installer/install.hpp"
#include "talvor/installer/maintenance_key.hpp"

namespace talvor::backend::commands {

namespace {

using proto::ErrorCode;

constexpr std::string_view log_target = "talvor::backend::commands::install";

// The token was issued to this device alone and only now: losing it here
// means a retry must ask the program for a new one.
constexpr std::string_view token_not_stored =
    "программа на сервере установлена, но токен доступа не удалось сохранить — откройте "
    "хранилище паролей и повторите установку с выпуском нового токена";

// Read in two steps so that a conversion error passes through without_values: the parameters hold
// a password and a private key, and the error text may quote the value it refused.
std::expected<InstallParams, Rejection> read_params(const Args& args) {
  auto tree = TALVOR_TRY(args.required<json::Value>("params"));
  auto params = json::from_tree<InstallParams>(tree);
  if (!params)
    return std::unexpected(args.invalid("params", without_values(params.error().message)));
  return std::move(*params);
}

// A non-empty password wins over a key; a non-empty key is used with its
// passphrase as given, also an empty one.
std::optional<installer::ssh::Auth> credentials(const InstallParams& params) {
  if (params.password && !params.password->empty()) {
    return installer::ssh::PasswordAuth{*params.password};
  }
  if (params.private_key && !params.private_key->empty()) {
    return installer::ssh::KeyAuth{*params.private_key, params.key_passphrase};
  }
  // An empty password and an empty key count as none; install_with answers this with
  // SshAuthRequired.
  return std::nullopt;
}

// The maintenance key's public line; a device without a key makes one and
// stores it before anything reaches the server, so a retry authorises the same key.
Chained<std::string> maintenance_public_line(Store& store) {
  auto stored = store.secret(Slot::VpsMaintenanceSshKey);
  if (!stored) return std::unexpected(std::move(stored).error());
  if (*stored) {
    // Only the private key is stored; the public line is derived from it again on each call.
    auto line = installer::public_line_of(**stored);
    if (!line) return std::unexpected(chain_of(line.error()));
    return *line;
  }
  auto made = installer::generate_maintenance_key();
  if (!made) return std::unexpected(chain_of(made.error()));
  if (auto kept = store.set_secret(Slot::VpsMaintenanceSshKey, made->private_key); !kept) {
    return std::unexpected(std::move(kept).error());
  }
  return made->public_line;
}

// Called for each step the installer reports, from wherever off_runtime runs the closure. The log
// line and the event carry the same step word.
void relay(Host& host, installer::InstallStep step) {
  const InstallProgress progress{std::string(installer::step_word(step))};
  log::info(log_target, "install: step", {{"step", progress.step}});
  host.emit(install_progress_event, json::to_text(progress));
}

// Whether the keychain holds `token` as the server's access token.
bool holds(Store& store, const json::Secret& token) {
  // A failed read counts as not held, so the caller then reports the token as not stored.
  const auto held = store.secret(Slot::DaemonPairingToken);
  return held && *held && (*held)->reveal() == token.reveal();
}

// The token to store: the one the program issued. A program that was already
// set up issues none; then the token this device holds serves only when it
// belongs to this same server, never one of another server paired before.
std::expected<std::optional<json::Secret>, Rejection> token_to_keep(
    Store& store, const installer::InstallOutcome& outcome, bool same_server) {
  // An issued token wins even when this device already holds one.
  if (const auto& issued = outcome.identity.pairing_token) return *issued;
  if (same_server) {
    auto held = store.secret(Slot::DaemonPairingToken);
    if (!held) return reject(held.error());
    // std::nullopt means there is no new token to store: the held one goes on serving.
    if (*held) return std::nullopt;
  }
  // Reached for another server, or for the same one with no token held. The installer has already
  // run by now, but install_with returns before store.pair, so no record is written.
  return reject(catalogue_refusal(ErrorCode::DaemonTokenLost));
}

// Takes the call and the parameters by value: they must live in the coroutine frame, since params
// is read again after the co_await.
net::awaitable<Reply> install_with(Call call, InstallParams params) {
  Store& store = *call.state->store;
  auto binary = daemon_binary::load(*call.host);
  if (!binary) co_return reject(binary.error());
  auto auth = credentials(params);
  if (!auth) co_return reject(catalogue_refusal(ErrorCode::SshAuthRequired));
  auto public_line = maintenance_public_line(store);
  if (!public_line) co_return reject(public_line.error());

  // Read before the installer runs, because store.pair later writes the new record. Only the host
  // text is compared: a changed port or user is still the same server, while another spelling of
  // the host is not.
  const Settings before = store.load();
  const bool same_server = before.vps && before.vps->host == params.host;
  std::optional<std::string> expected_fingerprint;
  // The fingerprint is expected only of a host recorded before. For a new host, or a record with
  // an empty fingerprint, the field stays empty and the request names none.
  if (same_server && !before.vps->host_fingerprint.empty()) {
    expected_fingerprint = before.vps->host_fingerprint;
  }
  installer::InstallRequest request{
      .host = params.host,
      .ssh_port = params.ssh_port,
      .user = params.user,
      .auth = std::move(*auth),
      .binary = std::move(*binary),
      .maintenance_public_key = std::move(*public_line),
      .expected_host_fingerprint = std::move(expected_fingerprint),
      .daemon_port = params.daemon_port,
      .rotate_token = params.rotate_token,
  };
  // A plain pointer, so the Host must outlive the whole installer run.
  Host* host = call.host;
  // Named before the co_await: g++ 12 mishandles a closure with moved-in
  // captures made as a temporary inside a co_await expression.
  auto run = [host, request = std::move(request)]() mutable {
    return installer::install(std::move(request),
                              [host](installer::InstallStep step) { relay(*host, step); });
  };
  auto outcome = co_await off_runtime(std::move(run));
  if (!outcome) co_return reject(err_chain(outcome.error()));

  auto token = token_to_keep(store, *outcome, same_server);
  if (!token) co_return std::unexpected(std::move(token).error());
  const std::string& version = outcome->identity.version;
  // The initialisers are positional and must follow the field order of VpsRecord; the SSH port
  // comes before the daemon port.
  const VpsRecord record{params.host,
                         params.ssh_port,
                         params.daemon_port,
                         outcome->host_fingerprint,
                         outcome->identity.spki_sha256,
                         version};
  auto saved = store.pair(record, *token);
  if (!saved) {
    // The save can fail with the token already in the keychain. Only when a new token is really
    // absent there does the error gain the advice to issue another; otherwise the plain error is
    // enough.
    if (*token && !holds(store, **token)) {
      co_return reject(std::move(saved).error().context(std::string(token_not_stored)));
    }
    co_return reject(saved.error());
  }
  log::info(log_target, "install: server record stored", {{"version", version}});
  co_return resolve(outcome->was_installed ? "Демон обновлён до версии " + version
                                           : "Демон установлен, версия " + version);
}

}  // namespace

// Removes quoted values from an error text and keeps their kind: integer `70000`, expected u16
// becomes "integer, expected u16", and string "abc" becomes "string". Other text is copied byte by
// byte.
std::string without_values(std::string_view reason) {
  static constexpr std::array<std::string_view, 2> numbers{"integer `", "floating point `"};
  std::string out;
  std::size_t i = 0;
  while (i < reason.size()) {
    const std::string_view rest = reason.substr(i);
    if (rest.starts_with("string \"")) {
      out += "string";
      // Steps over the 8 characters of the opening, then to the closing quote. A backslash takes
      // the next character with it, so an escaped quote does not end the value early.
      i += 8;
      while (i < reason.size() && reason[i] != '"') i += reason[i] == '\\' ? 2 : 1;
      i += 1;
      continue;
    }
    bool skipped = false;
    for (std::string_view number : numbers) {
      if (!rest.starts_with(number)) continue;
      // Cuts the space and the backtick off the prefix, leaving "integer" or "floating point".
      out += number.substr(0, number.size() - 2);
      const std::size_t close = reason.find('`', i + number.size());
      // With no closing backtick the rest of the text is dropped, so no part of the value is
      // copied.
      i = close == std::string_view::npos ? reason.size() : close + 1;
      skipped = true;
    }
    if (!skipped) out += reason[i++];
  }
  return out;
}

// A chain that converts to a code other than ClientInternal keeps it. Otherwise the texts are
// joined into one InstallFailed detail: "a" and "b" give "a — b".
CommandError err_chain(const installer::Error& error) {
  CommandError converted = CommandError::from_chain(chain_of(error));
  if (converted.code != proto::as_str(ErrorCode::ClientInternal)) return converted;
  std::string joined;
  for (const std::string& text : error.texts()) {
    if (!joined.empty()) joined += " — ";
    joined += text;
  }
  return CommandError::detail(ErrorCode::InstallFailed, std::move(joined));
}

net::awaitable<Reply> vps_install(Call call) {
  auto params = read_params(call.arguments());
  if (!params) co_return std::unexpected(std::move(params).error());
  co_return co_await install_with(std::move(call), std::move(*params));
}

// Needs a paired server and a stored maintenance key. The host comes from the record, so
// install_with sees the same server, expects its recorded fingerprint if there is one, and accepts
// the token already held.
net::awaitable<Reply> daemon_update(Call call) {
  Store& store = *call.state->store;
  const Settings settings = store.load();
  if (!settings.vps) co_return reject(catalogue_refusal(ErrorCode::VpsNotConnected));
  auto key = store.secret(Slot::VpsMaintenanceSshKey);
  if (!key) co_return reject(key.error());
  if (!*key) co_return reject(catalogue_refusal(ErrorCode::SshKeyMissing));
  InstallParams params{.host = settings.vps->host,
                       .ssh_port = settings.vps->ssh_port,
                       .user = "root",
                       .password = std::nullopt,
                       .private_key = std::move(**key),
                       .key_passphrase = std::nullopt,
                       .daemon_port = settings.vps->daemon_port,
                       .rotate_token = false};
  co_return co_await install_with(std::move(call), std::move(params));
}

}  // namespace talvor::backend::commands
