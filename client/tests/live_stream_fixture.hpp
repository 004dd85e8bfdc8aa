#pragma once
// A live stream on a runtime of its own against the stand-in's WebSocket over
// real TLS on loopback, with the timing rules run fast (milliseconds for seconds).
// The stream is served on a port of its own (where a stalled TLS handshake can
// be scripted) or, as the application meets it, on the stand-in's API port.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "identity.hpp"
#include "standin.hpp"
#include "talvor/client/live_stream.hpp"
#include "ws_standin.hpp"

// The stream's rules run fast: pings every 250 ms, silence after 1 s, pauses
// of 10, 20, 40, 80, 150 ms. The connect and silence limits keep room for a
// TLS handshake under the sanitizers on a loaded two-core machine, where a
// tighter limit turns a slow handshake into a spurious disconnect.
inline talvor::client::LiveStreamSettings fast_settings() {
  using std::chrono::milliseconds;
  talvor::client::LiveStreamSettings s;
  s.ping_interval = milliseconds(250);
  s.idle_limit = milliseconds(1000);
  s.first_backoff = milliseconds(10);
  s.longest_backoff = milliseconds(150);
  s.connect_limit = milliseconds(3000);
  return s;
}

inline talvor::standin::Identity make_identity() {
  auto identity = talvor::standin::generate_identity("127.0.0.1");
  if (!identity) throw std::runtime_error(identity.error());
  return *identity;
}

enum class StreamAt { OwnPort, ApiPort };

class LiveStreamHarness {
 public:
  static constexpr const char* kToken = "tok-ws-7c21-secret";

  explicit LiveStreamHarness(std::size_t event_capacity = talvor::client::kStreamEventCapacity,
                             StreamAt at = StreamAt::OwnPort)
      : identity_(make_identity()),
        events_(std::make_shared<talvor::client::StreamEventChannel>(io_, event_capacity)) {
    if (at == StreamAt::OwnPort) {
      own_port_ = std::make_unique<talvor::standin::WsStandin>(identity_, kToken);
      port_ = own_port_->listen();
      own_port_->start();
    } else {
      api_ = std::make_unique<talvor::standin::Standin>(
          talvor::standin::StandinOptions{.token = kToken, .identity = identity_});
      api_->start();
      port_ = api_->port();
    }
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  explicit LiveStreamHarness(StreamAt at)
      : LiveStreamHarness(talvor::client::kStreamEventCapacity, at) {}

  ~LiveStreamHarness() {
    stream_.reset();
    events_->close();
    work_.reset();
    io_.stop();
    for (auto& thread : threads_) thread.join();
    if (own_port_) own_port_->stop();
    if (api_) api_->stop();
  }

  talvor::client::DaemonEndpoint endpoint() const {
    return {"127.0.0.1", talvor::json::Secret(kToken), identity_.pin, port_};
  }

  void spawn(talvor::client::LiveStreamSettings settings = fast_settings()) {
    spawn(endpoint(), std::move(settings));
  }
  void spawn(talvor::client::DaemonEndpoint at,
             talvor::client::LiveStreamSettings settings = fast_settings()) {
    stream_.emplace(talvor::client::LiveStream::spawn(io_.get_executor(), std::move(at), events_,
                                                      std::move(settings)));
  }
  void drop_stream() { stream_.reset(); }

  // The next event the task hands on, or a failure after `wait`.
  talvor::client::StreamEvent next(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    auto event = events_->async_receive(boost::asio::use_future);
    if (event.wait_for(wait) != std::future_status::ready) {
      throw std::runtime_error("no stream event arrived in time");
    }
    return event.get();
  }

  std::future<void> send(talvor::proto::WsClientOp op) {
    return boost::asio::co_spawn(
        io_,
        [](const talvor::client::LiveStream& s,
           talvor::proto::WsClientOp o) -> boost::asio::awaitable<void> {
          auto sent = co_await s.send(std::move(o));
          if (!sent) throw std::runtime_error(sent.error());
        }(*stream_, std::move(op)),
        boost::asio::use_future);
  }

  talvor::standin::WsStandin& server() { return own_port_ ? *own_port_ : api_->live(); }
  // The whole stand-in, when the stream is served on its API port.
  talvor::standin::Standin& api() { return *api_; }
  std::shared_ptr<talvor::client::StreamEventChannel>& events() { return events_; }

 private:
  talvor::standin::Identity identity_;
  std::unique_ptr<talvor::standin::WsStandin> own_port_;
  std::unique_ptr<talvor::standin::Standin> api_;
  std::uint16_t port_ = 0;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{
      io_.get_executor()};
  std::shared_ptr<talvor::client::StreamEventChannel> events_;
  std::optional<talvor::client::LiveStream> stream_;
  std::vector<std::thread> threads_;
};
