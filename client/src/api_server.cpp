/*
 * Asks the daemon about itself: protocol version, system, logs and pairing token. info builds on
 * info_unchecked and adds the version comparison, while the other calls here do not check the
 * version.
 */
#include "talvor/client/api_server.hpp"

#include "talvor/client/api_path.hpp"

namespace talvor::client {

// Returns the reply whatever protocol version it reports, for callers that must see it even on a
// mismatch.
Reply<proto::InfoResponse> info_unchecked(DaemonClient client) {
  co_return co_await client.on(std::nullopt).get<proto::InfoResponse>("/v1/info");
}

Reply<proto::InfoResponse> info(DaemonClient client) {
  auto reply = co_await info_unchecked(std::move(client));
  // The reply is tested first because a failed one has no value to read; its error passes through
  // unchanged. Any difference in version is refused, whether the daemon is newer or older.
  if (reply && reply->protocol_version != PROTOCOL_VERSION) {
    co_return std::unexpected(
        ClientError::ProtocolMismatch{reply->protocol_version, PROTOCOL_VERSION});
  }
  co_return reply;
}

Reply<proto::SystemInfo> system_info(DaemonClient client) {
  co_return co_await client.on(std::nullopt).get<proto::SystemInfo>("/v1/system");
}

Reply<json::Value> pairing_token_push(DaemonClient client, proto::PairingTokenPush push) {
  return post_new_feature<json::Value>(client.on(std::nullopt), "/v1/pairing/token",
                                       std::move(push));
}

// Without a level the key is left out and only limit is sent.
Reply<proto::LogsResponse> logs(DaemonClient client, std::uint64_t limit,
                                std::optional<std::string> level) {
  auto path = Query("/v1/logs").add("limit", limit).add_if("level", level);
  co_return co_await client.on(std::nullopt).get<proto::LogsResponse>(std::move(path).text());
}

Reply<json::Value> logs_clear(DaemonClient client) {
  co_return co_await client.on(std::nullopt)
      .request<json::Value, json::Value>(Method::Delete, "/v1/logs", nullptr);
}

}  // namespace talvor::client
