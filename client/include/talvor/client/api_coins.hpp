#pragma once
// The server API's coin requests: the coins list, starting and adopting,
// pausing, resuming, retrying and stopping a coin, moving its stop and
// take-profit, partial closes, reconfiguring, and the archive. Every coin
// command is answered with the coins list.

#include <cstdint>
#include <string>

#include "talvor/client/api_market.hpp"
#include "talvor/client/daemon_client.hpp"
#include "talvor/proto/archive.hpp"
#include "talvor/proto/coin_actions.hpp"
#include "talvor/proto/coin_config.hpp"
#include "talvor/proto/coin_status.hpp"

namespace talvor::client {

enum class CoinsOf : std::uint8_t { Primary, AllConnections };
enum class Adopt : std::uint8_t { No, Yes };

// GET /v1/coins, or /v1/coins?connection=all; unbound.
Reply<proto::CoinsResponse> coins(DaemonClient client, CoinsOf scope);
// POST /v1/coins[?adopt=true] with the configuration.
Reply<proto::CoinsResponse> coin_start(DaemonClient client, Connection connection,
                                       proto::CoinConfig config, Adopt adopt);
// POST /v1/coins/{symbol}/adopt, .../pause, .../resume, .../retry, body null.
Reply<proto::CoinsResponse> coin_adopt(DaemonClient client, Connection connection,
                                       std::string symbol);
Reply<proto::CoinsResponse> coin_pause(DaemonClient client, Connection connection,
                                       std::string symbol);
Reply<proto::CoinsResponse> coin_resume(DaemonClient client, Connection connection,
                                        std::string symbol);
Reply<proto::CoinsResponse> coin_retry(DaemonClient client, Connection connection,
                                       std::string symbol);
// POST /v1/coins/{symbol}/stop.
Reply<proto::CoinsResponse> coin_stop(DaemonClient client, Connection connection,
                                      std::string symbol, proto::StopCoinRequest request);
// POST /v1/coins/{symbol}/stop-price.
Reply<proto::CoinsResponse> coin_move_stop(DaemonClient client, Connection connection,
                                           std::string symbol, proto::MoveStopRequest request);
// POST /v1/coins/{symbol}/take.
Reply<proto::CoinsResponse> coin_move_take(DaemonClient client, Connection connection,
                                           std::string symbol, proto::MoveTakeRequest request);
// POST /v1/coins/{symbol}/close-part.
Reply<proto::CoinsResponse> coin_close_part(DaemonClient client, Connection connection,
                                            std::string symbol, proto::PartialCloseRequest request);
// PUT /v1/coins/{symbol}/config.
Reply<proto::CoinsResponse> coin_reconfigure(DaemonClient client, Connection connection,
                                             std::string symbol, proto::CoinConfig config);
// DELETE /v1/coins/{symbol}/config/pending.
Reply<proto::CoinsResponse> coin_drop_pending(DaemonClient client, Connection connection,
                                              std::string symbol);
// GET /v1/coins/archive.
Reply<proto::ArchiveResponse> archive(DaemonClient client, Connection connection);
// DELETE /v1/coins/archive/{id}.
Reply<proto::ArchiveResponse> archive_delete(DaemonClient client, Connection connection,
                                             std::int64_t id);

}  // namespace talvor::client
