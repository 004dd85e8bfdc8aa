#pragma once
// The program's one HTTPS transport, below the server client and the
// account-site client alike, so that each safety rule is written once: header
// values that stay on their line, a bounded reply body, one time limit over
// the whole exchange, no redirects followed (a 3xx is a status like any
// other), and the peer's proof of identity as the one thing that differs.
// One request per connection. Beast compiles slowly and lives only in the
// source file.

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <string>

#include "talvor/https/request.hpp"

namespace talvor::https {

class Transport {
 public:
  // Sets up TLS for the peer; touches no network. Fails when the trust store
  // cannot be read.
  static std::expected<std::shared_ptr<const Transport>, std::string> create(Peer peer,
                                                                             Settings settings);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  const Peer& peer() const;

  // Runs on the caller's executor; any number at a time. Fails when no status
  // arrived: a header value that may not be sent, name resolution, TCP, TLS
  // (with the leaf check's refusal when it refused), writing, the time limit.
  boost::asio::awaitable<std::expected<Reply, Failure>> send(Request request) const;

 private:
  struct State;
  explicit Transport(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The Host header's value: the host (an IPv6 address in brackets), and the
// port unless it is the https default.
std::string host_header(const Peer& peer);

}  // namespace talvor::https
