// The only translation unit of this module that includes Beast.
#include "talvor/https/transport.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "talvor/https/dial.hpp"
#include "talvor/https/header.hpp"

namespace talvor::https {
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;

// One per Transport, held by shared pointer. The TLS context keeps a pointer to the leaf check
// inside `settings`, so a state must not be moved or have its check replaced once it is
// configured.
struct Transport::State {
  Peer peer;
  Settings settings;
  ssl::context tls{ssl::context::tls_client};
};

namespace {

// Completions hand back the error code as a value instead of throwing, so each step of an exchange
// can name its own Stage.
constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

http::verb verb_of(Method m) {
  switch (m) {
    case Method::Get:
      return http::verb::get;
    case Method::Post:
      return http::verb::post;
    case Method::Put:
      return http::verb::put;
    case Method::Patch:
      return http::verb::patch;
    case Method::Delete:
      return http::verb::delete_;
  }
  // Reached only by a value outside the enumeration, since the switch covers every method.
  return http::verb::get;
}

// A passed deadline arrives from the stream as Beast's timeout error, which is what sets
// `timed_out`. `rejection` is empty unless the leaf check refused.
Failure failure(Stage stage, const beast::error_code& ec, const std::string& rejection) {
  return Failure{stage, ec.message(), rejection, ec == beast::error::timeout};
}

// The first header whose value may not be sent, as the failure that says so.
std::optional<Failure> refused_header(const Request& request) {
  // The bare token is checked, before "Bearer " is put in front, and the refusal names
  // Authorization without showing the token.
  if (request.bearer) {
    if (auto refusal = header_value_refusal("Authorization", request.bearer->reveal())) {
      return Failure{Stage::Request, std::move(*refusal)};
    }
  }
  for (const Header& header : request.headers) {
    if (auto refusal = header_value_refusal(header.name, header.value)) {
      return Failure{Stage::Request, std::move(*refusal)};
    }
  }
  return std::nullopt;
}

// Only 200-299 and 401 can be switched off by the caller; the body of any other status, such as
// 302 or 409, is read.
bool reads_body(const BodyReading& reading, unsigned status) {
  if (status >= 200 && status <= 299) return reading.on_success;
  if (status == 401) return reading.on_unauthorized;
  return true;
}

}  // namespace

// The host is bare, so a colon in it means an IPv6 address: "::1" with port 8443 gives
// "[::1]:8443", while "example.org" with port 443 stays "example.org".
std::string host_header(const Peer& peer) {
  std::string host = peer.host.find(':') != std::string::npos ? "[" + peer.host + "]" : peer.host;
  if (peer.port != 443) host += ":" + std::to_string(peer.port);
  return host;
}

Transport::Transport(std::shared_ptr<State> state) : state_(std::move(state)) {}
Transport::~Transport() = default;

const Peer& Transport::peer() const {
  return state_->peer;
}

std::expected<std::shared_ptr<const Transport>, std::string> Transport::create(Peer peer,
                                                                               Settings settings) {
  // Setting up the TLS context can throw; the caller gets that as error text, like a trust store
  // that cannot be read.
  try {
    auto state = std::make_shared<State>();
    state->peer = std::move(peer);
    // Must come before configure_tls, which stores the address of the check held in these
    // settings.
    state->settings = std::move(settings);
    // The check lives in the state, which outlives the context pointing at it.
    auto configured = configure_tls(state->tls.native_handle(), state->settings.peer_check);
    if (!configured) return std::unexpected(std::move(configured).error());
    // The constructor is private, out of reach of make_shared, hence the plain new.
    return std::shared_ptr<const Transport>(new Transport(std::move(state)));
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

namespace {

// One exchange, from resolving to the reply, on the strand it was spawned on.
net::awaitable<std::expected<Reply, Failure>> exchange(std::shared_ptr<Transport::State> state,
                                                       Request request) {
  // The reference stays valid because the coroutine's own `state` parameter keeps the object alive
  // until the exchange ends.
  Transport::State& s = *state;
  // One absolute deadline covers resolving, connecting, the handshake,
  // writing and reading.
  const auto deadline = std::chrono::steady_clock::now() + s.settings.time_limit;
  auto executor = co_await net::this_coro::executor;

  beast::ssl_stream<beast::tcp_stream> stream(executor, s.tls);
  // The leaf check writes its refusal here through the pointer registered on the next line, so it
  // has to be in place before the handshake and outlive it.
  std::string rejection;
  set_rejection_sink(stream.native_handle(), &rejection);
  // Set before the handshake, because the server name travels in its first message.
  if (auto named = name_server(stream.native_handle(), s.peer.host, s.settings.peer_check);
      !named) {
    co_return std::unexpected(std::move(named).error());
  }
  auto endpoints = co_await resolve(s.peer.host, s.peer.port, deadline);
  if (!endpoints) co_return std::unexpected(std::move(endpoints).error());

  // Resolving kept to the deadline with its own timer; from here the stream enforces the same
  // moment. With a limit of 20 s and 3 s spent resolving, 17 s are left for everything else.
  beast::get_lowest_layer(stream).expires_at(deadline);
  if (auto [ec, _] = co_await beast::get_lowest_layer(stream).async_connect(*endpoints, use_tuple);
      ec) {
    co_return std::unexpected(failure(Stage::Connect, ec, rejection));
  }
  if (auto [ec] = co_await stream.async_handshake(ssl::stream_base::client, use_tuple); ec) {
    co_return std::unexpected(failure(Stage::Handshake, ec, rejection));
  }

  http::request<http::string_body> message{verb_of(request.method), request.target, 11};
  message.set(http::field::host, host_header(s.peer));
  message.set(http::field::user_agent, s.settings.user_agent);
  if (request.bearer) message.set(http::field::authorization, "Bearer " + request.bearer->reveal());
  // insert adds a field and does not replace one, so a caller's header named like one set above is
  // sent beside it. The Content-Type set below does replace any given here.
  for (const Header& header : request.headers) message.insert(header.name, header.value);
  if (request.body) {
    message.set(http::field::content_type, request.body->content_type);
    message.body() = std::move(request.body->text);
  }
  // Derives Content-Length from the body, so it must follow the body's assignment.
  message.prepare_payload();
  if (auto [ec, _] = co_await http::async_write(stream, message, use_tuple); ec) {
    co_return std::unexpected(failure(Stage::Send, ec, rejection));
  }

  // Reading the headers may already take in part of the body; those bytes wait in this buffer, so
  // the body read must use the same buffer and parser.
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(s.settings.reply_body_limit);
  if (auto [ec, _] = co_await http::async_read_header(stream, buffer, parser, use_tuple); ec) {
    co_return std::unexpected(failure(Stage::Receive, ec, rejection));
  }

  Reply reply;
  reply.status = static_cast<std::uint16_t>(parser.get().result_int());
  // The phrase comes from Beast's table for the status code, not from the text the server sent.
  reply.reason = std::string(http::obsolete_reason(parser.get().result()));
  reply.body = std::string();
  if (reads_body(request.reading, reply.status)) {
    // A reply without a body, such as a 204, is complete once its headers are. A failure here goes
    // into `reply.body`, so the caller still gets the status.
    if (!parser.is_done()) {
      if (auto [ec, _] = co_await http::async_read(stream, buffer, parser, use_tuple); ec) {
        reply.body = std::unexpected(failure(Stage::ReadBody, ec, rejection));
      }
    }
    if (reply.body) reply.body = std::move(parser.get().body());
  }
  // One request per connection: close without waiting for the peer's TLS
  // close_notify, which a reply of known length does not need.
  beast::error_code ignored;
  beast::get_lowest_layer(stream).socket().close(ignored);
  co_return reply;
}

}  // namespace

// Header values are checked before anything is dialled. The exchange then runs on its new strand
// with its own share of the state, and use_awaitable brings the result back to the caller's
// coroutine.
net::awaitable<std::expected<Reply, Failure>> Transport::send(Request request) const {
  if (auto refused = refused_header(request)) co_return std::unexpected(std::move(*refused));
  auto strand = net::make_strand(co_await net::this_coro::executor);
  co_return co_await net::co_spawn(strand, exchange(state_, std::move(request)),
                                   net::use_awaitable);
}

}  // namespace talvor::https
