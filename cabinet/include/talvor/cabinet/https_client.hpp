#pragma once
// The shared HTTPS transport bound to the account site: one request, one
// connection, ordinary certificate verification against the system's trust
// store (or one CA file), a total time limit from resolving the host until
// the body has been read, and failures told in the site client's words.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "talvor/https/request.hpp"
#include "talvor/json/secret.hpp"

namespace talvor::https {
class Transport;
}  // namespace talvor::https

namespace talvor::cabinet {

// The scheme, host and port of an https origin such as "https://ostel.com".
struct Origin {
  std::string text;  // as given, without a trailing slash
  std::string host;  // without the brackets of an IPv6 literal
  std::uint16_t port = 443;
};

// Accepts only "https://host" or "https://host:port": no path, query or user.
std::expected<Origin, std::string> parse_origin(std::string_view text);

struct HttpsSettings {
  std::chrono::milliseconds time_limit{20'000};
  std::string user_agent = "OSTEL-Talvor/1.6.1";
  // A PEM file of trusted CA certificates; empty trusts the system's store.
  std::string ca_file;
  // Replies larger than this are refused rather than held in memory.
  std::size_t reply_body_limit = std::size_t{64} << 20;
};

using Method = https::Method;

struct HttpRequest {
  Method method = Method::Get;
  std::string path;  // appended to the origin as it is
  // Sent as "Authorization: Bearer …", before the other headers; never shown.
  std::optional<json::Secret> bearer;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> content_type;  // set together with a body
  std::string body;
};

// A failure of the transport, with the text a user may read. Requests carry
// their credentials in headers and bodies, never in this text.
struct TransportError {
  std::string message;
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::string reason;  // the standard phrase of the status ("Conflict")
  // The body, or why it could not be read after the status arrived.
  std::expected<std::string, TransportError> body;
};

class HttpsClient {
 public:
  // Fails when the TLS configuration cannot be made (an unreadable CA file).
  static std::expected<std::shared_ptr<HttpsClient>, std::string> build(Origin origin,
                                                                        HttpsSettings settings);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  const Origin& origin() const;

  // Runs on the caller's executor. Fails when no status arrived in time.
  boost::asio::awaitable<std::expected<HttpResponse, TransportError>> send(HttpRequest request);

 private:
  HttpsClient(Origin origin, std::shared_ptr<const https::Transport> transport);
  Origin origin_;
  std::shared_ptr<const https::Transport> transport_;
};

// "a=1&b=x+y": names and values in application/x-www-form-urlencoded form.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace talvor::cabinet
