#pragma once
// The stand-in server's live stream: a WebSocket at /v1/ws over TLS with the
// stand-in's identity, the bearer token checked at the upgrade, events pushed
// by the test, the client's frames recorded, and scripted faults. It listens
// on a port of its own; Boost.Beast stays inside ws_standin.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "identity.hpp"

namespace talvor::standin {

// How the next connections are served.
enum class WsBehaviour {
  Stream,       // accept, send the greeting, then what the test broadcasts; read and answer pings
  Silent,       // accept the upgrade, then neither read (so no pong) nor write
  CloseAtOnce,  // accept the upgrade, then send a close frame
  DropAtOnce,   // accept the upgrade, then cut the TCP connection
  Refuse,       // answer the upgrade with 401, as for a wrong token
  StallTls,     // take the TCP connection and never answer the TLS handshake
  Flood,        // accept, then send the flood frame again and again as fast as the client reads
};

class WsStandin {
 public:
  WsStandin(const Identity& identity, std::string token);
  ~WsStandin();
  WsStandin(const WsStandin&) = delete;
  WsStandin& operator=(const WsStandin&) = delete;

  std::uint16_t listen(const std::string& address = "127.0.0.1", std::uint16_t port = 0);
  void start();  // serves on one background thread
  void stop();

  void set_behaviour(WsBehaviour behaviour);
  // Text frames sent first on every connection served in Stream mode.
  void set_greeting(std::vector<std::string> frames);
  void set_flood_frame(std::string frame);
  // Sends one text frame on every open Stream connection.
  void broadcast(const std::string& text);
  // Sends a close frame on every open Stream connection.
  void close_all();

  std::vector<std::string> received() const;  // the clients' text frames, in order
  int upgrades() const;                       // WebSocket connections accepted
  int tcp_accepts() const;                    // TCP connections taken
  std::uint64_t flood_frames_sent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvor::standin
