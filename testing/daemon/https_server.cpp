/*
 * Accepts TLS connections and answers HTTP requests on them, with coroutines that all run on one
 * io_context. listen() opens the port and queues the accept loop, but nothing is accepted until
 * start() or run() drives the context. Each accepted socket gets its own session, which reads one
 * request at a time and writes the handler's reply, or gives the whole connection to the live
 * stream. Sessions read the handler and the live pointer without a lock, so serve_live_stream()
 * belongs before start().
 */
#include "https_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <thread>
#include <vector>

#include "tls_listener.hpp"
#include "ws_standin.hpp"
#include "ws_upgrade.hpp"

namespace talvor::standin {
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

// Errors come back as the first tuple element instead of being thrown, so a session ends with a
// plain co_return.
constexpr auto use_tuple = net::as_tuple(net::use_awaitable);
constexpr auto kHandshakeLimit = std::chrono::seconds(30);
constexpr auto kIdleLimit = std::chrono::seconds(60);

Request request_of(const http::request<http::string_body>& message) {
  Request out;
  out.method = std::string(message.method_string());
  out.target = std::string(message.target());
  // A header sent twice keeps only its last value.
  for (const auto& field : message) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers[name] = std::string(field.value());
  }
  out.body = message.body();
  return out;
}

}  // namespace

struct HttpsServer::Impl {
  net::io_context io;
  ssl::context tls{ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  Handler handler;
  WsStandin* live = nullptr;
  std::vector<std::thread> threads;

  net::awaitable<void> session(tcp::socket socket) {
    // Replies go out at once rather than waiting for the peer's delayed ACK.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), tls);
    beast::get_lowest_layer(stream).expires_after(kHandshakeLimit);
    if (auto [ec] = co_await stream.async_handshake(ssl::stream_base::server, use_tuple); ec)
      co_return;
    // Lives across requests: a read may take in bytes of the next request, and they wait here for
    // the next round.
    beast::flat_buffer buffer;
    while (true) {
      beast::get_lowest_layer(stream).expires_after(kIdleLimit);
      http::request<http::string_body> message;
      if (auto [ec, _] = co_await http::async_read(stream, buffer, message, use_tuple); ec)
        co_return;
      if (live != nullptr && asks_for_live_stream(message)) {
        // Otherwise the 60 s request deadline would stay on the stream's connection.
        beast::get_lowest_layer(stream).expires_never();
        WsUpgrade upgrade{std::move(stream), std::move(message)};
        co_await live->serve(upgrade);
        co_return;
      }
      // Runs on the io thread, so a slow handler holds up the other sessions that thread could
      // serve.
      const Reply reply = handler(request_of(message));
      if (reply.delay.count() > 0) {
        // The wait does not count against the deadline: a reply delayed by 90 s still gets a full
        // 60 s for its write.
        beast::get_lowest_layer(stream).expires_never();
        net::steady_timer timer(co_await net::this_coro::executor, reply.delay);
        co_await timer.async_wait(use_tuple);
      }
      beast::get_lowest_layer(stream).expires_after(kIdleLimit);
      if (reply.raw) {
        co_await net::async_write(stream, net::buffer(*reply.raw), use_tuple);
        co_return;
      }
      http::response<http::string_body> response{static_cast<http::status>(reply.status),
                                                 message.version()};
      response.set(http::field::server, "talvor-standin");
      if (!reply.body.empty()) response.set(http::field::content_type, reply.content_type);
      response.body() = reply.body;
      response.keep_alive(message.keep_alive());
      // Sets Content-Length from the body, so it comes after the body is in place.
      response.prepare_payload();
      if (auto [ec, _] = co_await http::async_write(stream, response, use_tuple); ec) co_return;
      if (!response.keep_alive()) {
        co_await stream.async_shutdown(use_tuple);
        co_return;
      }
    }
  }

  net::awaitable<void> accept_loop() {
    while (true) {
      auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
      if (ec) {
        if (!acceptor.is_open()) co_return;
        continue;
      }
      // Detached drops an exception that leaves the session, so a throwing handler ends its own
      // connection and not the server.
      net::co_spawn(io, session(std::move(socket)), net::detached);
    }
  }
};

HttpsServer::HttpsServer(const Identity& identity, Handler handler)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  use_identity(impl_->tls, identity);
}

HttpsServer::~HttpsServer() {
  stop();
}

std::uint16_t HttpsServer::listen(const std::string& address, std::uint16_t port) {
  const std::uint16_t bound = open_listener(impl_->acceptor, address, port);
  net::co_spawn(impl_->io, impl_->accept_loop(), net::detached);
  return bound;
}

void HttpsServer::serve_live_stream(WsStandin& live) {
  impl_->live = &live;
}

// Needs listen() first: with no accept pending, io.run() has no work and returns at once.
void HttpsServer::start(int threads) {
  for (int i = 0; i < threads; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

void HttpsServer::run() {
  impl_->io.run();
}

// Joins the threads, so it can't be called from one of them. The context stays stopped: a later
// start() would serve nothing.
void HttpsServer::stop() {
  impl_->io.stop();
  for (auto& thread : impl_->threads) {
    if (thread.joinable()) thread.join();
  }
  impl_->threads.clear();
}

}  // namespace talvor::standin
