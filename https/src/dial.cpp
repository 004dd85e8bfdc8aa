#include "talvor/https/dial.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <variant>

namespace talvor::https {
namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  net::ip::make_address(host, ec);
  return !ec;
}

// The words OpenSSL gives its most recent error, as Asio would print them.
std::string openssl_failure() {
  const auto code = static_cast<int>(ERR_get_error());
  ERR_clear_error();
  return boost::system::error_code(code, net::error::get_ssl_category()).message();
}

// One ex_data slot per process for the per-connection refusal text.
int rejection_slot() {
  static const int slot = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

// Hands the leaf's DER bytes, as OpenSSL holds them from the wire, to the
// leaf check; a refusal is kept for the connection and fails the handshake.
int check_leaf(X509_STORE_CTX* store, void* arg) {
  const auto& check = *static_cast<const LeafCheck*>(arg);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  unsigned char* der = nullptr;
  const int length = leaf != nullptr ? i2d_X509(leaf, &der) : 0;
  auto verdict =
      check(std::span<const unsigned char>(der, length > 0 ? static_cast<std::size_t>(length) : 0));
  OPENSSL_free(der);
  if (verdict) {
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
  }
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (ssl != nullptr) {
    if (auto* sink = static_cast<std::string*>(SSL_get_ex_data(ssl, rejection_slot()))) {
      *sink = std::move(verdict).error();
    }
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

}  // namespace

std::expected<void, std::string> configure_tls(SSL_CTX* context, const PeerCheck& check) {
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // The peer must present a certificate; without verify_peer OpenSSL would
  // also ignore a refusal of the leaf check.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  if (const auto* leaf_check = std::get_if<LeafCheck>(&check)) {
    SSL_CTX_set_cert_verify_callback(context, &check_leaf, const_cast<LeafCheck*>(leaf_check));
    return {};
  }
  const auto& store = std::get<TrustStore>(check);
  const bool loaded = store.ca_file.empty() ? SSL_CTX_set_default_verify_paths(context) == 1
                                            : SSL_CTX_load_verify_locations(
                                                  context, store.ca_file.c_str(), nullptr) == 1;
  if (!loaded) return std::unexpected("trust store: " + openssl_failure());
  return {};
}

std::expected<void, Failure> name_server(SSL* connection, const std::string& host,
                                         const PeerCheck& check) {
  if (!is_ip_literal(host) && SSL_set_tlsext_host_name(connection, host.c_str()) != 1) {
    return std::unexpected(Failure{Stage::ServerName, "cannot set the TLS server name"});
  }
  // OpenSSL takes an address here as the address the certificate must name.
  if (std::holds_alternative<TrustStore>(check) && SSL_set1_host(connection, host.c_str()) != 1) {
    return std::unexpected(Failure{Stage::ServerName, "cannot set the name to verify"});
  }
  return {};
}

void set_rejection_sink(SSL* connection, std::string* sink) {
  SSL_set_ex_data(connection, rejection_slot(), sink);
}

net::awaitable<std::expected<tcp::resolver::results_type, Failure>> resolve(
    const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline) {
  constexpr auto use_tuple = net::as_tuple(net::use_awaitable);
  boost::system::error_code ec;
  const auto address = net::ip::make_address(host, ec);
  if (!ec) co_return tcp::resolver::results_type::create(tcp::endpoint(address, port), host, "");
  auto executor = co_await net::this_coro::executor;
  tcp::resolver resolver(executor);
  net::steady_timer timer(executor, deadline);
  // The resolver has no time limit of its own: it races the deadline.
  const auto outcome = co_await (resolver.async_resolve(host, std::to_string(port), use_tuple) ||
                                 timer.async_wait(use_tuple));
  if (outcome.index() == 1) {
    const auto timeout = make_error_code(boost::beast::error::timeout);
    co_return std::unexpected(Failure{Stage::Resolve, timeout.message(), {}, true});
  }
  const auto& [failure, results] = std::get<0>(outcome);
  if (failure) co_return std::unexpected(Failure{Stage::Resolve, failure.message()});
  co_return results;
}

}  // namespace talvor::https
