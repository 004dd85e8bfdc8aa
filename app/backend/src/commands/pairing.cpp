/*
 * Shows this device's server access as a pairing code, takes over such a code from another device,
 * and replaces the access token. Codes are built from the stored endpoint and, when applied,
 * written back to the store. Both commands that change the store then call
 * follow_with_live_stream, so a running stream does not stay on the old endpoint. The order
 * matters: the store is written first, because the stream reads its endpoint from there.
 */
#include "talvor/backend/commands/pairing.hpp"

#include <boost/asio/this_coro.hpp>

#include "talvor/backend/pairing.hpp"
#include "talvor/backend/qr_svg.hpp"
#include "talvor/backend/server_command.hpp"
#include "talvor/client/api_server.hpp"
#include "talvor/installer/upload_nonce.hpp"

namespace talvor::backend::commands {

namespace {

// 32 bytes of the secure random source as 64 lower-case hex digits.
std::expected<json::Secret, CommandError> new_token() {
  auto hex = installer::random_hex(32);
  if (!hex) {
    return std::unexpected(
        CommandError::from(proto::Refusal(proto::ErrorCode::Internal, std::move(hex).error())));
  }
  return json::Secret(*std::move(hex));
}

// The token is not part of the record; pairing_apply gives it to the store separately.
VpsRecord record_of(const Pairing& pairing) {
  return VpsRecord{pairing.host, 22, pairing.port, "", pairing.pin, ""};
}

// A running live stream moves over to the endpoint as now stored; when none
// runs, none is started.
net::awaitable<std::expected<void, Rejection>> follow_with_live_stream(const Call& call) {
  if (!call.state->live->is_active()) co_return std::expected<void, Rejection>{};
  auto endpoint = call.state->endpoint();
  if (!endpoint) co_return std::unexpected(Rejection{std::move(endpoint).error()});
  call.state->live->connect(*call.host, *std::move(endpoint));
  co_return std::expected<void, Rejection>{};
}

// Whether the server already takes `token`: a rotation whose answer was lost
// may still have happened.
net::awaitable<bool> server_takes(const Call& call, const json::Secret& token) {
  // Tries the stored endpoint with only its token swapped. Every failure counts as false, so false
  // means "not confirmed", not "refused".
  auto endpoint = call.state->endpoint();
  if (!endpoint) co_return false;
  endpoint->token = token;
  auto client = client::DaemonClient::create(*std::move(endpoint));
  if (!client) co_return false;
  auto info = co_await client::info_unchecked(*std::move(client));
  co_return info.has_value();
}

}  // namespace

Reply pairing_code(const Call& call) {
  auto endpoint = call.state->endpoint();
  if (!endpoint) return reject(std::move(endpoint).error());
  // The code contains the access token itself, so it is held as a Secret and revealed only for the
  // picture and the answer.
  const json::Secret code =
      Pairing::encode({endpoint->host, endpoint->port, endpoint->pin, endpoint->token});
  auto svg = qr_svg(code.reveal());
  if (!svg) return reject(svg.error());
  return resolve(PairingCodeView{*std::move(svg), code.reveal()});
}

net::awaitable<Reply> pairing_apply(Call call) {
  auto code = call.arguments().required<json::Secret>("code");
  if (!code) co_return std::unexpected(std::move(code).error());
  auto pairing = Pairing::parse(code->reveal());
  if (!pairing) co_return reject(pairing.error());

  // Record and token are handed over in one call, after the code has parsed, so a bad code leaves
  // the present pairing as it was.
  auto saved = call.state->store->pair(record_of(*pairing), pairing->token);
  if (!saved) co_return reject(saved.error());
  auto followed = co_await follow_with_live_stream(call);
  if (!followed) co_return std::unexpected(std::move(followed).error());
  co_return resolve_null();
}

net::awaitable<Reply> daemon_replace_access_token(Call call) {
  auto token = new_token();
  if (!token) co_return reject(std::move(token).error());
  auto client = server_client(call);
  if (!client) co_return std::unexpected(std::move(client).error());

  // Named, not a temporary of the awaited call: GCC 12 destroys such a
  // temporary's secret twice.
  proto::PairingTokenPush push{*token};
  auto pushed = co_await client::pairing_token_push(*std::move(client), std::move(push));
  if (!pushed) {
    // A 404 answer means the server has no such request, so the token cannot have changed and
    // there is no need to ask server_takes.
    const auto* api = pushed.error().as<client::ClientError::Api>();
    if (api != nullptr && api->status == 404) {
      co_return reject(CommandError::make(
          proto::ErrorCode::DaemonFeatureMissing,
          std::string(proto::message_of(proto::ErrorCode::DaemonFeatureMissing))));
    }
    // If the push timed out but the server answers to the new token, the rotation did happen and
    // the code goes on to store it. If it does not answer to it, the push's own error is reported
    // and the stored token stays.
    if (!co_await server_takes(call, *token)) {
      co_return std::unexpected(server_failure(call.command, std::move(pushed).error()));
    }
  }

  // Stored only once the server is known to take it; storing it earlier would lock this device out
  // after a refused push.
  if (auto stored = call.state->store->set_secret(Slot::DaemonPairingToken, *token); !stored) {
    co_return reject(stored.error());
  }
  auto followed = co_await follow_with_live_stream(call);
  if (!followed) co_return std::unexpected(std::move(followed).error());
  co_return resolve_null();
}

}  // namespace talvor::backend::commands
