/*
 * Lists coins and carries out commands on them, from start to partial close. Each command moves
 * its call into answer_record together with a preparing function, which reads the arguments,
 * obtains a server client and then makes one client request. Reading stops at the first argument
 * that fails, so no request is made for a command that is only half understood. The requests all
 * yield a CoinsResponse, so a change is answered with the same type of record as a plain listing.
 */
#include "talvor/backend/commands/coins.hpp"

#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_coins.hpp"

namespace talvor::backend::commands {

namespace {

using proto::CoinsResponse;

Prepared<CoinsResponse> coins(const Call& call) {
  const Args args = call.arguments();
  // Without "all" only the primary connection's coins are asked for; this command reads no
  // connection argument.
  const bool all = TALVOR_TRY(args.optional<bool>("all")).value_or(false);
  auto client = TALVOR_TRY(server_client(call));
  return client::coins(std::move(client),
                       all ? client::CoinsOf::AllConnections : client::CoinsOf::Primary);
}

Prepared<CoinsResponse> coin_start(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto config = TALVOR_TRY(args.required<proto::CoinConfig>("config"));
  // Adoption has to be asked for: a missing flag counts as No.
  const bool adopt = TALVOR_TRY(args.optional<bool>("adopt")).value_or(false);
  auto client = TALVOR_TRY(server_client(call));
  return client::coin_start(std::move(client), connection, std::move(config),
                            adopt ? client::Adopt::Yes : client::Adopt::No);
}

Prepared<CoinsResponse> coin_reconfigure(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  // The symbol names the coin to change and is read apart from the config, not taken out of it.
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  auto config = TALVOR_TRY(args.required<proto::CoinConfig>("config"));
  auto client = TALVOR_TRY(server_client(call));
  return client::coin_reconfigure(std::move(client), connection, std::move(symbol),
                                  std::move(config));
}

// The commands that name a coin and nothing else.
using CoinAction = client::Reply<CoinsResponse> (*)(client::DaemonClient, client::Connection,
                                                    std::string);

// The client call is a template argument, so each use becomes a plain function that takes only a
// Call, like the other preparing functions given to answer_record. A pointer chosen at run time
// would need a capturing lambda instead. Only client calls that fit the CoinAction signature can
// be used.
template <CoinAction action>
Prepared<CoinsResponse> on_coin(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  auto client = TALVOR_TRY(server_client(call));
  return action(std::move(client), connection, std::move(symbol));
}

Prepared<CoinsResponse> coin_stop(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  // There is no default kind: a stop that does not name one is refused here.
  const auto kind = TALVOR_TRY(args.required<proto::StopKind>("kind"));
  auto client = TALVOR_TRY(server_client(call));
  return client::coin_stop(std::move(client), connection, std::move(symbol), {kind});
}

Prepared<CoinsResponse> coin_move_stop(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  // Required, unlike the price in coin_move_take: a stop cannot be moved without one.
  const double price = TALVOR_TRY(args.required<double>("price"));
  auto client = TALVOR_TRY(server_client(call));
  return client::coin_move_stop(std::move(client), connection, std::move(symbol), {price});
}

Prepared<CoinsResponse> coin_move_take(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  // A missing price stays an empty optional and is passed on as such, which keeps it distinct from
  // a price of 0.
  const auto price = TALVOR_TRY(args.optional<double>("price"));
  auto client = TALVOR_TRY(server_client(call));
  return client::coin_move_take(std::move(client), connection, std::move(symbol), {price});
}

Prepared<CoinsResponse> coin_close_part(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  // Passed on as read, with no scaling: 25 reaches the client call as 25, not as 0.25.
  const double percent = TALVOR_TRY(args.required<double>("percent"));
  auto client = TALVOR_TRY(server_client(call));
  return client::coin_close_part(std::move(client), connection, std::move(symbol), {percent});
}

}  // namespace

net::awaitable<Reply> daemon_coins(Call call) {
  return answer_record(std::move(call), coins);
}
net::awaitable<Reply> daemon_coin_start(Call call) {
  return answer_record(std::move(call), coin_start);
}
net::awaitable<Reply> daemon_coin_reconfigure(Call call) {
  return answer_record(std::move(call), coin_reconfigure);
}
// on_coin supplies the preparation for this command and the four after it; they differ only in the
// client call.
net::awaitable<Reply> daemon_coin_drop_pending(Call call) {
  return answer_record(std::move(call), on_coin<client::coin_drop_pending>);
}
net::awaitable<Reply> daemon_coin_pause(Call call) {
  return answer_record(std::move(call), on_coin<client::coin_pause>);
}
net::awaitable<Reply> daemon_coin_resume(Call call) {
  return answer_record(std::move(call), on_coin<client::coin_resume>);
}
net::awaitable<Reply> daemon_coin_retry(Call call) {
  return answer_record(std::move(call), on_coin<client::coin_retry>);
}
net::awaitable<Reply> daemon_coin_adopt(Call call) {
  return answer_record(std::move(call), on_coin<client::coin_adopt>);
}
net::awaitable<Reply> daemon_coin_stop(Call call) {
  return answer_record(std::move(call), coin_stop);
}
net::awaitable<Reply> daemon_coin_move_stop(Call call) {
  return answer_record(std::move(call), coin_move_stop);
}
net::awaitable<Reply> daemon_coin_move_take(Call call) {
  return answer_record(std::move(call), coin_move_take);
}
net::awaitable<Reply> daemon_coin_close_part(Call call) {
  return answer_record(std::move(call), coin_close_part);
}

}  // namespace talvor::backend::commands
