#pragma once
// The application's one live stream to the paired server, and the forwarder
// that turns each of its events into an interface event: live://status for a
// connect or a disconnect, live://<type> for a server event with the event's
// JSON. Connecting replaces the stream; stopping drops it. The handle sits
// under a plain mutex held only to look at or swap it: a chart watch waits for
// room in the stream's channel after letting go of it, so a stream that cannot
// reach its server never holds up a connect or a stop.
//
// The stream and its forwarder run on a thread of their own. Every frame
// passes from the socket through the stream's channels to the forwarder; on
// one thread those hand-overs are plain calls, where on the shared command
// pool each one would wake another idle thread, which caps a fast stream at
// a few thousand events a second.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "talvor/backend/error_chain.hpp"
#include "talvor/backend/host.hpp"
#include "talvor/client/endpoint.hpp"
#include "talvor/client/live_stream.hpp"
#include "talvor/proto/live_stream.hpp"

namespace talvor::backend {

// One event for the interface: its name and its JSON payload.
struct InterfaceEvent {
  std::string name;
  std::string payload;
  friend bool operator==(const InterfaceEvent&, const InterfaceEvent&) = default;
};

// live://status {"connected":true,"reason":null} after a connect, with the
// reason and false after a disconnect; live://<type> with the server event's
// JSON as its writer writes it, "type" first.
InterfaceEvent interface_event(const client::StreamEvent& event);

class LiveState {
 public:
  explicit LiveState(client::LiveStreamSettings settings = {});
  ~LiveState();
  LiveState(const LiveState&) = delete;
  LiveState& operator=(const LiveState&) = delete;

  // Starts a stream to `endpoint` and its forwarder to `app`, and makes it the
  // current one; the stream it replaces is stopped. Never fails: a server out
  // of reach shows up as live://status {connected: false}.
  void connect(Host& app, client::DaemonEndpoint endpoint);

  // Drops the current stream, if any: its task ends, and its forwarder ends
  // once it has emitted what the task had already handed over.
  void stop();

  // Stops the stream and waits until its task and forwarder have ended, so
  // that nothing of it runs on once the application has closed; a chart
  // watch still waiting is answered on its own executor meanwhile.
  void close();

  // Whether a stream is held, connected at this moment or not.
  bool is_active() const;

  // Hands the chart watch to the current stream, which keeps it and sends it
  // again after every reconnect. Fails with StreamNotConnected when no stream
  // is held, and with "поток данных остановлен" when the stream ended before
  // it took the watch (also when it was replaced or stopped meanwhile).
  boost::asio::awaitable<Chained<void>> watch_chart(proto::WatchChart watch);

 private:
  struct Current;
  struct Loop;
  boost::asio::any_io_executor loop_executor();

  client::LiveStreamSettings settings_;
  std::mutex loop_mutex_;
  // Made by the first connect and kept to the end; declared before current_,
  // so the stream goes before the loop it runs on.
  std::unique_ptr<Loop> loop_;
  mutable std::mutex mutex_;  // guards current_ only, never held across a wait
  std::shared_ptr<Current> current_;
};

}  // namespace talvor::backend
