// The coins list, coin commands and the archive. Every coin command answers
// with the coins list of all connections, as the server does.
#include <algorithm>

#include "api_routes.hpp"
#include "talvor/proto/coin_actions.hpp"

namespace talvor::standin {
namespace {

Reply coins_of(const DaemonState& state) {
  return ok(proto::CoinsResponse{state.coins, {}, std::nullopt});
}

// The coins list of one connection; "connection=all" asks for every one.
Reply coins_listing(const DaemonState& state, const Call& call) {
  const std::string* scope = call.param("connection");
  if (scope != nullptr && *scope == "all") return coins_of(state);
  proto::CoinsResponse out;
  for (const auto& coin : state.coins) {
    if (coin.connection == connection_of(call)) out.coins.push_back(coin);
  }
  return ok(out);
}

Reply no_coin() {
  return refuse(404, proto::ErrorCode::CoinNotFound, "монета не запущена");
}

// A coin command: finds the coin named in the path and changes it.
template <class Change>
Route on_coin(DaemonState& state, Change change) {
  return [&state, change](const Call& call) {
    std::lock_guard lock(state.mutex);
    auto* coin = state.find_coin(connection_of(call), call.captures[0]);
    if (coin == nullptr) return no_coin();
    if (auto refused = change(*coin, call)) return *refused;
    return coins_of(state);
  };
}

// A coin command with a request record: reads it, then changes the coin.
template <class Body, class Change>
Route on_coin_with(DaemonState& state, Change change) {
  return on_coin(state, [change](proto::CoinStatusView& coin, const Call& call) {
    auto body = body_of<Body>(call);
    if (!body) return std::optional<Reply>(body.error());
    change(coin, *body);
    return std::optional<Reply>();
  });
}

using Outcome = std::optional<Reply>;

}  // namespace

void add_coin_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/coins", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    return coins_listing(state, call);
  });

  router.add("POST", "/v1/coins", [&state](const Call& call) {
    auto config = body_of<proto::CoinConfig>(call);
    if (!config) return config.error();
    std::lock_guard lock(state.mutex);
    const std::int64_t connection = connection_of(call);
    if (state.find_instrument(config->symbol) == nullptr) {
      return refuse(400, proto::ErrorCode::SymbolInvalid, "неизвестный символ");
    }
    if (state.find_coin(connection, config->symbol) != nullptr) {
      return refuse(409, proto::ErrorCode::CoinAlreadyRunning, "монета уже запущена");
    }
    proto::CoinStatusView coin;
    coin.connection = connection;
    coin.symbol = config->symbol;
    coin.state = "running";
    coin.in_position = call.param("adopt") != nullptr;
    coin.grid_total = config->orders;
    coin.config = *std::move(config);
    state.coins.push_back(std::move(coin));
    return coins_of(state);
  });

  const auto set_state = [&state](std::string word) {
    return on_coin(state, [word](proto::CoinStatusView& coin, const Call&) {
      coin.state = word;
      return Outcome();
    });
  };
  router.add("POST", "/v1/coins/{}/pause", set_state("paused"));
  router.add("POST", "/v1/coins/{}/resume", set_state("running"));
  router.add("POST", "/v1/coins/{}/retry", set_state("running"));
  router.add("POST", "/v1/coins/{}/adopt", on_coin(state, [](auto& coin, const Call&) {
               coin.in_position = true;
               return Outcome();
             }));

  router.add("POST", "/v1/coins/{}/stop", [&state](const Call& call) {
    auto request = body_of<proto::StopCoinRequest>(call);
    if (!request) return request.error();
    std::lock_guard lock(state.mutex);
    auto* coin = state.find_coin(connection_of(call), call.captures[0]);
    if (coin == nullptr) return no_coin();
    if (request->kind == proto::StopKind::AfterCycle) {
      coin->stop_after_cycle = true;
    } else if (request->kind != proto::StopKind::CloseAndContinue) {
      state.archive_coin(coin->connection, coin->symbol, std::string(json::name_of(request->kind)));
    }
    return coins_of(state);
  });

  router.add("POST", "/v1/coins/{}/stop-price",
             on_coin_with<proto::MoveStopRequest>(state, [](auto& coin, const auto& request) {
               coin.stop_price = request.price;
               coin.stop_manual = true;
             }));
  router.add("POST", "/v1/coins/{}/take",
             on_coin_with<proto::MoveTakeRequest>(state, [](auto& coin, const auto& request) {
               coin.tp_price = request.price;
               coin.tp_manual = request.price.has_value();
             }));
  router.add("POST", "/v1/coins/{}/close-part",
             on_coin_with<proto::PartialCloseRequest>(state, [](auto& coin, const auto& request) {
               if (coin.qty) *coin.qty *= 1.0 - std::clamp(request.percent, 0.0, 100.0) / 100.0;
             }));
  router.add("PUT", "/v1/coins/{}/config",
             on_coin_with<proto::CoinConfig>(
                 state, [](auto& coin, const auto& config) { coin.pending_config = config; }));
  router.add("DELETE", "/v1/coins/{}/config/pending", on_coin(state, [](auto& coin, const Call&) {
               coin.pending_config.reset();
               return Outcome();
             }));

  router.add("GET", "/v1/coins/archive", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    return ok(proto::ArchiveResponse{state.archive});
  });
  router.add("DELETE", "/v1/coins/archive/{}", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    std::erase_if(state.archive, [&](const proto::ArchivedCoinView& entry) {
      return std::to_string(entry.id) == call.captures[0];
    });
    return ok(proto::ArchiveResponse{state.archive});
  });
}

}  // namespace talvor::standin
