#pragma once
// The server API's instruments, exchange keys, balance and exchange
// connections.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "talvor/client/api_market.hpp"
#include "talvor/client/daemon_client.hpp"
#include "talvor/proto/connections.hpp"
#include "talvor/proto/exchange_keys.hpp"
#include "talvor/proto/instruments.hpp"
#include "talvor/proto/server_info.hpp"

namespace talvor::client {

// An instrument search text as the server takes it: ASCII letters, digits
// and ":" only, at most 32 of them, upper-cased.
std::string reduce_instrument_query(std::string_view text);

// GET /v1/instrument?symbol={}.
Reply<proto::InstrumentView> instrument(DaemonClient client, Connection connection,
                                        std::string symbol);
// GET /v1/instrument/for-config?symbol={}.
Reply<proto::ResolvedInstrument> instrument_for_config(DaemonClient client, Connection connection,
                                                       std::string symbol);
// GET /v1/instruments?query={} with the reduced search text.
Reply<proto::InstrumentsResponse> instruments(DaemonClient client, Connection connection,
                                              std::string search);

// GET /v1/account/balance on the client as bound.
Reply<proto::AccountBalance> account_balance(DaemonClient client);
// POST /v1/account/margin/cross, body null.
Reply<proto::ExchangeKeysStatus> margin_to_cross(DaemonClient client, Connection connection);
// GET /v1/secrets/exchange on the client as bound.
Reply<proto::ExchangeKeysStatus> exchange_keys_status(DaemonClient client);
// POST /v1/secrets/exchange; unbound.
Reply<proto::ExchangeKeysStatus> push_exchange_keys(DaemonClient client,
                                                    proto::ExchangeKeysPush keys);
// POST /v1/secrets/exchange/key; any 404: the server's build cannot replace keys.
Reply<proto::ExchangeKeysStatus> replace_bybit_key(DaemonClient client, Connection connection,
                                                   proto::BybitKeyPush key);
// POST /v1/secrets/exchange/agent; any 404 as above.
Reply<proto::ExchangeKeysStatus> replace_agent_key(DaemonClient client, Connection connection,
                                                   proto::AgentKeyPush key);
// POST /v1/reset/exchange, no body; the reply is any JSON, or none with 204.
Reply<json::Value> reset_exchange_keys(DaemonClient client, Connection connection);

// GET /v1/connections; the connection requests are all unbound.
Reply<proto::ConnectionsResponse> connections(DaemonClient client);
// POST /v1/connections.
Reply<proto::ConnectionsResponse> connection_add(DaemonClient client,
                                                 proto::ConnectionAddRequest request);
// PATCH /v1/connections/{id}.
Reply<proto::ConnectionsResponse> connection_rename(DaemonClient client, std::int64_t id,
                                                    proto::ConnectionRenameRequest request);
// DELETE /v1/connections/{id}.
Reply<proto::ConnectionsResponse> connection_delete(DaemonClient client, std::int64_t id);

}  // namespace talvor::client
