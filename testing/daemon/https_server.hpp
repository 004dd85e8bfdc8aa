#pragma once
// The stand-in's HTTPS front: TLS on a loopback port with the stand-in's
// identity, HTTP/1.1 with keep-alive, each request handed to one handler, and
// a request that asks for the live stream handed to the stream. Boost.Beast
// stays inside https_server.cpp.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "identity.hpp"

namespace talvor::standin {

struct Request {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

struct Reply {
  unsigned status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};  // held back this long before it is written
  std::optional<std::string> raw;      // bytes written in place of an HTTP reply, then closed
};

using Handler = std::function<Reply(const Request&)>;

class WsStandin;

class HttpsServer {
 public:
  HttpsServer(const Identity& identity, Handler handler);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Binds and listens; port 0 picks a free one. Returns the port.
  std::uint16_t listen(const std::string& address, std::uint16_t port);

  // WebSocket upgrades of /v1/ws go to `live`, which must outlive the server.
  void serve_live_stream(WsStandin& live);

  // Serves on `threads` background threads until stop() or destruction.
  void start(int threads = 1);
  // Serves on the calling thread until stop().
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvor::standin
