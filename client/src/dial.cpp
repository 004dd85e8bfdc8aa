#include "dial.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <openssl/ssl.h>

#include <variant>

#include "talvor/client/url.hpp"

namespace talvor::client::detail {
namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;
using namespace boost::asio::experimental::awaitable_operators;

std::expected<std::string, ErrorChain> bearer_authorization(const json::Secret& token) {
  std::string value = "Bearer " + token.reveal();
  for (const unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) {
      return std::unexpected(ErrorChain("invalid HTTP header value for Authorization"));
    }
  }
  return value;
}

void configure_pinned_tls(SSL_CTX* context, const SpkiPinVerifier& verifier) {
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  install_pin_verifier(context, verifier);
}

std::expected<void, ErrorChain> set_server_name(SSL* connection, const std::string& host) {
  if (is_ip_literal(host) || SSL_set_tlsext_host_name(connection, host.c_str())) return {};
  return std::unexpected(ErrorChain("cannot set the TLS server name"));
}

net::awaitable<std::expected<tcp::resolver::results_type, ErrorChain>> resolve(
    const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline) {
  constexpr auto use_tuple = net::as_tuple(net::use_awaitable);
  const std::string name(bare_host(host));
  boost::system::error_code ec;
  const auto address = net::ip::make_address(name, ec);
  if (!ec) co_return tcp::resolver::results_type::create(tcp::endpoint(address, port), host, "");
  auto executor = co_await net::this_coro::executor;
  tcp::resolver resolver(executor);
  net::steady_timer timer(executor, deadline);
  const auto outcome = co_await (resolver.async_resolve(name, std::to_string(port), use_tuple) ||
                                 timer.async_wait(use_tuple));
  if (outcome.index() == 1) {
    co_return std::unexpected(ErrorChain("name resolution timed out").context("dns error"));
  }
  const auto& [failure, results] = std::get<0>(outcome);
  if (failure) co_return std::unexpected(ErrorChain(failure.message()).context("dns error"));
  co_return results;
}

}  // namespace talvor::client::detail
