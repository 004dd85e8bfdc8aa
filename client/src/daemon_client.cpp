/*
 * Sends requests to one daemon and sorts the outcomes into ClientError kinds. A client is a cheap
 * value: copies share one transport and differ only in the connection they are bound to. Every
 * request form here runs through exchange_on, which adds the connection to the target, sends, and
 * checks failure, status and body in that order. Typed decoding happens on the text it returns.
 */
#include "talvor/client/daemon_client.hpp"

#include "https_transport.hpp"
#include "talvor/client/url.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::client {

std::expected<DaemonClient, ErrorChain> DaemonClient::create(DaemonEndpoint endpoint,
                                                             ClientLimits limits) {
  if (!is_valid_host(endpoint.host)) {
    return std::unexpected(ErrorChain("the server address is no host name or IP address")
                               .context("build pinned HTTP client"));
  }
  // The transport reads the endpoint here, so the endpoint may be moved into the client only
  // afterwards.
  auto http = detail::HttpsTransport::create(endpoint, {limits.request, limits.reply_body});
  if (!http) return std::unexpected(std::move(http.error()).context("build pinned HTTP client"));
  return DaemonClient(std::move(endpoint), std::move(*http));
}

DaemonClient::DaemonClient(DaemonEndpoint endpoint,
                           std::shared_ptr<const detail::HttpsTransport> http)
    : endpoint_(std::move(endpoint)), http_(std::move(http)) {}

// Leaves this client unchanged and returns a bound copy. Zero counts as no connection, just like
// an empty value, so connection=0 is never sent.
DaemonClient DaemonClient::on(std::optional<std::int64_t> connection) const {
  DaemonClient bound = *this;
  bound.connection_ = (connection && *connection != 0) ? connection : std::nullopt;
  return bound;
}

std::string DaemonClient::url(std::string_view path) const {
  return "https://" + endpoint_.host + ":" + std::to_string(endpoint_.port) + target(path);
}

// With connection 3, /v1/trades?limit=5 gains &connection=3 and /v1/watchlist gains ?connection=3.
std::string DaemonClient::target(std::string_view path) const {
  std::string out(path);
  if (connection_) {
    out += path.find('?') == std::string_view::npos ? "?" : "&";
    out += "connection=" + std::to_string(*connection_);
  }
  return out;
}

ClientError DaemonClient::unreadable_reply(std::string reason) {
  return ClientError::Transport{
      ErrorChain(std::move(reason)).context("не удалось разобрать ответ демона")};
}

Reply<std::string> DaemonClient::exchange(Method method, std::string path,
                                          std::optional<std::string> body, Read read) const {
  // Passing *this by value copies the client into the coroutine's frame, so the pending reply
  // stays valid after a temporary client is gone. A member coroutine would keep only the this
  // pointer.
  return exchange_on(*this, method, std::move(path), std::move(body), read);
}

Reply<std::string> DaemonClient::exchange_on(DaemonClient self, Method method, std::string path,
                                             std::optional<std::string> body, Read read) {
  auto reply = co_await self.http_->send(
      method, self.target(path), std::move(body),
      read == Read::Nothing ? detail::SuccessBody::Skip : detail::SuccessBody::Read);
  if (!reply) {
    // Checked before the chain is wrapped, so that a changed certificate becomes its own kind of
    // error and not a general loss of contact.
    if (is_pin_mismatch(reply.error())) co_return std::unexpected(ClientError::PinMismatch{});
    // Each context goes outside the one before it, so the text with the host is what display
    // shows.
    co_return std::unexpected(
        ClientError::Transport{std::move(reply.error())
                                   .context("error sending request")
                                   .context("нет связи с демоном (" + self.endpoint_.host + ")")});
  }
  // Comes before the general status check, because a 401 has its own error kind and its body is
  // not used.
  if (reply->status == 401) co_return std::unexpected(ClientError::Unauthorized{});
  if (reply->status < 200 || reply->status > 299) {
    // A body that could not be read counts as the empty text.
    const std::string text = reply->body_failure ? std::string() : json::lossy_utf8(reply->body);
    co_return std::unexpected(
        ClientError::Api{parse_error_body(text), static_cast<std::uint16_t>(reply->status)});
  }
  // A 204 has no body to decode, so the JSON text "null" stands in for it. This applies only to
  // callers that asked for BodyOrNoContent.
  if (read == Read::BodyOrNoContent && reply->status == 204) co_return std::string("null");
  // Reached only with a success status; for an error status the unreadable body was already
  // replaced by empty text and the status kept.
  if (reply->body_failure) {
    co_return std::unexpected(ClientError::Transport{
        std::move(*reply->body_failure).context("не удалось разобрать ответ демона")});
  }
  co_return std::move(reply->body);
}

Reply<void> DaemonClient::request_empty(Method method, std::string path) const {
  return drop_body(exchange(method, std::move(path), std::nullopt, Read::Nothing));
}

Reply<json::Value> DaemonClient::request_any(Method method, std::string path) const {
  return decode<json::Value>(
      exchange(method, std::move(path), std::nullopt, Read::BodyOrNoContent));
}

// Takes the pending reply by value so that its frame owns it, then passes on the error or discards
// the text.
Reply<void> DaemonClient::drop_body(Reply<std::string> pending) {
  auto reply = co_await std::move(pending);
  if (!reply) co_return std::unexpected(std::move(reply).error());
  co_return std::expected<void, ClientError>{};
}

}  // namespace talvor::client
