/*
 * Lets go of the paired server, either with its program removed over SSH or on this device only.
 * forget_vps first asks the server for its coins and refuses while any are at stake, then removes
 * the program if asked, stops the live stream and last clears the store. pairing_forget_here
 * serves a device without the maintenance key: it asks the server nothing and leaves it running.
 * The store comes last because removal needs the server record and key kept there.
 */
#include "talvor/backend/commands/unpair.hpp"

#include "talvor/backend/catalogue.hpp"
#include "talvor/backend/installer_error.hpp"
#include "talvor/backend/logging.hpp"
#include "talvor/backend/markers.hpp"
#include "talvor/backend/off_runtime.hpp"
#include "talvor/client/api_coins.hpp"
#include "talvor/installer/maintenance_key.hpp"
#include "talvor/installer/ssh.hpp"
#include "talvor/installer/steps.hpp"

namespace talvor::backend::commands {

namespace {

using proto::ErrorCode;
namespace ssh = installer::ssh;

constexpr std::string_view log_target = "talvor::backend::commands::unpair";

// The server's coins, or why they could not be had: a server that is not
// paired, not reachable or refuses all count alike as out of reach.
net::awaitable<std::expected<proto::CoinsResponse, CommandError>> coins_on_server(
    const AppState& state) {
  auto endpoint = state.endpoint();
  if (!endpoint) co_return std::unexpected(std::move(endpoint).error());
  auto client = client::DaemonClient::create(*std::move(endpoint));
  if (!client) {
    co_return std::unexpected(
        CommandError::from_chain(ErrorChain::message(client.error().full_text())));
  }
  // Only the Primary set of coins is asked for, so at_stake judges by that set alone.
  auto coins = co_await client::coins(*std::move(client), client::CoinsOf::Primary);
  if (!coins) {
    co_return std::unexpected(CommandError::from_chain(ErrorChain::of(std::move(coins).error())));
  }
  co_return std::move(*coins);
}

// Puts the separator before every symbol but the first: BTC and ETH give "BTC, ETH", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& symbols) {
  std::string out;
  for (const std::string& symbol : symbols) {
    if (!out.empty()) out += ", ";
    out += symbol;
  }
  return out;
}

// What still runs on the server and forbids letting it go: coins that did not
// come back after a restart first, then open positions.
std::optional<CommandError> at_stake(const proto::CoinsResponse& coins) {
  // One group is reported at a time. If BTC was not resumed and ETH is in a position, only BTC is
  // named; ETH comes up on the next try. The list is still empty when the second loop starts, as
  // the first group returns if it found any.
  std::vector<std::string> symbols;
  for (const auto& coin : coins.not_resumed) symbols.push_back(coin.symbol);
  if (!symbols.empty()) {
    const std::string list = joined(symbols);
    return catalogue_refusal(ErrorCode::CoinsNotResumed, list).with("symbols", list);
  }
  for (const auto& coin : coins.coins) {
    if (coin.in_position) symbols.push_back(coin.symbol);
  }
  if (!symbols.empty()) {
    const std::string list = joined(symbols);
    return catalogue_refusal(ErrorCode::PositionOpenUnpair, list).with("symbols", list);
  }
  return std::nullopt;
}

// The removal script as root with the maintenance key, against the recorded
// host key; only its exit status counts.
installer::Result<void> remove_program(const VpsRecord& vps, const json::Secret& key,
                                       const std::string& public_line) {
  auto session = ssh::SshSession::connect(vps.host, vps.ssh_port, "root",
                                          ssh::KeyAuth{key, std::nullopt}, vps.host_fingerprint);
  if (!session) return std::unexpected(std::move(session).error());
  // The script is also given the public line of the key that opened this session.
  auto output = session->run(installer::steps::uninstall_script(true, public_line));
  if (!output) return std::unexpected(std::move(output).error());
  if (auto ok = output->require("удаление"); !ok) return std::unexpected(std::move(ok).error());
  return {};
}

// Gathers what the removal needs and stops at the first thing missing, before any connection is
// made.
net::awaitable<std::expected<void, Rejection>> remove_from_server(Store& store,
                                                                  const VpsRecord& vps) {
  auto key = store.secret(Slot::VpsMaintenanceSshKey);
  if (!key) co_return reject(key.error());
  // The read worked but there is no key here, so the program has to be removed by hand. This is
  // kept apart from a failed read above.
  if (!*key) co_return reject(catalogue_refusal(ErrorCode::SshKeyMissingManual));
  auto public_line = installer::public_line_of(**key);
  if (!public_line) co_return reject(chain_of(public_line.error()));
  // The lambda borrows the record, key and public line. They stay alive because this coroutine and
  // its caller both wait until the work is done.
  auto run = [&] { return remove_program(vps, **key, *public_line); };
  // remove_program blocks for the whole SSH session, so it is not run directly in the coroutine.
  auto removed = co_await off_runtime(std::move(run));
  if (!removed) {
    // Only the outermost text of the error goes to the user, both in the message and as "detail".
    const std::string outermost = removed.error().texts().front();
    co_return reject(
        catalogue_refusal(ErrorCode::UnpairFailed, outermost).with("detail", outermost));
  }
  co_return std::expected<void, Rejection>{};
}

}  // namespace

net::awaitable<Reply> forget_vps(Call call) {
  const auto remove_daemon = call.arguments().required<bool>("removeDaemon");
  if (!remove_daemon) co_return std::unexpected(remove_daemon.error());
  Store& store = *call.state->store;

  auto coins = co_await coins_on_server(*call.state);
  // Removal needs to know that nothing is at stake, so an unreachable server forbids it.
  // Forgetting locally is still allowed, or a dead server could never be let go.
  if (!coins && *remove_daemon) {
    const std::string& why = coins.error().message;
    co_return reject(
        catalogue_refusal(ErrorCode::DaemonUnreachableUnpair, why).with("detail", why));
  }
  if (!coins) {
    log::warn(log_target, "unpair: daemon unreachable, forgetting locally",
              {{"error", coins.error().message}});
  } else if (auto refusal = at_stake(*coins)) {
    co_return reject(std::move(*refusal));
  }

  // Read after the coins were fetched, so the record used is the one stored at this moment.
  const Settings settings = store.load();
  if (!settings.vps) co_return reject(catalogue_refusal(ErrorCode::VpsNotConnected));
  if (*remove_daemon) {
    // A failed removal ends the command before anything is forgotten, so record and key are still
    // there for another try.
    if (auto removed = co_await remove_from_server(store, *settings.vps); !removed) {
      co_return std::unexpected(std::move(removed).error());
    }
  }
  call.state->live->stop();  // no stream may go on to a server this device forgets
  // Both secrets go with the record, as neither is of use without the server.
  auto forgotten = store.forget_server({Slot::DaemonPairingToken, Slot::VpsMaintenanceSshKey});
  if (!forgotten) co_return reject(forgotten.error());
  co_return resolve_null();
}

net::awaitable<Reply> pairing_forget_here(Call call) {
  Store& store = *call.state->store;
  auto key = store.secret(Slot::VpsMaintenanceSshKey);
  if (!key) co_return reject(key.error());
  // With the key here this command is refused: dropping the pairing would leave behind or lose the
  // key that can remove the program. forget_vps handles that case.
  if (*key) co_return reject(catalogue_refusal(ErrorCode::MaintenanceKeyHere));
  call.state->live->stop();  // no stream may go on to a server this device forgets
  // Only the token is named, since the check above found no maintenance key.
  if (auto forgotten = store.forget_server({Slot::DaemonPairingToken}); !forgotten) {
    co_return reject(forgotten.error());
  }
  log::info(log_target, "device disconnected from the server — the server keeps running");
  co_return resolve_null();
}

}  // namespace talvor::backend::commands
