/*
 * Sends exchange keys to the server, asks for their state and resets them. Each command hands its
 * Call to answer_record or answer_null together with a function that turns the arguments into a
 * request. The functions written out here read their arguments first and call server_client last,
 * so a bad argument is answered ahead of a failure to get the client, and no request is built from
 * a partly read call.
 */
#include "talvor/backend/commands/exchange_keys.hpp"

#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_exchange.hpp"

namespace talvor::backend::commands {

namespace {

using proto::ExchangeKeysStatus;

// Key texts are read as secrets: a wrong value is refused by its kind alone,
// so no rejection text can carry a key.
std::expected<json::Secret, Rejection> optional_secret(const Args& args, std::string_view key) {
  // An absent key is not an error and becomes an empty Secret; a rejected one returns from here at
  // once.
  auto value = TALVOR_TRY(args.optional<json::Secret>(key));
  return std::move(value).value_or(json::Secret{});
}

// Reads no connection, unlike the replacements below. A key or address left out is sent empty
// rather than refused; only `mode` must be given.
Prepared<ExchangeKeysStatus> push_exchange_keys(const Call& call) {
  const Args args = call.arguments();
  proto::ExchangeKeysPush keys;
  keys.api_key = TALVOR_TRY(optional_secret(args, "apiKey"));
  keys.api_secret = TALVOR_TRY(optional_secret(args, "apiSecret"));
  keys.private_key = TALVOR_TRY(optional_secret(args, "privateKey"));
  keys.account_address =
      TALVOR_TRY(args.optional<std::string>("accountAddress")).value_or(std::string{});
  keys.mode = TALVOR_TRY(args.required<std::string>("mode"));
  // Any other name is Bybit here, not an error: the server decides what the
  // keys are good for.
  const auto exchange = TALVOR_TRY(args.optional<std::string>("exchange"));
  // The match is exact: "Hyperliquid" with a capital gives Bybit, and so does a missing argument.
  keys.exchange =
      exchange == "hyperliquid" ? proto::ExchangeId::Hyperliquid : proto::ExchangeId::Bybit;
  auto client = TALVOR_TRY(server_client(call));
  return client::push_exchange_keys(std::move(client), std::move(keys));
}

// Both halves of the pair are required, so a call with apiKey alone is rejected before a request
// is built.
Prepared<ExchangeKeysStatus> replace_bybit_key(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  proto::BybitKeyPush key;
  key.api_key = TALVOR_TRY(args.required<json::Secret>("apiKey"));
  key.api_secret = TALVOR_TRY(args.required<json::Secret>("apiSecret"));
  auto client = TALVOR_TRY(server_client(call));
  return client::replace_bybit_key(std::move(client), connection, std::move(key));
}

// An accountAddress is not read here; of the functions above, only push_exchange_keys sends one.
Prepared<ExchangeKeysStatus> replace_agent_key(const Call& call) {
  const Args args = call.arguments();
  const auto connection = TALVOR_TRY(read_connection(args));
  proto::AgentKeyPush key;
  key.private_key = TALVOR_TRY(args.required<json::Secret>("privateKey"));
  auto client = TALVOR_TRY(server_client(call));
  return client::replace_agent_key(std::move(client), connection, std::move(key));
}

}  // namespace

net::awaitable<Reply> daemon_push_exchange_keys(Call call) {
  return answer_record(std::move(call), push_exchange_keys);
}
net::awaitable<Reply> daemon_replace_bybit_key(Call call) {
  return answer_record(std::move(call), replace_bybit_key);
}
net::awaitable<Reply> daemon_replace_agent_key(Call call) {
  return answer_record(std::move(call), replace_agent_key);
}
net::awaitable<Reply> daemon_exchange_keys_status(Call call) {
  return answer_record(std::move(call),
                       on_connection<ExchangeKeysStatus,
                                     bound_to<ExchangeKeysStatus, client::exchange_keys_status>>);
}
net::awaitable<Reply> reset_exchange_keys(Call call) {
  return answer_null(std::move(call), on_connection<json::Value, client::reset_exchange_keys>);
}

}  // namespace talvor::backend::commands
