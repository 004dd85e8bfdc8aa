#pragma once
// The steps of reaching a peer that every connection shares, a request's and
// the live stream's alike: the TLS configuration around the peer check, the
// server name sent in the handshake, the leaf check's refusal carried out of
// the handshake, and name resolution within the connection's time.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "talvor/https/request.hpp"

using SSL_CTX = struct ssl_ctx_st;
using SSL = struct ssl_st;

namespace talvor::https {

// TLS 1.2 and 1.3 with OpenSSL's default signature checks, no client
// certificate, and the peer check: a trust store's authorities, or the leaf
// check in place of path validation (the check must outlive the context).
// Fails when the trust store cannot be read.
std::expected<void, std::string> configure_tls(SSL_CTX* context, const PeerCheck& check);

// Names the server for SNI, which carries names only (an IP literal is never
// sent as one), and, under a trust store, as the name or address the
// certificate must carry. `host` is bare: an IPv6 address without brackets.
std::expected<void, Failure> name_server(SSL* connection, const std::string& host,
                                         const PeerCheck& check);

// Where the leaf check leaves its refusal for one connection, so that the
// handshake's failure can carry it; set before the handshake.
void set_rejection_sink(SSL* connection, std::string* sink);

// The addresses of the bare `host` before `deadline`; an IP literal needs no
// lookup (and no trip to the resolver's thread).
boost::asio::awaitable<std::expected<boost::asio::ip::tcp::resolver::results_type, Failure>>
resolve(const std::string& host, std::uint16_t port,
        std::chrono::steady_clock::time_point deadline);

}  // namespace talvor::https
