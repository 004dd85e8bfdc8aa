// Instruments, exchange keys, balance, margin and exchange connections. Keys
// are held per connection; the stand-in checks them as the server does
// (which texts each exchange needs, which modes it has) but never calls an
// exchange, and it keeps only their masked form.
#include <algorithm>

#include "api_routes.hpp"

namespace talvor::standin {
namespace {

using proto::ErrorCode;
using proto::ExchangeId;

// Reads the live list, so a caller takes state.mutex before this call; the routes that list, add,
// rename and remove connections already hold it.
Reply connections_of(const DaemonState& state) {
  return ok(proto::ConnectionsResponse{state.connections});
}

// What the server refuses in a set of keys before it asks the exchange.
std::optional<Reply> refused_keys(const proto::ExchangeKeysPush& keys) {
  // Each path through this branch returns, so the checks below it apply to a key set for the other
  // exchange. The first failed check decides the answer: an empty text is reported before a wrong
  // mode. Nothing here reads the state, so both callers run it before they take the lock.
  if (keys.exchange == ExchangeId::Bybit) {
    if (keys.api_key.reveal().empty() || keys.api_secret.reveal().empty()) {
      return refuse(400, ErrorCode::KeysRequired, "нужны API-ключ и секрет");
    }
    if (keys.mode != "mainnet" && keys.mode != "demo") {
      return refuse(400, ErrorCode::KeysModeBybit, "режим ключа Bybit: demo или mainnet");
    }
    return std::nullopt;
  }
  if (keys.private_key.reveal().empty()) {
    return refuse(400, ErrorCode::KeysAgentKeyRequired, "нужен приватный ключ агента");
  }
  if (keys.account_address.empty()) {
    return refuse(400, ErrorCode::KeysAccountRequired, "нужен адрес аккаунта");
  }
  if (keys.mode != "mainnet" && keys.mode != "testnet") {
    return refuse(400, ErrorCode::KeysModeHl, "режим Hyperliquid: testnet или mainnet");
  }
  return std::nullopt;
}

// The account the keys trade: a Hyperliquid address as given, a Bybit UID as
// the exchange would report it (here: made from the key, the same key giving
// the same account).
std::string account_of(const proto::ExchangeKeysPush& keys) {
  // The address is kept character for character, and the duplicate check when a connection is
  // added compares that same text.
  if (keys.exchange == ExchangeId::Hyperliquid) return keys.account_address;
  // Only the API key feeds the number, so a new secret with the same key still gives the same
  // account. The loop variable is unsigned char so that a byte above 127 is not sign-extended
  // before the xor, and the 64-bit unsigned product may wrap, which is well defined.
  std::uint64_t hash = 1469598103934665603u;
  for (unsigned char c : keys.api_key.reveal()) hash = (hash ^ c) * 1099511628211u;
  // The remainder lies between 0 and 899,999,999, so the sum is always a nine-digit number: a
  // remainder of 5 gives "100000005".
  return std::to_string(100'000'000 + hash % 900'000'000);
}

// Builds a whole new record rather than editing the old one. Callers assign it over what the
// connection had, so any field not set here goes back to its default, marks left by earlier keys
// included.
proto::ExchangeKeysStatus status_of(const DaemonState& state, const proto::ExchangeKeysPush& keys) {
  proto::ExchangeKeysStatus out;
  out.configured = true;
  out.mode = keys.mode;
  out.exchange = keys.exchange;
  if (keys.exchange == ExchangeId::Bybit) {
    out.api_key_masked = masked(keys.api_key.reveal());
    out.key_ip_bound = false;
  } else {
    // What is shown masked here is the account address; the private key never enters the status.
    out.api_key_masked = masked(keys.account_address);
    // 180 days in milliseconds is 15,552,000,000, more than 32 bits hold, hence the LL suffix.
    out.agent_valid_until_ms = state.now_ms + 180 * 86'400'000LL;
  }
  return out;
}

// The symbols of a connection's coins that hold a position.
std::string open_positions(const DaemonState& state, std::int64_t connection) {
  // Two coins in position give "AAA, BBB". An empty result means no coin of this connection holds
  // a position, and the reset route relies on that.
  std::string out;
  for (const auto& coin : state.coins) {
    if (coin.connection != connection || !coin.in_position) continue;
    if (!out.empty()) out += ", ";
    out += coin.symbol;
  }
  return out;
}

// The connection the path names, when the server has it.
std::expected<std::int64_t, Reply> connection_in_path(const DaemonState& state, const Call& call) {
  // An id that does not parse and an id that is not in the list get the same answer. The lookup
  // reads the live list, so call this with state.mutex held and keep it held while the id is used.
  const auto id = parse_id(call.captures[0]);
  if (!id || state.find_connection(*id) == nullptr) return std::unexpected(connection_not_found());
  return *id;
}

// A route on the keys of the connection a bound request names.
template <class Change>
Route on_keys(DaemonState& state, Change change) {
  // The change works on references into the state, so what it assigns to the keys is stored
  // without a further step. The connection pointer is dereferenced unchecked, which requires that
  // on_connection passes on only ids present in the list. Indexing state.keys creates a default
  // record when the connection has none yet.
  return on_connection(state, [&state, change](std::int64_t connection, const Call&) {
    return change(*state.find_connection(connection), state.keys[connection]);
  });
}

void add_instrument_routes(Router& router, DaemonState& state) {
  // The instrument the query names, when the exchange trades it.
  const auto on_instrument = [&state](auto answer) {
    // The answer is captured by value because the route is called long after this function has
    // returned. Only the symbol is looked up; the connection id goes unused.
    return on_connection(state, [&state, answer](std::int64_t, const Call& call) {
      const std::string* symbol = call.param("symbol");
      const auto* found = symbol ? state.find_instrument(*symbol) : nullptr;
      // A query without a symbol is answered like an unknown symbol, with an empty name in the
      // refusal.
      return found ? answer(*found) : symbol_not_listed(symbol ? *symbol : "");
    });
  };
  router.add("GET", "/v1/instrument",
             on_instrument([](const proto::InstrumentView& found) { return ok(found); }));
  router.add("GET", "/v1/instrument/for-config", on_instrument([](const auto& found) {
               return ok(proto::ResolvedInstrument{found.symbol});
             }));
  router.add(
      "GET", "/v1/instruments", on_connection(state, [&state](std::int64_t, const Call& call) {
        const std::string* query = call.param("query");
        proto::InstrumentsResponse out;
        for (const auto& i : state.instruments) {
          // A case-sensitive substring match: "BTC" finds BTCUSDT, "btc" does not. A missing query
          // and an empty one both list every instrument.
          if (query == nullptr || i.symbol.find(*query) != std::string::npos) {
            out.symbols.push_back(i.symbol);
            out.items.push_back({i.symbol, proto::AssetKind::Crypto, std::nullopt, std::nullopt});
          }
        }
        return ok(out);
      }));
}

void add_key_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/secrets/exchange",
             on_keys(state, [](const auto&, const auto& keys) { return ok(keys); }));

  // The keys of the primary connection, which may move it to another exchange.
  router.add("POST", "/v1/secrets/exchange", [&state](const Call& call) {
    auto push = body_of<proto::ExchangeKeysPush>(call);
    if (!push) return push.error();
    // The body is read and checked before the lock and before any write, so a refused push leaves
    // the primary connection as it was.
    if (auto refused = refused_keys(*push)) return *refused;
    std::lock_guard lock(state.mutex);
    // The first element is taken as the primary, so the list must never be empty and new
    // connections must go behind it. The id stays the same when the exchange changes, which keeps
    // everything filed under that id attached.
    auto& primary = state.connections.front();
    primary.exchange = push->exchange;
    primary.mode = push->mode;
    primary.account = account_of(*push);
    primary.quote_asset = push->exchange == ExchangeId::Hyperliquid ? "USDC" : "USDT";
    state.keys[primary.id] = status_of(state, *push);
    return ok(state.keys[primary.id]);
  });

  router.add("POST", "/v1/secrets/exchange/key", [&state](const Call& call) {
    auto push = body_of<proto::BybitKeyPush>(call);
    if (!push) return push.error();
    // The route is built for this one request and called at once, so its change may capture the
    // local push by reference. Storing such a route would leave that reference dangling.
    return on_keys(state, [&](const proto::ConnectionView& connection, auto& keys) {
      if (connection.exchange != ExchangeId::Bybit) {
        return refuse(409, ErrorCode::KeyReplaceNotBybit, "ключ меняется только у Bybit");
      }
      if (push->api_key.reveal().empty() || push->api_secret.reveal().empty()) {
        return refuse(400, ErrorCode::KeysRequired, "нужны API-ключ и секрет");
      }
      // Only the mask and the two marks about the old key change; the mode and the connection's
      // account stay as they were.
      keys.api_key_masked = masked(push->api_key.reveal());
      keys.key_replace = false;
      keys.key_rejected_reason.reset();
      return ok(keys);
    })(call);
  });

  router.add("POST", "/v1/secrets/exchange/agent", [&state](const Call& call) {
    auto push = body_of<proto::AgentKeyPush>(call);
    if (!push) return push.error();
    return on_keys(state, [&](const proto::ConnectionView& connection, auto& keys) {
      if (connection.exchange != ExchangeId::Hyperliquid) {
        return refuse(409, ErrorCode::AgentReplaceNotHl, "агент меняется только у Hyperliquid");
      }
      if (push->private_key.reveal().empty()) {
        return refuse(400, ErrorCode::KeysAgentKeyRequired, "нужен приватный ключ агента");
      }
      // A new agent key starts a fresh 180 days counted from state.now_ms. The masked text stays,
      // because it shows the account address and not the agent.
      keys.agent_rejected = false;
      keys.agent_valid_until_ms = state.now_ms + 180 * 86'400'000LL;
      return ok(keys);
    })(call);
  });

  // The server forgets the keys; a position still open would be left unmanaged.
  router.add(
      "POST", "/v1/reset/exchange",
      on_connection(state, [&state](std::int64_t connection, const Call&) {
        if (const std::string symbols = open_positions(state, connection); !symbols.empty()) {
          return refuse(409, proto::Refusal(ErrorCode::PositionOpen, "открыты позиции: " + symbols)
                                 .with("symbols", symbols));
        }
        // Resets the record to its defaults but leaves the connection itself in the list.
        state.keys[connection] = {};
        return Reply{200, R"({"ok":true})"};
      }));
}

void add_account_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/account/balance",
             on_keys(state, [](const proto::ConnectionView& connection, const auto& keys) {
               proto::AccountBalance out;
               out.configured = keys.configured;
               // Missing keys are not an error here: the reply is a normal one with configured
               // false and the figures left at their defaults.
               if (!keys.configured) return ok(out);
               // Each account its own believable figures.
               const double equity = 1000.0 + 250.0 * static_cast<double>(connection.id);
               out.mode = "unified";
               out.equity = equity;
               out.available = equity * 0.8;
               out.wallet = equity;
               return ok(out);
             }));
  const Route to_cross = on_keys(state, [](const auto&, auto& keys) {
    if (!keys.configured) return refuse(409, ErrorCode::KeysMissing, "ключи не заданы");
    keys.margin_isolated = false;
    return ok(keys);
  });
  // The body is checked before the bound route runs, so a body that is not null is refused
  // whatever the connection or its keys.
  router.add("POST", "/v1/account/margin/cross", [to_cross](const Call& call) {
    if (auto refused = not_null_body(call)) return *refused;
    return to_cross(call);
  });
}

void add_connection_routes(Router& router, DaemonState& state) {
  router.add("GET", "/v1/connections", [&state](const Call&) {
    std::lock_guard lock(state.mutex);
    return connections_of(state);
  });

  router.add("POST", "/v1/connections", [&state](const Call& call) {
    auto add = body_of<proto::ConnectionAddRequest>(call);
    if (!add) return add.error();
    if (auto refused = refused_keys(add->keys)) return *refused;
    std::lock_guard lock(state.mutex);
    // The checks run from the general to the particular, and all of them come before the first
    // write. The limit counts the primary too: with a maximum of 3, the primary and two others
    // fill it.
    if (!state.keys[state.connections.front().id].configured) {
      return refuse(409, ErrorCode::ConnectionPrimaryMissing, "сначала подключите основную биржу");
    }
    if (state.connections.size() >= state.max_connections) {
      return refuse(409, proto::Refusal(ErrorCode::ConnectionLimit, "подключений больше нельзя")
                             .with("max", state.max_connections));
    }
    const std::string account = account_of(add->keys);
    for (const auto& c : state.connections) {
      if (c.exchange == add->keys.exchange && c.account == account) {
        return refuse(409, ErrorCode::ConnectionAccountTaken, "этот аккаунт уже подключён");
      }
    }
    // The id is drawn only after the last check, so a refused request uses none up. The counter
    // only grows here, so a removed connection's id is not handed out again.
    const std::int64_t id = state.next_connection_id++;
    const bool hyperliquid = add->keys.exchange == ExchangeId::Hyperliquid;
    state.connections.push_back({id, add->keys.exchange, add->keys.mode, account, add->label, false,
                                 hyperliquid ? "USDC" : "USDT"});
    // Keys and watchlist are filed under the new id alongside the list entry; the delete route
    // removes all three together.
    state.keys[id] = status_of(state, add->keys);
    state.watchlists[id] = {};
    return connections_of(state);
  });

  router.add("PATCH", "/v1/connections/{}", [&state](const Call& call) {
    auto rename = body_of<proto::ConnectionRenameRequest>(call);
    if (!rename) return rename.error();
    std::lock_guard lock(state.mutex);
    const auto id = connection_in_path(state, call);
    if (!id) return id.error();
    for (auto& c : state.connections) {
      if (c.id == *id) c.label = rename->label;
    }
    return connections_of(state);
  });

  router.add("DELETE", "/v1/connections/{}", [&state](const Call& call) {
    std::lock_guard lock(state.mutex);
    const auto id = connection_in_path(state, call);
    if (!id) return id.error();
    // The pointer needs no check: the id was just found under the same lock.
    if (state.find_connection(*id)->primary) {
      return refuse(409, ErrorCode::ConnectionPrimary,
                    "основное подключение убирается только отключением биржи");
    }
    // Stricter than the reset route: a coin blocks the removal even when it holds no position,
    // since it would otherwise point at a connection that is gone.
    if (std::ranges::any_of(state.coins,
                            [&](const auto& coin) { return coin.connection == *id; })) {
      return refuse(409, ErrorCode::Refused,
                    "на подключении работают монеты — сначала остановите их");
    }
    std::erase_if(state.connections, [&](const auto& c) { return c.id == *id; });
    state.keys.erase(*id);
    state.watchlists.erase(*id);
    return connections_of(state);
  });
}

}  // namespace

// The handlers keep a reference to the state, so it must outlive the router.
void add_exchange_routes(Router& router, DaemonState& state) {
  add_instrument_routes(router, state);
  add_key_routes(router, state);
  add_account_routes(router, state);
  add_connection_routes(router, state);
}

}  // namespace talvor::standin
