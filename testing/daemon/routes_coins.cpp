// The coins list, coin commands and the archive. Every coin command answers
// with the coins list of the connection it acted on, as the server does; a
// coin that did not resume after a restart refuses every command but a retry
// and a stop that leaves its position on the exchange.
#include <algorithm>

#include "api_routes.hpp"
#include "talvor/engine/dca_grid.hpp"
#include "talvor/proto/coin_actions.hpp"

namespace talvor::standin {
namespace {

using proto::ErrorCode;
using Outcome = std::optional<Reply>;

Reply no_coin() {
  return refuse(404, ErrorCode::CoinNotFound, "монета не запущена");
}

Reply not_resumed(const std::string& symbol) {
  return refuse(409, proto::Refusal(ErrorCode::CoinNotResumed,
                                    "монета " + symbol + " не поднялась после перезапуска")
                         .with("symbol", symbol));
}

Reply with_number(unsigned status, proto::Refusal refusal, const std::string& key, double value) {
  auto body = proto::ErrorBody::from(std::move(refusal));
  body.params[key] = json::Value(json::Number::of_float(value));
  return error_reply(status, body);
}

// A command on one running coin: finds the coin named in the path on the
// request's connection, changes it, and answers with that connection's coins.
template <class Change>
Route on_coin(DaemonState& state, Change change) {
  return on_connection(state, [&state, change](std::int64_t connection, const Call& call) {
    const std::string& symbol = call.captures[0];
    if (state.find_not_resumed(connection, symbol) != nullptr) return not_resumed(symbol);
    auto* coin = state.find_coin(connection, symbol);
    if (coin == nullptr) return no_coin();
    if (Outcome refused = change(state, *coin, call)) return *refused;
    return ok(state.coins_of(connection));
  });
}

// A coin command that takes the empty value: the body must be null.
template <class Change>
Route on_null_body_coin(DaemonState& state, Change change) {
  return on_coin(state, [change](DaemonState& s, proto::CoinStatusView& coin, const Call& call) {
    if (auto refused = not_null_body(call)) return Outcome(*refused);
    return change(s, coin, call);
  });
}

// A coin command with a request record: reads it, then changes the coin.
template <class Body, class Change>
Route on_coin_with(DaemonState& state, Change change) {
  return on_coin(state, [change](DaemonState& s, proto::CoinStatusView& coin, const Call& call) {
    auto body = body_of<Body>(call);
    if (!body) return Outcome(body.error());
    return change(s, coin, *body);
  });
}

Outcome move_stop(DaemonState& state, proto::CoinStatusView& coin, proto::MoveStopRequest request) {
  if (!coin.in_position) return refuse(409, ErrorCode::NoPositionToMove, "нет позиции");
  if (!(request.price > 0)) return refuse(400, ErrorCode::StopPriceZero, "стоп должен быть выше 0");
  const double price = state.price_of(coin.symbol);
  if (coin.side != proto::PositionSide::Short && request.price >= price) {
    return with_number(400, {ErrorCode::StopLongAbovePrice, "стоп лонга должен быть ниже цены"},
                       "price", price);
  }
  coin.stop_price = request.price;
  coin.stop_manual = true;
  return {};
}

Outcome move_take(proto::CoinStatusView& coin, proto::MoveTakeRequest request) {
  if (!coin.in_position || !coin.avg_entry) {
    return refuse(409, ErrorCode::TakeNotInPosition, "нет позиции — тейк-профит не выставлен");
  }
  coin.tp_manual = request.price.has_value();
  coin.tp_price = request.price.value_or(*coin.avg_entry * (1 + coin.config.tp_pct / 100));
  if (!coin.targets.empty()) coin.targets.front().price = *coin.tp_price;
  return {};
}

Outcome close_part(DaemonState& state, proto::CoinStatusView& coin,
                   proto::PartialCloseRequest request) {
  if (!(request.percent > 0 && request.percent <= 100)) {
    return refuse(400, ErrorCode::CloseShareRange, "доля закрытия должна быть от 0 до 100 %");
  }
  if (!coin.in_position) return refuse(409, ErrorCode::NoPositionToClose, "нет позиции");
  state.close_position(coin, request.percent / 100, "manual_close");
  return {};
}

Outcome reconfigure(proto::CoinStatusView& coin, proto::CoinConfig config) {
  if (config.symbol != coin.symbol) {
    return refuse(400, ErrorCode::Refused, "символ настроек не совпадает с монетой");
  }
  if (config.interval != coin.config.interval) {
    return refuse(400, ErrorCode::IntervalChangeUnsupported,
                  "таймфрейм работающей монеты не меняется");
  }
  // A position keeps the grid it was opened with; the new settings wait for
  // its cycle to close.
  if (coin.in_position) {
    coin.pending_config = std::move(config);
  } else {
    coin.grid_total = config.orders;
    coin.config = std::move(config);
  }
  return {};
}

// How a running coin stops; a stopped coin leaves for the archive with the
// word the server files it under.
Outcome stop(DaemonState& state, proto::CoinStatusView& coin, proto::StopKind kind) {
  const std::int64_t connection = coin.connection;
  const std::string symbol = coin.symbol;
  switch (kind) {
    case proto::StopKind::CloseAndContinue:
      state.close_position(coin, 1.0, "manual_close");
      break;
    case proto::StopKind::CloseAndStop:
      state.close_position(coin, 1.0, "manual_close");
      state.archive_coin(connection, symbol, "manual");
      break;
    case proto::StopKind::KeepPosition:
      state.archive_coin(connection, symbol, coin.in_position ? "kept" : "manual");
      break;
    case proto::StopKind::AfterCycle:
      if (!coin.in_position) {
        state.archive_coin(connection, symbol, "cycle_end");
      } else {
        coin.stop_after_cycle = true;
        coin.state = "stopping";
      }
      break;
  }
  return {};
}

Reply archive_of(const DaemonState& state, std::int64_t connection) {
  proto::ArchiveResponse out;
  for (const auto& entry : state.archive) {
    if (entry.connection == connection) out.coins.push_back(entry);
  }
  return ok(out);
}

}  // namespace

void add_coin_routes(Router& router, DaemonState& state) {
  const Route listing = on_connection(state, [&state](std::int64_t connection, const Call&) {
    return ok(state.coins_of(connection));
  });
  router.add("GET", "/v1/coins", [&state, listing](const Call& call) {
    const std::string* scope = call.param("connection");
    if (scope == nullptr || *scope != "all") return listing(call);
    std::lock_guard lock(state.mutex);
    return ok(state.all_coins());
  });

  router.add("POST", "/v1/coins",
             on_connection(state, [&state](std::int64_t connection, const Call& call) {
               auto config = body_of<proto::CoinConfig>(call);
               if (!config) return config.error();
               const std::string symbol = config->symbol;
               if (state.find_instrument(symbol) == nullptr) return symbol_not_listed(symbol);
               if (auto checked = engine::check_grid_orders(config->orders); !checked) {
                 return refuse(400, ErrorCode::Refused, checked.error().message);
               }
               if (state.find_not_resumed(connection, symbol) != nullptr)
                 return not_resumed(symbol);
               if (state.find_coin(connection, symbol) != nullptr) {
                 return refuse(409, ErrorCode::CoinAlreadyRunning, "монета уже запущена");
               }
               proto::CoinStatusView coin;
               coin.connection = connection;
               coin.symbol = symbol;
               coin.state = "running";
               coin.grid_total = config->orders;
               coin.config = *std::move(config);
               // The entry fills at the market at once, as on a server whose entry
               // signal fires when the coin starts, and an adopted position is taken
               // over the same way: either way the coin holds a position, its
               // averaging orders and its take, so a chart has its lines to draw.
               state.open_position(state.coins.emplace_back(std::move(coin)));
               return ok(state.coins_of(connection));
             }));

  router.add("POST", "/v1/coins/{}/pause",
             on_null_body_coin(state, [](DaemonState&, auto& coin, const Call&) -> Outcome {
               if (coin.stop_after_cycle) {
                 return refuse(409, ErrorCode::CoinStopping, "монета остановится после цикла");
               }
               coin.state = "paused";
               return {};
             }));
  router.add("POST", "/v1/coins/{}/resume",
             on_null_body_coin(state, [](DaemonState&, auto& coin, const Call&) -> Outcome {
               if (!coin.stop_after_cycle) coin.state = "running";
               return {};
             }));
  router.add("POST", "/v1/coins/{}/adopt",
             on_null_body_coin(state, [](DaemonState& s, auto& coin, const Call&) -> Outcome {
               if (coin.in_position) {
                 return refuse(409, ErrorCode::CoinInPosition, "монета уже ведёт позицию");
               }
               s.open_position(coin);
               return {};
             }));

  // A retry brings a coin that did not resume back; a running coin is left as it is.
  router.add("POST", "/v1/coins/{}/retry",
             on_connection(state, [&state](std::int64_t connection, const Call& call) {
               if (auto refused = not_null_body(call)) return *refused;
               const std::string& symbol = call.captures[0];
               if (auto* lost = state.find_not_resumed(connection, symbol)) {
                 if (!lost->config) return not_resumed(symbol);
                 proto::CoinStatusView coin;
                 coin.connection = connection;
                 coin.symbol = symbol;
                 coin.state = "running";
                 coin.realized_pnl = lost->realized_pnl;
                 coin.grid_total = lost->config->orders;
                 coin.config = *lost->config;
                 std::erase_if(state.not_resumed, [&](const auto& c) {
                   return c.connection == connection && c.symbol == symbol;
                 });
                 state.coins.push_back(std::move(coin));
               } else if (state.find_coin(connection, symbol) == nullptr) {
                 return no_coin();
               }
               return ok(state.coins_of(connection));
             }));

  router.add("POST", "/v1/coins/{}/stop",
             on_connection(state, [&state](std::int64_t connection, const Call& call) {
               auto request = body_of<proto::StopCoinRequest>(call);
               if (!request) return request.error();
               const std::string& symbol = call.captures[0];
               if (state.find_not_resumed(connection, symbol) != nullptr) {
                 // Nobody manages such a coin: it can only be filed away, its position left as it
                 // is.
                 if (request->kind != proto::StopKind::KeepPosition) return not_resumed(symbol);
                 state.archive_coin(connection, symbol, "manual_kept");
                 return ok(state.coins_of(connection));
               }
               auto* coin = state.find_coin(connection, symbol);
               if (coin == nullptr) return no_coin();
               stop(state, *coin, request->kind);
               return ok(state.coins_of(connection));
             }));

  router.add("POST", "/v1/coins/{}/stop-price",
             on_coin_with<proto::MoveStopRequest>(state, move_stop));
  router.add("POST", "/v1/coins/{}/take",
             on_coin(state, [](DaemonState&, auto& coin, const Call& call) -> Outcome {
               // The key is the request: null moves the take-profit back, a
               // missing key is a malformed request.
               auto request = body_of<proto::MoveTakeRequest>(call);
               if (!request) return request.error();
               const auto body = json::parse_text(call.request.body);
               if (!body || body->kind() != json::Kind::Object || body->find("price") == nullptr) {
                 return Reply{
                     422,
                     "Failed to deserialize the JSON body into the target type: missing field "
                     "`price`",
                     "text/plain"};
               }
               return move_take(coin, *request);
             }));
  router.add("POST", "/v1/coins/{}/close-part",
             on_coin_with<proto::PartialCloseRequest>(state, close_part));
  router.add("PUT", "/v1/coins/{}/config",
             on_coin_with<proto::CoinConfig>(state, [](DaemonState&, auto& coin, auto config) {
               return reconfigure(coin, std::move(config));
             }));
  router.add("DELETE", "/v1/coins/{}/config/pending",
             on_coin(state, [](DaemonState&, auto& coin, const Call&) -> Outcome {
               if (!coin.pending_config) {
                 return refuse(409, ErrorCode::NoPendingConfig, "новых настроек в ожидании нет");
               }
               coin.pending_config.reset();
               return {};
             }));

  router.add("GET", "/v1/coins/archive",
             on_connection(state, [&state](std::int64_t connection, const Call&) {
               return archive_of(state, connection);
             }));
  // Deleting an entry that is not there leaves the archive as it is.
  router.add("DELETE", "/v1/coins/archive/{}",
             on_connection(state, [&state](std::int64_t connection, const Call& call) {
               std::erase_if(state.archive, [&](const proto::ArchivedCoinView& entry) {
                 return entry.connection == connection &&
                        std::to_string(entry.id) == call.captures[0];
               });
               return archive_of(state, connection);
             }));
}

}  // namespace talvor::standin
