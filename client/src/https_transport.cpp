#include "https_transport.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "dial.hpp"
#include "talvor/client/pinning.hpp"
#include "talvor/client/user_agent.hpp"

namespace talvor::client::detail {
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

struct HttpsTransport::State {
  std::string host;
  std::uint16_t port = 0;
  std::string authorization;  // "Bearer …", sent and never printed
  HttpsLimits limits;
  SpkiPinVerifier verifier;
  ssl::context tls;

  State(const DaemonEndpoint& endpoint, std::string bearer, HttpsLimits l)
      : host(endpoint.host),
        port(endpoint.port),
        authorization(std::move(bearer)),
        limits(l),
        verifier(endpoint.pin),
        tls(ssl::context::tls_client) {}
};

namespace {

constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

http::verb verb_of(Method m) {
  switch (m) {
    case Method::Get:
      return http::verb::get;
    case Method::Post:
      return http::verb::post;
    case Method::Put:
      return http::verb::put;
    case Method::Patch:
      return http::verb::patch;
    case Method::Delete:
      return http::verb::delete_;
  }
  return http::verb::get;
}

std::string host_header(const std::string& host, std::uint16_t port) {
  return host + ":" + std::to_string(port);
}

// A failed step: its own words, the verifier's rejection when there was one,
// and the layer's error text as the root cause.
ErrorChain step_failure(std::string_view step, const beast::error_code& ec,
                        const std::string& rejection) {
  ErrorChain chain(ec.message());
  if (!rejection.empty()) chain.context(rejection);
  chain.context(std::string(step));
  return chain;
}

}  // namespace

HttpsTransport::HttpsTransport(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpsTransport::~HttpsTransport() = default;

std::expected<std::shared_ptr<const HttpsTransport>, ErrorChain> HttpsTransport::create(
    const DaemonEndpoint& endpoint, HttpsLimits limits) {
  auto authorization = bearer_authorization(endpoint.token);
  if (!authorization) return std::unexpected(std::move(authorization).error());
  try {
    auto state = std::make_unique<State>(endpoint, *std::move(authorization), limits);
    configure_pinned_tls(state->tls.native_handle(), state->verifier);
    return std::shared_ptr<const HttpsTransport>(new HttpsTransport(std::move(state)));
  } catch (const std::exception& e) {
    return std::unexpected(ErrorChain(e.what()));
  }
}

net::awaitable<std::expected<HttpsReply, ErrorChain>> HttpsTransport::send(
    Method method, std::string target, std::optional<std::string> json_body,
    SuccessBody success_body) const {
  const State& s = *state_;
  const auto deadline = std::chrono::steady_clock::now() + s.limits.request;
  auto executor = co_await net::this_coro::executor;

  beast::ssl_stream<beast::tcp_stream> stream(executor, const_cast<ssl::context&>(s.tls));
  std::string rejection;
  set_rejection_sink(stream.native_handle(), &rejection);
  if (auto named = set_server_name(stream.native_handle(), s.host); !named) {
    co_return std::unexpected(std::move(named).error());
  }

  auto endpoints = co_await resolve(s.host, s.port, deadline);
  if (!endpoints) co_return std::unexpected(std::move(endpoints).error());

  beast::get_lowest_layer(stream).expires_at(deadline);
  if (auto [ec, _] = co_await beast::get_lowest_layer(stream).async_connect(*endpoints, use_tuple);
      ec) {
    co_return std::unexpected(step_failure("tcp connect error", ec, rejection));
  }
  if (auto [ec] = co_await stream.async_handshake(ssl::stream_base::client, use_tuple); ec) {
    co_return std::unexpected(step_failure("tls handshake error", ec, rejection));
  }

  http::request<http::string_body> request{verb_of(method), target, 11};
  request.set(http::field::host, host_header(s.host, s.port));
  request.set(http::field::user_agent, kUserAgent);
  request.set(http::field::accept, "*/*");
  request.set(http::field::authorization, s.authorization);
  if (json_body) {
    request.set(http::field::content_type, "application/json");
    request.body() = std::move(*json_body);
  }
  request.prepare_payload();
  if (auto [ec, _] = co_await http::async_write(stream, request, use_tuple); ec) {
    co_return std::unexpected(step_failure("error writing request", ec, rejection));
  }

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(s.limits.reply_body);
  if (auto [ec, _] = co_await http::async_read_header(stream, buffer, parser, use_tuple); ec) {
    co_return std::unexpected(step_failure("error reading reply", ec, rejection));
  }

  HttpsReply reply;
  reply.status = parser.get().result_int();
  const bool success = reply.status >= 200 && reply.status <= 299;
  const bool read_body = reply.status != 401 && (!success || success_body == SuccessBody::Read);
  if (read_body) {
    if (auto [ec, _] = co_await http::async_read(stream, buffer, parser, use_tuple); ec) {
      reply.body_failure = ErrorChain(ec.message()).context("error decoding response body");
    } else {
      reply.body = std::move(parser.get().body());
    }
  }
  // One request per connection: close without waiting for the peer's TLS
  // close_notify, which a reply of known length does not need.
  beast::error_code ignored;
  beast::get_lowest_layer(stream).socket().close(ignored);
  co_return reply;
}

}  // namespace talvor::client::detail
