#pragma once
// The stand-in server's live stream: a WebSocket at /v1/ws over TLS with the
// stand-in's identity, the bearer token checked at the upgrade, events pushed
// by the test, the client's frames recorded, and scripted faults. The
// stand-in serves it on its API port (see Standin::live); tests of the stream
// alone may also give it a port of its own. Boost.Beast stays inside
// ws_standin.cpp and the API listener.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access_token.hpp"
#include "identity.hpp"

namespace talvor::standin {

struct WsUpgrade;  // ws_upgrade.hpp

// How the next connections are served.
enum class WsBehaviour {
  Stream,       // accept, send the greeting, then what the test broadcasts; read and answer pings
  Silent,       // accept the upgrade, then neither read (so no pong) nor write
  CloseAtOnce,  // accept the upgrade, then send a close frame
  DropAtOnce,   // accept the upgrade, then cut the TCP connection
  Refuse,       // answer the upgrade with 401, as for a wrong token
  StallTls,     // take the TCP connection and never answer the TLS handshake (own port only)
  Flood,        // accept, then send the flood frame again and again as fast as the client reads
  PingFlood,    // accept, then send pings without pause and never read (so no pong either)
};

class WsStandin {
 public:
  WsStandin(const Identity& identity, std::string token);
  // Lets in what `token` holds at each upgrade (the API's token, which a
  // rotation replaces).
  WsStandin(const Identity& identity, std::shared_ptr<AccessToken> token);
  ~WsStandin();
  WsStandin(const WsStandin&) = delete;
  WsStandin& operator=(const WsStandin&) = delete;

  // A port of its own, served on one background thread after start().
  std::uint16_t listen(const std::string& address = "127.0.0.1", std::uint16_t port = 0);
  void start();
  void stop();

  // Serves one connection that another listener accepted, whose upgrade
  // request it read: the token check, the behaviour, the frames. The caller
  // awaits it and keeps `upgrade` until it ends.
  boost::asio::awaitable<void> serve(WsUpgrade& upgrade);

  void set_behaviour(WsBehaviour behaviour);
  // Text frames sent first on every connection served in Stream mode.
  void set_greeting(std::vector<std::string> frames);
  void set_flood_frame(std::string frame);
  // Sends one text frame on every open Stream connection.
  void broadcast(const std::string& text);
  // Sends a close frame on every open Stream connection.
  void close_all();

  std::vector<std::string> received() const;  // the clients' text frames, in order
  std::optional<std::string> last_received() const;
  int upgrade_requests() const;  // upgrade requests read, let in or not
  int upgrades() const;          // WebSocket connections accepted
  int tcp_accepts() const;       // TCP connections taken
  std::uint64_t flood_frames_sent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvor::standin
