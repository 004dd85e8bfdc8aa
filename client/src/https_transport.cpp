/*
 * Connects the daemon client to the shared HTTPS transport. create validates the token and fixes
 * the peer check, limits and user agent once; send then builds one request, attaches the token and
 * translates the result. The class keeps its own copy of the token for use in each request.
 */
#include "https_transport.hpp"

#include "dial.hpp"
#include "talvor/client/url.hpp"
#include "talvor/client/user_agent.hpp"
#include "talvor/https/transport.hpp"

namespace talvor::client::detail {
namespace net = boost::asio;

HttpsTransport::HttpsTransport(std::shared_ptr<const https::Transport> transport,
                               json::Secret token)
    : transport_(std::move(transport)), token_(std::move(token)) {}
HttpsTransport::~HttpsTransport() = default;

std::expected<std::shared_ptr<const HttpsTransport>, ErrorChain> HttpsTransport::create(
    const DaemonEndpoint& endpoint, HttpsLimits limits) {
  // Checked once here, so a client is never made around a token it cannot send.
  if (auto authorization = bearer_authorization(endpoint.token); !authorization) {
    return std::unexpected(std::move(authorization).error());
  }
  // The pin becomes the peer check of the transport, so it applies to every request this object
  // sends, and the limits are likewise set for the transport as a whole.
  https::Settings settings{.peer_check = pinned_key(endpoint.pin),
                           .time_limit = limits.request,
                           .reply_body_limit = limits.reply_body,
                           .user_agent = std::string(kUserAgent)};
  auto transport = https::Transport::create(
      https::Peer{std::string(bare_host(endpoint.host)), endpoint.port}, std::move(settings));
  if (!transport) return std::unexpected(ErrorChain(std::move(transport).error()));
  return std::shared_ptr<const HttpsTransport>(
      new HttpsTransport(std::move(*transport), endpoint.token));
}

net::awaitable<std::expected<HttpsReply, ErrorChain>> HttpsTransport::send(
    Method method, std::string target, std::optional<std::string> json_body,
    SuccessBody success_body) const {
  // The body of a success reply is read only if the caller asked for it, and that of a 401 is not
  // requested, because exchange_on reports a 401 without looking at it.
  https::Request request{
      .method = method,
      .target = std::move(target),
      .headers = {{"Accept", "*/*"}},
      .bearer = token_,
      .body = std::nullopt,
      .reading = {.on_success = success_body == SuccessBody::Read, .on_unauthorized = false}};
  // Without a JSON body the request keeps an empty body option, and so names no content type.
  if (json_body) request.body = https::Body{"application/json", std::move(*json_body)};
  auto reply = co_await transport_->send(std::move(request));
  // No reply at all is an error of the call. A reply whose body failed is different: it is
  // returned with its status and body_failure set, so the caller can still act on the status.
  if (!reply) co_return std::unexpected(failure_chain(reply.error()));
  HttpsReply out;
  out.status = reply->status;
  if (reply->body) {
    out.body = std::move(*reply->body);
  } else {
    out.body_failure = failure_chain(reply->body.error());
  }
  co_return out;
}

}  // namespace talvor::client::detail
