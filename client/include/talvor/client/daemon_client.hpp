#pragma once
// The HTTPS client of the server program's API: bound to one server by its
// pinned key and its bearer token, one attempt per request, every failure a
// ClientError. A command makes one client, performs a request or two and drops
// it, so a new token or pin takes effect with the next command.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "talvor/client/client_error.hpp"
#include "talvor/client/endpoint.hpp"
#include "talvor/client/error_chain.hpp"
#include "talvor/client/method.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::client {

namespace detail {
class HttpsTransport;
enum class SuccessBody;
}  // namespace detail

struct ClientLimits {
  // The whole request, from sending to the end of the reply body.
  std::chrono::milliseconds request = std::chrono::seconds(120);
  // The largest reply body read; a larger one fails the request rather than
  // filling memory.
  std::size_t reply_body = std::size_t{256} << 20;
};

template <class T>
using Reply = boost::asio::awaitable<std::expected<T, ClientError>>;

// The empty value a request without a record of its own posts: written "null".
inline const json::Value kNoRecord{};

class DaemonClient {
 public:
  // Builds the pinned HTTPS client; touches no network. Fails, under the
  // context "build pinned HTTP client", when the address is no host name or IP
  // address (so no URL is ever built from it), the token holds a control
  // character (so it can never add a header line) or TLS cannot be set up.
  static std::expected<DaemonClient, ErrorChain> create(DaemonEndpoint endpoint,
                                                        ClientLimits limits = {});

  // This client bound to an exchange connection; none and 0 both mean the
  // primary connection and leave it unbound.
  DaemonClient on(std::optional<std::int64_t> connection) const;

  // "https://host:port" + path, then "connection=<id>" after "?" or "&" when bound.
  std::string url(std::string_view path) const;

  // The body is written before this returns, and the returned operation owns
  // a copy of the client: nothing it needs can go away before it is awaited.
  template <class R, class Body>
  Reply<R> request(Method method, std::string path, const Body* body) const {
    std::optional<std::string> text;
    if (body != nullptr) text = json::to_text(*body);
    return decode<R>(exchange(method, std::move(path), std::move(text), Read::Body));
  }

  template <class R>
  Reply<R> get(std::string path) const {
    return request<R, json::Value>(Method::Get, std::move(path), nullptr);
  }
  template <class R, class Body>
  Reply<R> post(std::string path, const Body& body) const {
    return request<R, Body>(Method::Post, std::move(path), &body);
  }

  // Any 2xx status is success and the reply is dropped unread.
  Reply<void> request_empty(Method method, std::string path) const;

  // No body sent; a 2xx reply must hold JSON of any form, except a 204 (No
  // Content), which has no body by definition and reads as null.
  Reply<json::Value> request_any(Method method, std::string path) const;

  const std::optional<std::int64_t>& connection() const { return connection_; }
  const DaemonEndpoint& endpoint() const { return endpoint_; }

 private:
  enum class Read { Body, BodyOrNoContent, Nothing };
  DaemonClient(DaemonEndpoint endpoint, std::shared_ptr<const detail::HttpsTransport> http);

  // The pipeline up to a 2xx reply's body (empty when Read::Nothing).
  Reply<std::string> exchange(Method method, std::string path, std::optional<std::string> body,
                              Read read) const;
  // The path with the connection piece, as the request line carries it.
  std::string target(std::string_view path) const;
  static Reply<std::string> exchange_on(DaemonClient self, Method method, std::string path,
                                        std::optional<std::string> body, Read read);
  static ClientError unreadable_reply(std::string reason);
  static Reply<void> drop_body(Reply<std::string> pending);

  template <class R>
  static Reply<R> decode(Reply<std::string> pending) {
    auto reply = co_await std::move(pending);
    if (!reply) co_return std::unexpected(std::move(reply).error());
    auto record = json::from_text<R>(*reply);
    if (!record) co_return std::unexpected(unreadable_reply(record.error().message));
    co_return *std::move(record);
  }

  std::optional<std::int64_t> connection_;
  DaemonEndpoint endpoint_;
  std::shared_ptr<const detail::HttpsTransport> http_;
};

}  // namespace talvor::client
