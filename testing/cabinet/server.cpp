// The stand-in's only Beast translation unit.
#include "server.hpp"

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
#include <cctype>

namespace talvor::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// Runs a TLS server on the loopback address in which each connection is a coroutine on one
// io_context. serve binds the port, obtains the Site and starts accept_loop, which spawns a
// session per socket; the session turns each request into the Site's plain Request and carries out
// the delivery that the Response asks for. Since a single thread runs the context and Site::handle
// does not suspend, requests from several connections cannot interleave inside the Site. Network
// errors come back as tuple values and not as exceptions, so a broken connection ends only its own
// session.
constexpr auto use_tuple = net::as_tuple(net::use_awaitable);
using Stream = beast::ssl_stream<beast::tcp_stream>;

// Copies everything out of the parser's message, so the Site holds no views into it.
Request request_of(const http::request<http::string_body>& req) {
  Request r;
  r.method = std::string(req.method_string());
  r.target = std::string(req.target());
  for (const auto& field : req) {
    std::string name(field.name_string());
    // Header names are lowered because the Site looks them up in lower case. The cast to unsigned
    // char is needed since tolower is undefined for negative values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // If a header is repeated, the last value wins.
    r.headers[name] = std::string(field.value());
  }
  r.body = req.body();
  return r;
}

// A status line and headers that promise more body than is sent.
std::string truncated(const Response& resp) {
  const auto status = static_cast<unsigned>(resp.status);
  return "HTTP/1.1 " + std::to_string(status) + " " +
         std::string(http::obsolete_reason(http::int_to_status(status))) +
         "\r\nContent-Type: " + resp.content_type +
         "\r\nContent-Length: " + std::to_string(resp.body.size() + 64) + "\r\n\r\n" + resp.body;
}

net::awaitable<void> session(Stream stream, Site& site) {
  beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
  auto [handshake_ec] = co_await stream.async_handshake(ssl::stream_base::server, use_tuple);
  if (handshake_ec) co_return;
  // Lives outside the loop because a read may take in bytes of the next request, which the next
  // pass must find here.
  beast::flat_buffer buffer;
  for (;;) {
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(60));
    // A parser serves one message only, so each pass makes a new one.
    http::request_parser<http::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    auto [read_ec, read_bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
    if (read_ec) break;
    const http::request<http::string_body>& req = parser.get();
    // The Site acts on the request before any delay or break, so a dropped or cut reply still
    // leaves its effects behind.
    const Response resp = site.handle(request_of(req));
    if (resp.delay.count() > 0) {
      net::steady_timer timer(co_await net::this_coro::executor, resp.delay);
      // Suspends this session alone; other connections are served meanwhile.
      co_await timer.async_wait(use_tuple);
    }
    if (resp.delivery == Response::Delivery::Drop) break;
    if (resp.delivery == Response::Delivery::Truncate) {
      // The temporary string lives until the awaited write has finished, so the buffer over it
      // stays valid.
      co_await net::async_write(stream, net::buffer(truncated(resp)), use_tuple);
      break;
    }
    http::response<http::string_body> res{http::int_to_status(resp.status), 11};
    res.set(http::field::server, "talvor-cabinet-standin");
    if (!resp.body.empty()) res.set(http::field::content_type, resp.content_type);
    res.body() = resp.body;
    res.keep_alive(req.keep_alive());
    // Sets Content-Length from the body, so it has to come after the body is in place.
    res.prepare_payload();
    auto [write_ec, written] = co_await http::async_write(stream, res, use_tuple);
    if (write_ec || !res.keep_alive()) break;
  }
  // Closing the socket without close_notify is enough for a test peer.
  beast::error_code ignored;
  beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
}

net::awaitable<void> accept_loop(tcp::acceptor& acceptor, ssl::context& tls, Site& site) {
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
    if (ec) continue;
    // The socket is moved into the session, which owns it from then on, while the TLS context and
    // the Site are held by reference and must outlive it.
    net::co_spawn(acceptor.get_executor(),
                  session(Stream(beast::tcp_stream(std::move(socket)), tls), site), net::detached);
  }
}

}  // namespace

void serve(const TlsIdentity& identity, std::uint16_t port,
           const std::function<Site&(std::uint16_t bound_port)>& open_site) {
  ssl::context tls(ssl::context::tls_server);
  tls.use_certificate_chain(net::buffer(identity.server_certificate_pem));
  tls.use_private_key(net::buffer(identity.server_key_pem), ssl::context::pem);

  net::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  // The acceptor is already bound and listening here, so port 0 has become a real number and a
  // client told of it can connect at once.
  Site& site = open_site(acceptor.local_endpoint().port());
  net::co_spawn(io, accept_loop(acceptor, tls, site), net::detached);
  // Blocks here, because the accept loop always has work pending. The acceptor, TLS context and
  // Site are used by reference throughout.
  io.run();
}

}  // namespace talvor::testing
