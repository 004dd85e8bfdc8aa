#pragma once
// The managed application state, made once by the setup hook and handed to
// every command that asks for it. It is never replaced; its members are
// shared for the life of the process.

#include <expected>
#include <memory>

#include "talvor/backend/command_error.hpp"
#include "talvor/backend/live_state.hpp"
#include "talvor/backend/session.hpp"
#include "talvor/backend/store.hpp"
#include "talvor/client/endpoint.hpp"

namespace talvor::backend {

struct AppState {
  std::shared_ptr<Store> store;  // settings.json and the keychain slots
  // The account-site sign-in; every account-site command goes through it.
  std::shared_ptr<Session> session = nullptr;
  // The one live stream to the paired server, none until live_connect.
  std::shared_ptr<LiveState> live = std::make_shared<LiveState>();

  // The paired server's endpoint, for a command that talks to the server:
  // host, port and pin from the stored server record, the token from the
  // slot daemon_pairing_token; nothing in them is checked. Refuses with 200
  // vps_not_connected when no server is paired (the keychain is not read),
  // with 201 daemon_token_missing when the slot is empty, and with the
  // keychain's error when the slot cannot be read. Call it once per command.
  std::expected<client::DaemonEndpoint, CommandError> endpoint() const;
};

}  // namespace talvor::backend
