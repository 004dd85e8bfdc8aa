#include "talvor/backend/app_state.hpp"

namespace talvor::backend {

namespace {

CommandError refusal(proto::ErrorCode code) {
  return CommandError::from(proto::Refusal(code, std::string(proto::message_of(code))));
}

}  // namespace

std::expected<client::DaemonEndpoint, CommandError> AppState::endpoint() const {
  const Settings settings = store->load();
  if (!settings.vps) return std::unexpected(refusal(proto::ErrorCode::VpsNotConnected));
  auto token = store->secret(Slot::DaemonPairingToken);
  if (!token) return std::unexpected(CommandError::from_chain(token.error()));
  if (!*token) return std::unexpected(refusal(proto::ErrorCode::DaemonTokenMissing));
  const VpsRecord& vps = *settings.vps;
  return client::DaemonEndpoint{vps.host, std::move(**token), vps.spki_sha256, vps.daemon_port};
}

}  // namespace talvor::backend
