#pragma once
// The shared HTTPS transport bound to the server: its pinned key, its bearer
// token, the server client's limits, and its failures told as a chain of
// texts. One request per connection; the request pipeline's meaning of
// statuses lives in DaemonClient.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "talvor/client/endpoint.hpp"
#include "talvor/client/error_chain.hpp"
#include "talvor/client/method.hpp"

namespace talvor::https {
class Transport;
}  // namespace talvor::https

namespace talvor::client::detail {

// What the transport does with a 2xx reply's body.
enum class SuccessBody { Read, Skip };

struct HttpsReply {
  unsigned status = 0;
  std::string body;                        // as received; empty when not read
  std::optional<ErrorChain> body_failure;  // reading the body failed
};

struct HttpsLimits {
  std::chrono::milliseconds request{};  // from sending to the end of the reply body
  std::size_t reply_body = 0;           // largest reply body accepted
};

class HttpsTransport {
 public:
  // Builds the TLS configuration around the endpoint's pin and the
  // Authorization value; touches no network. Fails on a token that cannot be
  // a header value.
  static std::expected<std::shared_ptr<const HttpsTransport>, ErrorChain> create(
      const DaemonEndpoint& endpoint, HttpsLimits limits);

  ~HttpsTransport();
  HttpsTransport(const HttpsTransport&) = delete;
  HttpsTransport& operator=(const HttpsTransport&) = delete;

  // Sends one request to the endpoint and reads the reply. A 401 reply's body
  // is never read; another non-2xx body always is; a 2xx body as asked. A
  // failure before the status arrived is the error; its chain carries the pin
  // verifier's rejection text when the verifier refused the certificate.
  boost::asio::awaitable<std::expected<HttpsReply, ErrorChain>> send(
      Method method, std::string target, std::optional<std::string> json_body,
      SuccessBody success_body) const;

 private:
  HttpsTransport(std::shared_ptr<const https::Transport> transport, json::Secret token);
  std::shared_ptr<const https::Transport> transport_;
  json::Secret token_;
};

}  // namespace talvor::client::detail
