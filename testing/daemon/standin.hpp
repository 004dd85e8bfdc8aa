#pragma once
// The stand-in for the server program: its HTTPS API under /v1/ with the
// bearer token checked and in-memory state that behaves like a server, the
// requests it received recorded, and faults a test scripts in; its live
// stream /v1/ws on the same port.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "https_server.hpp"
#include "identity.hpp"
#include "router.hpp"
#include "ws_standin.hpp"

namespace talvor::standin {

class DaemonState;

// What a scripted path does instead of (or before) its normal answer.
struct Fault {
  std::chrono::milliseconds delay{0};  // the reply is held back this long
  std::optional<unsigned> status;      // answer this status and body instead
  std::string body;
  std::string content_type = "application/json";
  std::optional<std::string> raw;  // write these bytes instead of HTTP, then close
  // The request is handled as usual first, so its effect stands, and only its
  // answer is replaced: an answer lost on the way back.
  bool after_effect = false;
};

struct StandinOptions {
  std::string token;
  std::optional<Identity> identity;  // generated when none is given
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;  // 0: a free port
};

class Standin {
 public:
  explicit Standin(StandinOptions options);
  ~Standin();

  void start(int threads = 1);  // serves on background threads
  void run();                   // serves on this thread
  void stop();

  std::uint16_t port() const { return port_; }
  const std::string& pin() const { return identity_.pin; }
  // The token it lets in now: the one it started with until a rotation.
  std::string token() const;

  // Scripts a fault for every request of `method` to `path` (no query).
  void script(const std::string& method, const std::string& path, Fault fault);
  void clear_faults();

  std::vector<Request> requests() const;
  // The replies given, one for each recorded request, in the same order.
  std::vector<Reply> replies() const;
  void clear_requests();

  DaemonState& state() { return *state_; }
  // The live stream at /v1/ws on the API port: events pushed, faults scripted.
  WsStandin& live() { return *live_; }

 private:
  Reply handle(const Request& request);  // records the request and its reply
  Reply answer(const Request& request);  // the reply without a scripted fault

  Identity identity_;
  std::unique_ptr<DaemonState> state_;
  Router router_;
  mutable std::mutex mutex_;  // guards faults_, requests_ and replies_
  std::map<std::pair<std::string, std::string>, Fault> faults_;
  std::vector<Request> requests_;
  std::vector<Reply> replies_;
  std::unique_ptr<WsStandin> live_;  // before server_: its sessions use it to the end
  std::unique_ptr<HttpsServer> server_;
  std::uint16_t port_ = 0;
};

}  // namespace talvor::standin
