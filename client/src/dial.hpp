#pragma once
// The steps every connection to the server shares, a request's and the live
// stream's alike: the Authorization header's value, the TLS configuration
// around the pinned key, the server name sent in the handshake, and name
// resolution within the connect's time.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "talvor/client/error_chain.hpp"
#include "talvor/client/pinning.hpp"
#include "talvor/json/secret.hpp"

namespace talvor::client::detail {

// "Bearer " and the token. A control character (a byte below 0x20 other than
// tab, or 0x7F) would end the header line early and let the rest pass as
// headers of its own, so such a value is refused; the error never holds it.
std::expected<std::string, ErrorChain> bearer_authorization(const json::Secret& token);

// TLS 1.2 and 1.3, OpenSSL's default signature checks, the pin verifier (kept
// alive by the caller as long as the context) in place of path validation;
// no client certificate.
void configure_pinned_tls(SSL_CTX* context, const SpkiPinVerifier& verifier);

// Names the server for SNI, which carries names only: an IP literal is never
// sent as one. Fails when OpenSSL refuses the name.
std::expected<void, ErrorChain> set_server_name(SSL* connection, const std::string& host);

// The addresses of `host` (as the endpoint holds it, IPv6 in brackets) before
// `deadline`; an IP literal needs no lookup (and no trip to the resolver's
// thread). Failures read "dns error: ...".
boost::asio::awaitable<std::expected<boost::asio::ip::tcp::resolver::results_type, ErrorChain>>
resolve(const std::string& host, std::uint16_t port,
        std::chrono::steady_clock::time_point deadline);

}  // namespace talvor::client::detail
