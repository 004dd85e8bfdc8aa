/*
 * Builds the daemon's endpoint from stored settings and the pairing token, stopping at the first
 * thing absent.
 */
#include "talvor/backend/app_state.hpp"

#include "talvor/backend/catalogue.hpp"

namespace talvor::backend {

std::expected<client::DaemonEndpoint, CommandError> AppState::endpoint() const {
  const Settings settings = store->load();
  if (!settings.vps) return std::unexpected(catalogue_refusal(proto::ErrorCode::VpsNotConnected));
  auto token = store->secret(Slot::DaemonPairingToken);
  // A failed read keeps its own error chain; an absent token gets the catalogue's message next.
  if (!token) return std::unexpected(CommandError::from_chain(token.error()));
  if (!*token) return std::unexpected(catalogue_refusal(proto::ErrorCode::DaemonTokenMissing));
  const VpsRecord& vps = *settings.vps;
  return client::DaemonEndpoint{vps.host, std::move(**token), vps.spki_sha256, vps.daemon_port};
}

}  // namespace talvor::backend
