// The only translation unit of this module that includes Beast: it compiles
// slowly, so everything else talks to it through https_client.hpp.
#include "talvor/cabinet/https_client.hpp"

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/url/parse.hpp>
#include <utility>

namespace talvor::cabinet {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using net::experimental::awaitable_operators::operator||;

namespace {

constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

// Replies larger than this are refused rather than held in memory.
constexpr std::uint64_t body_limit = 64ull * 1024 * 1024;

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
  return http::verb::get;
}

bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  net::ip::make_address(host, ec);
  return !ec;
}

std::string host_header(const Origin& o) {
  const bool v6 = o.host.find(':') != std::string::npos;
  std::string h = v6 ? "[" + o.host + "]" : o.host;
  if (o.port != 443) h += ":" + std::to_string(o.port);
  return h;
}

std::unexpected<TransportError> failure(std::string_view stage, const Origin& o,
                                        const boost::system::error_code& ec) {
  return std::unexpected(TransportError{std::string(stage) + " " + o.text + ": " + ec.message()});
}

}  // namespace

std::expected<Origin, std::string> parse_origin(std::string_view text) {
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::unexpected("не адрес сайта: " + std::string(text));
  const boost::urls::url_view& u = *parsed;
  if (u.scheme_id() != boost::urls::scheme::https) {
    return std::unexpected("адрес сайта должен начинаться с https://: " + std::string(text));
  }
  if (u.has_userinfo() || !u.encoded_path().empty() || u.has_query() || u.has_fragment() ||
      u.encoded_host().empty()) {
    return std::unexpected("адрес сайта — только схема, хост и порт: " + std::string(text));
  }
  Origin o;
  o.text = std::string(text);
  o.host = std::string(u.encoded_host_address());
  if (u.has_port()) {
    if (u.port_number() == 0) return std::unexpected("неверный порт: " + std::string(text));
    o.port = u.port_number();
  }
  return o;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  auto encode = [&out](std::string_view s) {
    for (unsigned char c : s) {
      if (std::isalnum(c) != 0 || c == '*' || c == '-' || c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 0x0f];
      }
    }
  };
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    encode(name);
    out += '=';
    encode(value);
  }
  return out;
}

struct HttpsClient::State {
  Origin origin;
  HttpsSettings settings;
  ssl::context tls{ssl::context::tls_client};
};

HttpsClient::HttpsClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpsClient::~HttpsClient() = default;

const Origin& HttpsClient::origin() const {
  return state_->origin;
}

std::expected<std::shared_ptr<HttpsClient>, std::string> HttpsClient::build(
    Origin origin, HttpsSettings settings) {
  auto state = std::make_unique<State>();
  boost::system::error_code ec;
  SSL_CTX_set_min_proto_version(state->tls.native_handle(), TLS1_2_VERSION);
  if (settings.ca_file.empty()) {
    state->tls.set_default_verify_paths(ec);
  } else {
    state->tls.load_verify_file(settings.ca_file, ec);
  }
  if (ec) return std::unexpected("trust store: " + ec.message());
  state->tls.set_verify_mode(ssl::verify_peer);
  state->origin = std::move(origin);
  state->settings = std::move(settings);
  return std::shared_ptr<HttpsClient>(new HttpsClient(std::move(state)));
}

net::awaitable<std::expected<HttpResponse, TransportError>> HttpsClient::send(HttpRequest request) {
  const Origin& o = state_->origin;
  auto ex = co_await net::this_coro::executor;
  const auto deadline = std::chrono::steady_clock::now() + state_->settings.time_limit;

  // The resolver has no time limit of its own: race it against the deadline.
  net::ip::tcp::resolver resolver(ex);
  net::steady_timer timer(ex, deadline);
  auto resolved = co_await (resolver.async_resolve(o.host, std::to_string(o.port), use_tuple) ||
                            timer.async_wait(use_tuple));
  if (resolved.index() == 1) {
    co_return failure("resolve", o, beast::error::timeout);
  }
  auto [resolve_ec, endpoints] = std::get<0>(std::move(resolved));
  if (resolve_ec) co_return failure("resolve", o, resolve_ec);

  beast::ssl_stream<beast::tcp_stream> stream(ex, state_->tls);
  // One absolute deadline covers connecting, the handshake, writing and reading.
  beast::get_lowest_layer(stream).expires_at(deadline);
  if (!is_ip_literal(o.host)) SSL_set_tlsext_host_name(stream.native_handle(), o.host.c_str());
  stream.set_verify_callback(ssl::host_name_verification(o.host));

  auto [connect_ec, endpoint] =
      co_await beast::get_lowest_layer(stream).async_connect(endpoints, use_tuple);
  if (connect_ec) co_return failure("connect", o, connect_ec);
  auto [handshake_ec] = co_await stream.async_handshake(ssl::stream_base::client, use_tuple);
  if (handshake_ec) co_return failure("TLS handshake", o, handshake_ec);

  http::request<http::string_body> req{verb_of(request.method), request.path, 11};
  req.set(http::field::host, host_header(o));
  req.set(http::field::user_agent, state_->settings.user_agent);
  for (const auto& [name, value] : request.headers) req.insert(name, value);
  if (request.content_type) {
    req.set(http::field::content_type, *request.content_type);
    req.body() = std::move(request.body);
  }
  req.prepare_payload();
  auto [write_ec, written] = co_await http::async_write(stream, req, use_tuple);
  if (write_ec) co_return failure("send", o, write_ec);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(body_limit);
  auto [header_ec, header_bytes] =
      co_await http::async_read_header(stream, buffer, parser, use_tuple);
  if (header_ec) co_return failure("receive", o, header_ec);

  HttpResponse response;
  response.status = static_cast<std::uint16_t>(parser.get().result_int());
  response.reason = std::string(http::obsolete_reason(parser.get().result()));
  if (!parser.is_done()) {
    auto [body_ec, body_bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
    if (body_ec) {
      response.body = failure("read body", o, body_ec);
      co_return response;
    }
  }
  response.body = std::move(parser.get().body());
  // The connection is not reused; closing without a TLS close_notify cannot
  // lose anything the reply still needed.
  beast::error_code ignored;
  beast::get_lowest_layer(stream).socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  co_return response;
}

}  // namespace talvor::cabinet
