/*
 * Runs the OAuth device flow, token refresh and revocation against the site as form posts. Each
 * operation fills a Form, sends it through post, and turns the reply into a decoded value or an
 * OAuthError that keeps a failed exchange, a site error and an unreadable body apart.
 * start_device_flow comes first, and its device code is then given to poll, which asks once per
 * call. poll returns OAuth error codes as outcomes, where the other operations return them as
 * errors.
 */
#include "talvor/cabinet/oauth.hpp"

#include <chrono>

#include "talvor/cabinet/link.hpp"

namespace talvor::cabinet {

namespace net = boost::asio;

namespace {

constexpr std::string_view device_code_grant = "urn:ietf:params:oauth:grant-type:device_code";

bool success(std::uint16_t status) {
  return status >= 200 && status <= 299;
}

std::string status_line(const HttpResponse& r) {
  return std::to_string(r.status) + " " + r.reason;
}

// The body read as T; a body that could not be read fails like one that does not decode.
template <class T>
std::expected<T, std::string> body_as(const HttpResponse& r) {
  // A body lost in transit is kept in the response by HttpsClient::send, so it has to be checked
  // before decoding.
  if (!r.body) return std::unexpected(r.body.error().message);
  auto value = json::from_text<T>(*r.body);
  if (!value) return std::unexpected(value.error().message);
  return std::move(*value);
}

OAuthError bad(std::string text) {
  return OAuthError{OAuthError::Bad{std::move(text)}};
}

OAuthError transport(TransportError e) {
  return OAuthError{OAuthError::Transport{std::move(e)}};
}

// A 2xx reply read as T, an error reply mapped; `what` names the body in Bad.
template <class T>
OAuthResult<T> read_success(std::expected<HttpResponse, TransportError> response,
                            std::string_view what) {
  // The order matters: a reply must exist before its status is read, and an error reply must not
  // be decoded as T.
  if (!response) return std::unexpected(transport(std::move(response).error()));
  if (!success(response->status)) return std::unexpected(map_error_response(*response));
  auto value = body_as<T>(*response);
  if (!value) return std::unexpected(bad(std::string(what) + " body: " + value.error()));
  return std::move(*value);
}

// Codes are compared exactly. An unknown one is carried in Other, so poll still returns an outcome
// for it.
PollOutcome outcome_of_error(std::string error) {
  if (error == "authorization_pending") return {PollOutcome::Pending{}};
  if (error == "slow_down") return {PollOutcome::SlowDown{}};
  if (error == "access_denied") return {PollOutcome::Denied{}};
  if (error == "expired_token") return {PollOutcome::Expired{}};
  if (error == "invalid_grant") return {PollOutcome::InvalidGrant{}};
  return {PollOutcome::Other{std::move(error)}};
}

}  // namespace

// Used by every operation but poll. A 409 is read only as a device limit: if its body does not
// decode, the result is Bad, even if it would fit the general error body.
OAuthError map_error_response(const HttpResponse& response) {
  if (response.status == 409) {
    auto limit = body_as<DeviceLimitErrorBody>(response);
    if (limit) return OAuthError{OAuthError::DeviceLimit{std::move(*limit)}};
    return bad("HTTP " + status_line(response) + " с неразбираемым телом 409");
  }
  auto body = body_as<OAuthErrorBody>(response);
  if (body) {
    return OAuthError{
        OAuthError::Server{std::move(body->error), std::move(body->error_description)}};
  }
  // Tells the status but not why decoding failed, as in "HTTP 502 Bad Gateway" followed by this
  // text.
  return bad("HTTP " + status_line(response) + " без разбираемого тела ошибки");
}

OAuthClient::OAuthClient(std::string base, std::shared_ptr<HttpsClient> client)
    : base_(std::move(base)), client_(std::move(client)) {}

// The origin setting is read during this call, so a change to it does not reach a client already
// built.
std::expected<OAuthClient, ClientBuildError> OAuthClient::production() {
  HttpsSettings settings;
  settings.time_limit = std::chrono::seconds(15);
  return build(site_origin(), std::move(settings));
}

std::expected<OAuthClient, ClientBuildError> OAuthClient::build(std::string_view origin,
                                                                HttpsSettings settings) {
  auto client = site_client(origin, std::move(settings));
  if (!client) return std::unexpected(std::move(client).error());
  return OAuthClient(std::string(origin), std::move(*client));
}

// The awaited HTTPS client is kept alive by client_, so this object must outlive the call.
net::awaitable<std::expected<HttpResponse, TransportError>> OAuthClient::post(std::string path,
                                                                              Form form) const {
  HttpRequest r;
  r.method = Method::Post;
  r.path = std::move(path);
  r.headers.emplace_back("Accept", "application/json");
  // HttpsClient::send drops a body that has no content type, so without this line the form would
  // not go out.
  r.content_type = "application/x-www-form-urlencoded";
  r.body = form_encode(form);
  co_return co_await client_->send(std::move(r));
}

net::awaitable<OAuthResult<DeviceCodeResponse>> OAuthClient::start_device_flow(
    std::string device_name, std::string device_platform) const {
  // Built before the co_await: g++ 12 cannot hold an initializer list across one.
  Form form;
  form.emplace_back("client_id", client_id);
  form.emplace_back("device_name", std::move(device_name));
  form.emplace_back("device_platform", std::move(device_platform));
  auto response = co_await post("/oauth/device/code", std::move(form));
  auto code = read_success<DeviceCodeResponse>(std::move(response), "device_code");
  // The interface opens these pages in the browser.
  if (code && !is_https_link(code->verification_uri)) {
    co_return std::unexpected(bad("device_code body: verification_uri is not an https address"));
  }
  if (code && !is_https_link(code->verification_uri_complete)) {
    co_return std::unexpected(
        bad("device_code body: verification_uri_complete is not an https address"));
  }
  co_return code;
}

// Here a refused refresh token arrives as a Server error holding the site's code; only poll has an
// InvalidGrant outcome.
net::awaitable<OAuthResult<TokenPair>> OAuthClient::refresh(Secret refresh_token) const {
  Form form;
  form.emplace_back("client_id", client_id);
  form.emplace_back("grant_type", "refresh_token");
  form.emplace_back("refresh_token", refresh_token.reveal());
  auto response = co_await post("/oauth/token", std::move(form));
  co_return read_success<TokenPair>(std::move(response), "refresh");
}

// Does not use read_success, because a 2xx is enough: its body is not looked at and may be empty.
net::awaitable<OAuthResult<void>> OAuthClient::revoke(Secret token) const {
  Form form;
  form.emplace_back("token", token.reveal());
  auto response = co_await post("/oauth/revoke", std::move(form));
  if (!response) co_return std::unexpected(transport(std::move(response).error()));
  if (!success(response->status)) co_return std::unexpected(map_error_response(*response));
  co_return OAuthResult<void>{};
}

// Sends one request and does not wait or repeat; after Pending or SlowDown the caller decides when
// to ask again.
net::awaitable<OAuthResult<PollOutcome>> OAuthClient::poll(Secret device_code) const {
  Form form;
  form.emplace_back("client_id", client_id);
  form.emplace_back("grant_type", device_code_grant);
  form.emplace_back("device_code", device_code.reveal());
  auto response = co_await post("/oauth/token", std::move(form));
  if (!response) co_return std::unexpected(transport(std::move(response).error()));
  if (success(response->status)) {
    auto tokens = body_as<TokenPair>(*response);
    if (!tokens) co_return std::unexpected(bad("token body: " + tokens.error()));
    co_return PollOutcome{PollOutcome::Approved{std::move(*tokens)}};
  }
  // Checked before the general error body, so that the limit's details reach the caller as an
  // outcome and not as an error.
  if (response->status == 409) {
    auto limit = body_as<DeviceLimitErrorBody>(*response);
    if (!limit) co_return std::unexpected(bad("device_limit body: " + limit.error()));
    co_return PollOutcome{PollOutcome::DeviceLimit{std::move(*limit)}};
  }
  // Waiting for the user is an error reply too, so any other status lands here. Even a 500 becomes
  // an outcome if its body decodes; otherwise the result is Bad.
  auto body = body_as<OAuthErrorBody>(*response);
  if (!body) co_return std::unexpected(bad("oauth error body: " + body.error()));
  co_return outcome_of_error(std::move(body->error));
}

// The wording for the user. The description is added after a dash only when the site sent one.
std::string OAuthError::display() const {
  struct DisplayText {
    std::string operator()(const Transport& e) const {
      return "нет связи с сайтом OSTEL: " + e.error.message;
    }
    std::string operator()(const Server& e) const {
      return "сайт вернул ошибку: " + e.error + (e.description ? " — " + *e.description : "");
    }
    std::string operator()(const DeviceLimit& e) const {
      return "достигнут лимит устройств (" + std::to_string(e.body.limit) + ")";
    }
    std::string operator()(const Bad& e) const { return "неожиданный ответ сайта: " + e.text; }
  };
  return std::visit(DisplayText{}, kind);
}

// Texts are written as JSON strings, so quotes and line breaks inside them are escaped and the
// result stays on one line.
std::string OAuthError::debug() const {
  struct DebugText {
    std::string operator()(const Transport& e) const {
      return "Transport(" + json::to_text(e.error.message) + ")";
    }
    std::string operator()(const Server& e) const {
      return "Server { error: " + json::to_text(e.error) + ", description: " +
             (e.description ? "Some(" + json::to_text(*e.description) + ")" : "None") + " }";
    }
    std::string operator()(const DeviceLimit& e) const {
      return "DeviceLimit(" + json::to_text(e.body) + ")";
    }
    std::string operator()(const Bad& e) const { return "Bad(" + json::to_text(e.text) + ")"; }
  };
  return std::visit(DebugText{}, kind);
}

// The pointer leads into this error and must not be used after it is gone; the kinds other than
// Transport give null.
const TransportError* OAuthError::source() const {
  const auto* t = std::get_if<Transport>(&kind);
  return t != nullptr ? &t->error : nullptr;
}

}  // namespace talvor::cabinet
