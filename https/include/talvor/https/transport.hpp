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

  // Any number at a time, from a runtime of any number of threads: each
  // exchange runs on a strand of its own over the caller's executor, so its
  // stream, its deadline and its reads never complete at once on two threads
  // (unserialised, a time-out could be read as a cancelled read). Fails when no status
  // arrived: a header value that may not be sent, name resolution, TCP, TLS
  // (with the leaf check's refusal when it refused), writing, the time limit.
  boost::asio::awaitable<std::expected<Reply, Failure>> send(Request request) const;

  // What every exchange shares: the peer, the settings and the TLS context.
  struct State;

 private:
  explicit Transport(std::shared_ptr<State> state);
  // Shared with every exchange under way, which may outlive its caller's wait.
  std::shared_ptr<State> state_;
};

// The Host header's value: the host (an IPv6 address in brackets), and the
// port unless it is the https default.
std::string host_header(const Peer& peer);

}  // namespace talvor::https
