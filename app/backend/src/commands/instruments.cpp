/*
 * Answers questions about instruments and the account by passing them to the server. Searches send
 * the query text as it came, while lookups of one instrument go through by_symbol, which shapes
 * the symbol first. The balance and margin commands use on_connection in place of a function of
 * their own.
 */
#include "talvor/backend/commands/instruments.hpp"

#include "talvor/backend/instrument_symbol.hpp"
#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_exchange.hpp"

namespace talvor::backend::commands {

namespace {

// The query is required but not checked for content here, so an empty one is passed on to the
// client.
Prepared<proto::InstrumentsResponse> instruments(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  auto query = TALVOR_TRY(args.required<std::string>("query"));
  auto client = TALVOR_TRY(server_client(call));
  return client::instruments(std::move(client), connection, std::move(query));
}

// The requests that look up one instrument by its symbol.
template <class R>
using SymbolLookup = client::Reply<R> (*)(client::DaemonClient, client::Connection, std::string);

// The client function is a template argument, so each lookup yields a plain function that
// answer_record can take. It must match SymbolLookup<R> exactly, including the symbol passed by
// value.
template <class R, SymbolLookup<R> lookup>
Prepared<R> by_symbol(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  const auto symbol = TALVOR_TRY(args.required<std::string>("symbol"));
  auto client = TALVOR_TRY(server_client(call));
  return lookup(std::move(client), connection, shape_instrument_symbol(symbol));
}

}  // namespace

net::awaitable<Reply> daemon_instruments(Call call) {
  return answer_record(std::move(call), instruments);
}
net::awaitable<Reply> daemon_instrument(Call call) {
  return answer_record(std::move(call), by_symbol<proto::InstrumentView, client::instrument>);
}
net::awaitable<Reply> daemon_instrument_for_config(Call call) {
  return answer_record(std::move(call),
                       by_symbol<proto::ResolvedInstrument, client::instrument_for_config>);
}
net::awaitable<Reply> daemon_account_balance(Call call) {
  return answer_record(std::move(call),
                       on_connection<proto::AccountBalance,
                                     bound_to<proto::AccountBalance, client::account_balance>>);
}
// The reply type is the key status, not a balance.
net::awaitable<Reply> daemon_margin_to_cross(Call call) {
  return answer_record(std::move(call),
                       on_connection<proto::ExchangeKeysStatus, client::margin_to_cross>);
}

}  // namespace talvor::backend::commands
