/*
 * Serves WebSocket connections as coroutines whose course is picked by a scripted behaviour.
 * Connections come in two ways: accept_loop() starts a session() that does TLS and reads the
 * upgrade request, or serve() brings a connection where both are done. The two paths meet in
 * upgraded(), which checks the token, accepts the WebSocket and acts out the behaviour. Tests run
 * on other threads, so settings and records sit behind one mutex, and broadcasts reach a
 * connection through its outbox, a thread-safe channel. On the stream's own port, listen() comes
 * before start().
 */
#include "ws_standin.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <mutex>
#include <thread>

#include "tls_listener.hpp"
#include "ws_upgrade.hpp"

namespace talvor::standin {
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

// Errors come back as the first tuple element instead of being thrown, so each loop can end
// quietly when its peer goes away.
constexpr auto use_tuple = net::as_tuple(net::use_awaitable);
constexpr auto kHandshakeLimit = std::chrono::seconds(30);
using WebSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
// Queued in an outbox in place of a frame: close the connection there.
const std::string kCloseMarker("\0close", 6);
using Outbox = net::experimental::concurrent_channel<void(boost::system::error_code, std::string)>;

// Holds a connection open without touching it, until the server stops.
net::awaitable<void> hold_forever() {
  net::steady_timer timer(co_await net::this_coro::executor, std::chrono::hours(24));
  co_await timer.async_wait(use_tuple);
}

}  // namespace

struct WsStandin::Impl {
  net::io_context io;
  ssl::context tls{ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::shared_ptr<AccessToken> token;
  std::thread thread;

  mutable std::mutex mutex;  // guards the members below
  WsBehaviour behaviour = WsBehaviour::Stream;
  std::vector<std::string> greeting;
  std::string flood_frame;
  // Weak, because the connection's coroutine owns its outbox; once that ends, the entry no longer
  // locks and is skipped.
  std::vector<std::weak_ptr<Outbox>> outboxes;
  std::vector<std::string> received;
  int upgrade_requests = 0;
  int upgrades = 0;
  int tcp_accepts = 0;
  std::atomic<std::uint64_t> flood_sent{0};

  // Besides recording frames, the pending read is what lets Beast answer pings and notice a close.
  // Any read error ends the loop, and with it the connection.
  net::awaitable<void> read_loop(WebSocket& ws) {
    beast::flat_buffer buffer;
    while (true) {
      if (auto [ec, _] = co_await ws.async_read(buffer, use_tuple); ec) co_return;
      std::lock_guard lock(mutex);
      received.push_back(beast::buffers_to_string(buffer.data()));
      // Without this the next message would be appended to the last one: "a" then "b" would be
      // recorded as "a" and "ab".
      buffer.consume(buffer.size());
    }
  }

  net::awaitable<void> write_loop(WebSocket& ws, Outbox& outbox) {
    while (true) {
      auto [ec, text] = co_await outbox.async_receive(use_tuple);
      if (ec) co_return;
      // The marker waits its turn in the queue, so frames broadcast before close_all() are still
      // written first.
      if (text == kCloseMarker) {
        co_await ws.async_close(websocket::close_code::normal, use_tuple);
        co_return;
      }
      ws.text(true);
      if (auto [write_ec, _] = co_await ws.async_write(net::buffer(text), use_tuple); write_ec)
        co_return;
    }
  }

  // Each write is awaited before the next, so a client that stops reading stalls the loop once the
  // buffers between them fill up. The frame is taken by value and lives in the coroutine while it
  // is being written.
  net::awaitable<void> flood(WebSocket& ws, std::string frame) {
    ws.text(true);
    while (true) {
      if (auto [ec, _] = co_await ws.async_write(net::buffer(frame), use_tuple); ec) co_return;
      flood_sent.fetch_add(1, std::memory_order_relaxed);
    }
  }

  net::awaitable<void> ping_flood(WebSocket& ws) {
    while (true) {
      if (auto [ec] = co_await ws.async_ping({}, use_tuple); ec) co_return;
    }
  }

  net::awaitable<void> refuse(beast::ssl_stream<beast::tcp_stream>& stream, http::status status,
                              unsigned version) {
    http::response<http::string_body> reply{status, version};
    reply.set(http::field::content_type, "application/json");
    reply.body() = R"({"error":"unauthorized"})";
    reply.keep_alive(false);
    // Sets the Content-Length from the body, so it has to follow the body assignment.
    reply.prepare_payload();
    co_await http::async_write(stream, reply, use_tuple);
  }

  // A connection on the stream's own port: TLS, then the upgrade request.
  net::awaitable<void> session(tcp::socket socket) {
    WsBehaviour mode;
    {
      // The scope frees the mutex before the first co_await; a suspended coroutine must not hold
      // it, as tests and other sessions need it.
      std::lock_guard lock(mutex);
      ++tcp_accepts;
      mode = behaviour;
    }
    if (mode == WsBehaviour::StallTls) {
      co_await hold_forever();
      co_return;
    }
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), tls);
    // One deadline covers the handshake and the upgrade request together: a handshake of 10
    // seconds leaves 20 for the request.
    beast::get_lowest_layer(stream).expires_after(kHandshakeLimit);
    if (auto [ec] = co_await stream.async_handshake(ssl::stream_base::server, use_tuple); ec)
      co_return;
    beast::flat_buffer buffer;
    http::request<http::string_body> upgrade;
    if (auto [ec, _] = co_await http::async_read(stream, buffer, upgrade, use_tuple); ec) co_return;
    if (!asks_for_live_stream(upgrade)) {
      co_await refuse(stream, http::status::not_found, upgrade.version());
      co_return;
    }
    co_await upgraded(stream, upgrade);
  }

  // A connection whose upgrade request has been read, from either listener.
  // Taken by reference from a caller that awaits it: with GCC 12 a request
  // passed by value into a coroutine kept short strings that pointed back
  // into the caller's frame.
  net::awaitable<void> upgraded(beast::ssl_stream<beast::tcp_stream>& stream,
                                const http::request<http::string_body>& upgrade) {
    WsBehaviour mode;
    {
      // Counted before the token check, so refused requests are included. The behaviour is read
      // afresh here, so a change made since the TCP accept still applies.
      std::lock_guard lock(mutex);
      ++upgrade_requests;
      mode = behaviour;
    }
    const auto authorization = upgrade[http::field::authorization];
    if (!token->admits({authorization.data(), authorization.size()}) ||
        mode == WsBehaviour::Refuse) {
      co_await refuse(stream, http::status::unauthorized, upgrade.version());
      co_return;
    }
    // Lifts the deadline set for the handshake, which would otherwise cut off an idle but healthy
    // WebSocket.
    beast::get_lowest_layer(stream).expires_never();
    // The caller's stream is moved from here on and must not be used after this coroutine returns.
    WebSocket ws(std::move(stream));
    // The request has already been taken off the connection, so it is handed over rather than read
    // again.
    if (auto [ec] = co_await ws.async_accept(upgrade, use_tuple); ec) co_return;
    std::vector<std::string> first_frames;
    std::string flood_text;
    auto outbox = std::make_shared<Outbox>(co_await net::this_coro::executor, 4096);
    {
      // The outbox is registered in the same locked step that raises the count, so a test that
      // sees upgrades() reach 1 can broadcast at once. Such a frame waits in the outbox until the
      // greeting has been written.
      std::lock_guard lock(mutex);
      ++upgrades;
      first_frames = greeting;
      flood_text = flood_frame;
      if (mode == WsBehaviour::Stream) outboxes.push_back(outbox);
    }
    switch (mode) {
      case WsBehaviour::StallTls:  // past TLS already when another listener took it
      case WsBehaviour::Silent:
        co_await hold_forever();
        co_return;
      case WsBehaviour::CloseAtOnce:
        co_await ws.async_close(websocket::close_code::normal, use_tuple);
        co_return;
      case WsBehaviour::DropAtOnce:
        // Closes the socket beneath TLS, so the client gets neither a WebSocket close frame nor a
        // TLS shutdown.
        beast::get_lowest_layer(ws).socket().close();
        co_return;
      case WsBehaviour::Flood:
        // Whichever side ends first cancels the other; reading alongside keeps the client's frames
        // recorded during the flood.
        co_await (flood(ws, flood_text) || read_loop(ws));
        co_return;
      case WsBehaviour::PingFlood:
        co_await ping_flood(ws);
        co_return;
      default:
        break;
    }
    for (const auto& frame : first_frames) {
      ws.text(true);
      if (auto [ec, _] = co_await ws.async_write(net::buffer(frame), use_tuple); ec) co_return;
    }
    // When the client leaves, the read loop ends and cancels a write loop that would otherwise
    // wait on an empty outbox. One reader and one writer at a time is what Beast permits on a
    // stream.
    co_await (read_loop(ws) || write_loop(ws, *outbox));
  }

  net::awaitable<void> accept_loop() {
    while (true) {
      auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
      if (ec) {
        if (!acceptor.is_open()) co_return;
        continue;
      }
      // Each session is its own coroutine, so one that is stalled on purpose does not keep the
      // next client from being accepted.
      net::co_spawn(io, session(std::move(socket)), net::detached);
    }
  }
};

WsStandin::WsStandin(const Identity& identity, std::string token)
    : WsStandin(identity, std::make_shared<AccessToken>(std::move(token))) {}

WsStandin::WsStandin(const Identity& identity, std::shared_ptr<AccessToken> token)
    : impl_(std::make_unique<Impl>()) {
  impl_->token = std::move(token);
  use_identity(impl_->tls, identity);
}

WsStandin::~WsStandin() {
  stop();
}

// The system queues incoming connections from here on, but the accept loop first runs when start()
// provides a thread.
std::uint16_t WsStandin::listen(const std::string& address, std::uint16_t port) {
  const std::uint16_t bound = open_listener(impl_->acceptor, address, port);
  net::co_spawn(impl_->io, impl_->accept_loop(), net::detached);
  return bound;
}

// Needs listen() first: run() returns at once when the context has no work, and the thread would
// end.
void WsStandin::start() {
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

// Leaves this context's sessions suspended where they are, without close frames. A second call
// finds no thread to join, so the destructor can follow an explicit stop().
void WsStandin::stop() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

// Runs on the awaiting caller's executor, so neither listen() nor start() is needed, and
// tcp_accepts() does not count the connection.
net::awaitable<void> WsStandin::serve(WsUpgrade& upgrade) {
  co_await impl_->upgraded(upgrade.stream, upgrade.request);
}

void WsStandin::set_behaviour(WsBehaviour behaviour) {
  std::lock_guard lock(impl_->mutex);
  impl_->behaviour = behaviour;
}

void WsStandin::set_greeting(std::vector<std::string> frames) {
  std::lock_guard lock(impl_->mutex);
  impl_->greeting = std::move(frames);
}

void WsStandin::set_flood_frame(std::string frame) {
  std::lock_guard lock(impl_->mutex);
  impl_->flood_frame = std::move(frame);
}

void WsStandin::broadcast(const std::string& text) {
  std::lock_guard lock(impl_->mutex);
  for (auto& weak : impl_->outboxes) {
    // try_send never waits, so a slow client cannot block the test; a frame that finds the outbox
    // full is not queued for that connection.
    if (auto outbox = weak.lock()) outbox->try_send(boost::system::error_code{}, text);
  }
}

void WsStandin::close_all() {
  broadcast(kCloseMarker);
}

std::vector<std::string> WsStandin::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::optional<std::string> WsStandin::last_received() const {
  std::lock_guard lock(impl_->mutex);
  if (impl_->received.empty()) return std::nullopt;
  return impl_->received.back();
}

int WsStandin::upgrade_requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrade_requests;
}

int WsStandin::upgrades() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrades;
}

int WsStandin::tcp_accepts() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->tcp_accepts;
}

std::uint64_t WsStandin::flood_frames_sent() const {
  return impl_->flood_sent.load(std::memory_order_relaxed);
}

}  // namespace talvor::standin
