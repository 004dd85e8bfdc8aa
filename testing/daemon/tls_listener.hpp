#pragma once
// What every listener of the stand-in shares: a TLS context holding its
// identity, and an acceptor opened on a loopback address.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <string>

#include "identity.hpp"

namespace talvor::standin {

inline void use_identity(boost::asio::ssl::context& tls, const Identity& identity) {
  tls.use_certificate_chain(boost::asio::buffer(identity.certificate_pem));
  tls.use_private_key(boost::asio::buffer(identity.key_pem), boost::asio::ssl::context::pem);
}

// Opens, binds and listens; the port actually bound (port 0 picks a free one).
inline std::uint16_t open_listener(boost::asio::ip::tcp::acceptor& acceptor,
                                   const std::string& address, std::uint16_t port) {
  using boost::asio::ip::tcp;
  const tcp::endpoint at(boost::asio::ip::make_address(address), port);
  acceptor.open(at.protocol());
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  acceptor.bind(at);
  acceptor.listen();
  return acceptor.local_endpoint().port();
}

}  // namespace talvor::standin
