// Identity, host figures, token rotation and logs.
#include "api_routes.hpp"

namespace talvor::standin {

void add_server_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/info", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    // The first connection supplies the quote asset and the exchange of the whole server, so the
    // state must hold at least one. The reference points into the state and is used only under the
    // lock.
    const auto& primary = state.connections.front();
    return ok(proto::InfoResponse{"zudiziv", state.version, state.protocol_version,
                                  primary.quote_asset, primary.exchange, 40'000'000'000,
                                  state.connections});
  });

  router.add("GET", "/v1/system", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    proto::SystemInfo info;
    info.disk_total_bytes = 80'000'000'000;
    info.disk_free_bytes = 40'000'000'000;
    info.mem_total_bytes = 4'000'000'000;
    info.mem_available_bytes = 2'500'000'000;
    info.cpu_cores = 2;
    info.load_avg = {0.1, 0.2, 0.3};
    info.market_connected = true;
    info.exchange_ping_ms = 12;
    // Each connection reports the same figures as the server as a whole: connected, with a ping of
    // 12.
    for (const auto& c : state.connections) info.connections.push_back({c.id, true, 12});
    return ok(info);
  });

  router.add("POST", "/v1/pairing/token", [&state](const Call& call) {
    // From now on only the new token is let in, on the API and the live stream.
    auto push = body_of<proto::PairingTokenPush>(call);
    if (!push) return push.error();
    // The length is counted in bytes: 15 are refused, 16 pass. A refusal returns before the
    // replacement, so the old token stays in force.
    if (push->token.reveal().size() < 16) {
      return refuse(400, proto::ErrorCode::PairingTokenInvalid, "токен слишком короткий");
    }
    state.access_token->replace(push->token.reveal());
    return Reply{200, R"({"ok":true})"};
  });

  router.add("GET", "/v1/logs", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const auto limit = static_cast<std::size_t>(number_param(call, "limit", 100));
    const std::string* level = call.param("level");
    proto::LogsResponse out;
    // The level is matched before the limit is applied, so the limit counts matching lines rather
    // than lines looked through.
    for (const auto& line : state.logs) {
      if (level == nullptr || line.level == *level) out.lines.push_back(line);
    }
    // The cut drops lines from the front and keeps the last ones: 130 matches with a limit of 100
    // lose the first 30. The size test also keeps `end() - limit` from pointing before the
    // beginning.
    if (out.lines.size() > limit) out.lines.erase(out.lines.begin(), out.lines.end() - limit);
    return ok(out);
  });

  router.add("DELETE", "/v1/logs", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    state.logs.clear();
    return Reply{200, R"({"ok":true})"};
  });
}

}  // namespace talvor::standin
