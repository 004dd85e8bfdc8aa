#pragma once
// The server API's set-up and lifecycle requests: identity and protocol
// number, host figures, token rotation and logs. Unbound: these never name an
// exchange connection.

#include <cstdint>
#include <optional>
#include <string>

#include "talvor/client/daemon_client.hpp"
#include "talvor/proto/server_info.hpp"

namespace talvor::client {

// The wire-protocol number of this application.
inline constexpr std::uint32_t PROTOCOL_VERSION = 57;

// GET /v1/info, its content unchecked.
Reply<proto::InfoResponse> info_unchecked(DaemonClient client);

// GET /v1/info; a server speaking another protocol number fails with
// ProtocolMismatch and its reply is dropped.
Reply<proto::InfoResponse> info(DaemonClient client);

// GET /v1/system.
Reply<proto::SystemInfo> system_info(DaemonClient client);

// POST /v1/pairing/token with the new token, sent with the current one; any
// 404 means the server's build cannot rotate tokens.
Reply<json::Value> pairing_token_push(DaemonClient client, proto::PairingTokenPush push);

// GET /v1/logs?limit={}[&level={}].
Reply<proto::LogsResponse> logs(DaemonClient client, std::uint64_t limit,
                                std::optional<std::string> level);

// DELETE /v1/logs.
Reply<json::Value> logs_clear(DaemonClient client);

}  // namespace talvor::client
