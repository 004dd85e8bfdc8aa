// Instruments, exchange keys, balance and exchange connections.
#include <algorithm>

#include "api_routes.hpp"

namespace talvor::standin {
namespace {

Reply connections_of(const DaemonState& state) {
  return ok(proto::ConnectionsResponse{state.connections});
}

Reply unknown_symbol() {
  return refuse(404, proto::ErrorCode::SymbolInvalid, "неизвестный символ");
}

}  // namespace

void add_exchange_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/instrument", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const std::string* symbol = call.param("symbol");
    const auto* found = symbol ? state.find_instrument(*symbol) : nullptr;
    return found ? ok(*found) : unknown_symbol();
  });

  router.add("GET", "/v1/instrument/for-config", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const std::string* symbol = call.param("symbol");
    const auto* found = symbol ? state.find_instrument(*symbol) : nullptr;
    return found ? ok(proto::ResolvedInstrument{found->symbol}) : unknown_symbol();
  });

  router.add("GET", "/v1/instruments", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const std::string* query = call.param("query");
    proto::InstrumentsResponse out;
    for (const auto& i : state.instruments) {
      if (query == nullptr || i.symbol.find(*query) != std::string::npos) {
        out.symbols.push_back(i.symbol);
        out.items.push_back({i.symbol, proto::AssetKind::Crypto, std::nullopt, std::nullopt});
      }
    }
    return ok(out);
  });

  router.add("GET", "/v1/account/balance", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    proto::AccountBalance out;
    out.configured = state.keys.configured;
    out.mode = "unified";
    out.equity = 1000.0;
    out.available = 800.0;
    out.wallet = 1000.0;
    return ok(out);
  });

  router.add("POST", "/v1/account/margin/cross", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    state.keys.margin_isolated = false;
    return ok(state.keys);
  });

  router.add("GET", "/v1/secrets/exchange", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    return ok(state.keys);
  });

  router.add("POST", "/v1/secrets/exchange", [&state](const Call& call) {
    auto push = body_of<proto::ExchangeKeysPush>(call);
    if (!push) return push.error();
    std::lock_guard lock(state.mutex);
    state.keys.configured = true;
    state.keys.mode = push->mode;
    state.keys.exchange = push->exchange;
    return ok(state.keys);
  });

  router.add("POST", "/v1/secrets/exchange/key", [&state](const Call& call) {
    auto push = body_of<proto::BybitKeyPush>(call);
    if (!push) return push.error();
    std::lock_guard lock(state.mutex);
    state.keys.key_replace = false;
    return ok(state.keys);
  });

  router.add("POST", "/v1/secrets/exchange/agent", [&state](const Call& call) {
    auto push = body_of<proto::AgentKeyPush>(call);
    if (!push) return push.error();
    std::lock_guard lock(state.mutex);
    state.keys.agent_rejected = false;
    return ok(state.keys);
  });

  router.add("POST", "/v1/reset/exchange", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    state.keys = {};
    return Reply{200, R"({"ok":true})"};
  });

  router.add("GET", "/v1/connections", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    return connections_of(state);
  });

  router.add("POST", "/v1/connections", [&state](const Call& call) {
    auto add = body_of<proto::ConnectionAddRequest>(call);
    if (!add) return add.error();
    std::lock_guard lock(state.mutex);
    state.connections.push_back({state.next_connection_id++, add->keys.exchange, add->keys.mode,
                                 std::nullopt, add->label, false, "USDT"});
    return connections_of(state);
  });

  router.add("PATCH", "/v1/connections/{}", [&state](const Call& call) {
    auto rename = body_of<proto::ConnectionRenameRequest>(call);
    if (!rename) return rename.error();
    std::lock_guard lock(state.mutex);
    for (auto& c : state.connections) {
      if (std::to_string(c.id) == call.captures[0]) c.label = rename->label;
    }
    return connections_of(state);
  });

  router.add("DELETE", "/v1/connections/{}", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    std::erase_if(state.connections, [&](const proto::ConnectionView& c) {
      return !c.primary && std::to_string(c.id) == call.captures[0];
    });
    return connections_of(state);
  });
}

}  // namespace talvor::standin
