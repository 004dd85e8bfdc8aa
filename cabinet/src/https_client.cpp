/*
 * Checks and splits a site address into an origin, encodes form fields, and exchanges HTTP
 * requests with one origin over a shared TLS transport. build ties a transport to the origin's
 * host and port, and send repacks each request for that transport and its reply for the caller. An
 * exchange with no reply and a reply whose body was lost are reported in different places, both
 * worded with the origin's text.
 */
#include "talvor/cabinet/https_client.hpp"

#include <boost/url/parse.hpp>

#include <cctype>
#include <charconv>
#include <utility>

#include "talvor/https/transport.hpp"
#include "talvor/json/error_text.hpp"

namespace talvor::cabinet {

namespace net = boost::asio;

namespace {

// The words each stage of a failed exchange is told in, before the origin.
std::string_view stage_words(https::Stage stage) {
  switch (stage) {
    case https::Stage::Request:
      return "request";
    // Both stages share one wording, so the message alone does not tell them apart.
    case https::Stage::ServerName:
    case https::Stage::Handshake:
      return "TLS handshake";
    case https::Stage::Resolve:
      return "resolve";
    case https::Stage::Connect:
      return "connect";
    case https::Stage::Send:
      return "send";
    case https::Stage::Receive:
      return "receive";
    case https::Stage::ReadBody:
      return "read body";
  }
  // Serves a value that matches none of the cases; without it the function could end with no
  // result.
  return "request";
}

TransportError transport_error(const https::Failure& f, const Origin& o) {
  return TransportError{std::string(stage_words(f.stage)) + " " + o.text + ": " + f.cause};
}

// A port written as a decimal from 1 to 65535; anything else (empty, a sign,
// 0, a larger number) is none.
std::optional<std::uint16_t> port_number(std::string_view text) {
  // Wider than the result, so 99999 is read whole and refused by the range check; cast straight to
  // 16 bits it would become 34463.
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so "84x" is caught only by comparing end with the end
  // of the text.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

// The checks run from syntax to scheme to parts to port, and the first that fails picks the
// message. Without a written port, Origin's own default stays.
std::expected<Origin, std::string> parse_origin(std::string_view text) {
  // The setting may hold anything; the error quotes a bounded, printable copy.
  const std::string quoted = json::quoted_in_error(text, json::QuoteMark::AsIs);
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::unexpected("не адрес сайта: " + quoted);
  const boost::urls::url_view& u = *parsed;
  if (u.scheme_id() != boost::urls::scheme::https) {
    return std::unexpected("адрес сайта должен начинаться с https://: " + quoted);
  }
  if (u.has_userinfo() || !u.encoded_path().empty() || u.has_query() || u.has_fragment() ||
      u.encoded_host().empty()) {
    return std::unexpected("адрес сайта — только схема, хост и порт: " + quoted);
  }
  Origin o;
  o.text = std::string(text);
  o.host = std::string(u.encoded_host_address());
  if (u.has_port()) {
    // Read as a decimal here: a number that does not fit 16 bits must be
    // refused, not wrapped round to another port.
    const auto port = port_number(u.port());
    if (!port) return std::unexpected("неверный порт: " + quoted);
    o.port = *port;
  }
  return o;
}

// Works byte by byte: a space becomes "+", and ж, two bytes in UTF-8, becomes "%D0%B6". Pairs keep
// their order, and repeated names are kept.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  auto encode = [&out](std::string_view s) {
    // Unsigned, because isalnum must not get a negative value and the shifts below index hex.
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
    // Each written pair leaves at least "=", so an empty out means this is the first pair.
    if (!out.empty()) out += '&';
    encode(name);
    out += '=';
    encode(value);
  }
  return out;
}

HttpsClient::HttpsClient(Origin origin, std::shared_ptr<const https::Transport> transport)
    : origin_(std::move(origin)), transport_(std::move(transport)) {}
HttpsClient::~HttpsClient() = default;

const Origin& HttpsClient::origin() const {
  return origin_;
}

std::expected<std::shared_ptr<HttpsClient>, std::string> HttpsClient::build(
    Origin origin, HttpsSettings settings) {
  https::Settings shared{.peer_check = https::TrustStore{std::move(settings.ca_file)},
                         .time_limit = settings.time_limit,
                         .reply_body_limit = settings.reply_body_limit,
                         .user_agent = std::move(settings.user_agent)};
  // Reads origin before it is moved into the client below; the order matters.
  auto transport =
      https::Transport::create(https::Peer{origin.host, origin.port}, std::move(shared));
  if (!transport) return std::unexpected(std::move(transport).error());
  return std::shared_ptr<HttpsClient>(new HttpsClient(std::move(origin), std::move(*transport)));
}

// The coroutine uses origin_ after it resumes, so the client must live until it finishes.
net::awaitable<std::expected<HttpResponse, TransportError>> HttpsClient::send(HttpRequest request) {
  https::Request shared{.method = request.method,
                        .target = std::move(request.path),
                        .headers = {},
                        .bearer = std::move(request.bearer),
                        .body = std::nullopt,
                        .reading = {}};
  for (auto& [name, value] : request.headers) {
    shared.headers.push_back({std::move(name), std::move(value)});
  }
  // Without a content type, request.body is not sent at all.
  if (request.content_type) {
    shared.body = https::Body{std::move(*request.content_type), std::move(request.body)};
  }
  auto reply = co_await transport_->send(std::move(shared));
  if (!reply) co_return std::unexpected(transport_error(reply.error(), origin_));
  HttpResponse response;
  response.status = reply->status;
  response.reason = std::move(reply->reason);
  // A lost body does not fail the exchange: the status still reaches the caller, who decides what
  // it is worth.
  if (reply->body) {
    response.body = std::move(*reply->body);
  } else {
    response.body = std::unexpected(transport_error(reply->body.error(), origin_));
  }
  co_return response;
}

}  // namespace talvor::cabinet
