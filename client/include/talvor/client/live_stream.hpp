#pragma once
// The live stream to the paired server: one task per handle that keeps a
// WebSocket over the pinned TLS open at /v1/ws, hands every server event and
// every connect and disconnect to the shell's bounded channel, sends the
// watched chart (again after every reconnect), pings, notices a silent server
// and reconnects after a growing pause. Dropping the handle aborts the task.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "talvor/client/endpoint.hpp"
#include "talvor/proto/live_stream.hpp"

namespace talvor::client {

struct StreamConnected {
  friend bool operator==(const StreamConnected&, const StreamConnected&) = default;
};
struct StreamDisconnected {
  std::string reason;
  friend bool operator==(const StreamDisconnected&, const StreamDisconnected&) = default;
};
// Each event travels as a pointer to its own heap copy.
using StreamServerEvent = std::shared_ptr<const proto::WsServerEvent>;

// What the task hands to the shell: Connected, Disconnected or Event, in that order.
using StreamEvent = std::variant<StreamConnected, StreamDisconnected, StreamServerEvent>;

// The shell's channel (capacity 256): a send waits while it is full and fails
// once the receiving end is closed. Safe to use from any thread.
using StreamEventChannel =
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, StreamEvent)>;
inline constexpr std::size_t kStreamEventCapacity = 256;

using StreamOpChannel = boost::asio::experimental::concurrent_channel<void(
    boost::system::error_code, proto::WsClientOp)>;
inline constexpr std::size_t kStreamOpCapacity = 32;

// The task's one log line: level debug, target "talvor_client::ws", message
// "ws: unknown frame", field `error` with the reader's failure text.
struct StreamLogLine {
  std::string_view level;
  std::string_view target;
  std::string_view message;
  std::string_view error;
};

struct LiveStreamSettings {
  std::chrono::milliseconds ping_interval = std::chrono::seconds(15);
  // No message and no answer to a ping from the server for this long ends the
  // connection; so does a write (a ping, a command) that takes this long.
  std::chrono::milliseconds idle_limit = std::chrono::seconds(45);
  std::chrono::milliseconds first_backoff = std::chrono::seconds(1);
  std::chrono::milliseconds longest_backoff = std::chrono::seconds(15);
  // Name resolution, TCP, TLS and the WebSocket opening handshake together: a
  // server that takes the TCP connection and then stalls would otherwise hold
  // the task forever.
  std::chrono::milliseconds connect_limit = std::chrono::seconds(20);
  // The largest message read; a larger one ends the connection rather than
  // filling memory. Server events are a few hundred bytes.
  std::size_t message_limit = std::size_t{1} << 20;
  std::function<void(const StreamLogLine&)> log;  // none: lines are dropped
};

class LiveStream {
 public:
  // Starts the task on `executor` (the shared runtime) and returns at once;
  // the first connect begins immediately.
  static LiveStream spawn(boost::asio::any_io_executor executor, DaemonEndpoint endpoint,
                          std::shared_ptr<StreamEventChannel> events,
                          LiveStreamSettings settings = {});

  LiveStream(LiveStream&&) noexcept;
  LiveStream& operator=(LiveStream&&) = delete;
  ~LiveStream();  // aborts the task

  // Puts the op in the op channel, waiting while it holds 32. Fails with
  // "поток данных остановлен" once the task no longer runs. The operation
  // holds the channel, not the handle: it may be awaited after the handle is
  // dropped, and dropping the handle while it waits fails it.
  boost::asio::awaitable<std::expected<void, std::string>> send(proto::WsClientOp op) const;

 private:
  struct Shared;
  explicit LiveStream(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace talvor::client
