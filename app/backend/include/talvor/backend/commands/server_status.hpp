#pragma once
// Reaching the paired server and looking at it: the synchronisation after
// connecting (its identity and whether it speaks this application's protocol),
// the live stream started, the host's figures with a measured round trip, and
// its log read and cleared.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "talvor/backend/command_table.hpp"
#include "talvor/proto/server_info.hpp"

namespace talvor::backend::commands {

// What daemon_sync answers. A server on another protocol number is no
// failure: the answer says so, with both numbers, and leaves out what may not
// mean the same there (quote asset, exchange, connections).
struct SyncResult {
  std::string version;
  bool protocol_ok = false;
  std::uint32_t daemon_protocol = 0;
  std::uint32_t client_protocol = 0;
  std::string quote_asset;
  std::string exchange;
  std::optional<std::uint64_t> disk_free_bytes;
  std::vector<proto::ConnectionView> connections;
};

SyncResult sync_result(proto::InfoResponse info);

struct DaemonSystem {
  proto::SystemInfo info;
  std::uint32_t rtt_ms = 0;
};

// GET /v1/info: SyncResult.
net::awaitable<Reply> daemon_sync(Call call);

// Starts (or restarts) the live stream to the paired server and answers null
// at once; its connection shows up as live://status.
net::awaitable<Reply> live_connect(Call call);

// GET /v1/info timed on a fresh client, then GET /v1/system: DaemonSystem.
net::awaitable<Reply> daemon_system(Call call);

// `limit` (unsigned, required), `level` (text or null): the server's log lines.
net::awaitable<Reply> daemon_logs(Call call);

// DELETE /v1/logs: null.
net::awaitable<Reply> daemon_logs_clear(Call call);

}  // namespace talvor::backend::commands

template <>
struct talvor::json::Record<talvor::backend::commands::SyncResult> {
  using T = backend::commands::SyncResult;
  static constexpr std::string_view name = "SyncResult";
  static constexpr auto fields = std::tuple{required("version", &T::version),
                                            required("protocol_ok", &T::protocol_ok),
                                            required("daemon_protocol", &T::daemon_protocol),
                                            required("client_protocol", &T::client_protocol),
                                            required("quote_asset", &T::quote_asset),
                                            required("exchange", &T::exchange),
                                            optional("disk_free_bytes", &T::disk_free_bytes),
                                            required("connections", &T::connections)};
};

template <>
struct talvor::json::Record<talvor::backend::commands::DaemonSystem> {
  using T = backend::commands::DaemonSystem;
  static constexpr std::string_view name = "DaemonSystem";
  static constexpr auto fields =
      std::tuple{required("info", &T::info), required("rtt_ms", &T::rtt_ms)};
};
