/*
 * Builds the requests to the account site's JSON API and sorts the answers into parsed values or
 * an ApiError. An endpoint method picks a path, an HTTP method and a body; request() adds the
 * token and the headers, and the client from site_client sends it. Reads are judged by
 * classify_read, changes by send_text, which also tells named refusals from plain server errors.
 * The one setting that changes after construction is the language, kept behind a lock and read as
 * each request is built.
 */
#include "talvor/cabinet/api.hpp"

#include <mutex>

#include "talvor/https/header.hpp"

namespace talvor::cabinet {

namespace net = boost::asio;

namespace {

// %5B%5D is "[]" percent-encoded: the query repeats strategy_ids[] once for each strategy.
constexpr std::string_view lab_lists_path =
    "/api/v1/strategy/lab-lists?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D=korrivane";

// The tail is appended as it stands and brings its own slash: favorite_path(7, "/report") gives
// "/api/v1/strategy/favorites/7/report".
std::string favorite_path(std::int64_t favorite_id, std::string_view tail = {}) {
  return "/api/v1/strategy/favorites/" + std::to_string(favorite_id) + std::string(tail);
}

std::string lab_list_path(std::int64_t list_id) {
  return "/api/v1/strategy/lab-lists/" + std::to_string(list_id);
}

ApiError transport(TransportError e) {
  return ApiError{ApiError::Transport{std::move(e)}};
}

// An error reply's body as text; a body that could not be read counts as empty.
std::string text_or_empty(const HttpResponse& r) {
  return r.body ? *r.body : std::string();
}

// Redirects count as failures too: 299 passes, 304 does not.
bool success(std::uint16_t status) {
  return status >= 200 && status <= 299;
}

// A none result where the site answered 404 to a read request.
template <class T>
ApiResult<std::optional<T>> none_on_404(ApiResult<T> r) {
  if (r) return std::optional<T>(std::move(*r));
  const auto* server = std::get_if<ApiError::Server>(&r.error().kind);
  // Just a 404 turns into none. An expired session, a lost connection or another status stays an
  // error, so a caller cannot mistake a failed read for a missing item.
  if (server != nullptr && server->status == 404) return std::optional<T>();
  return std::unexpected(std::move(r).error());
}

// Keeps whether the request succeeded and throws its value away, for deletions whose answer nobody
// needs.
template <class T>
ApiResult<void> dropped(ApiResult<T> r) {
  if (!r) return std::unexpected(std::move(r).error());
  return {};
}

// A read request's answer: the 2xx body text, or the failure it stands for.
ApiResult<std::string> classify_read(std::expected<HttpResponse, TransportError> response) {
  if (!response) return std::unexpected(transport(std::move(response).error()));
  // Tested before the general failure branch, which would otherwise report a 401 as a Server error
  // and hide that the user has to sign in again.
  if (response->status == 401) return std::unexpected(ApiError{ApiError::Unauthorized{}});
  // The status is judged before the body, so a 502 whose body was cut short is still reported as a
  // 502, with an empty message.
  if (!success(response->status)) {
    return std::unexpected(
        ApiError{ApiError::Server{response->status, readable_failure(text_or_empty(*response))}});
  }
  // On a success the body is the answer itself, so failing to read it is a transport error and not
  // an empty text.
  if (!response->body) return std::unexpected(transport(std::move(response->body).error()));
  return std::move(*response->body);
}

}  // namespace

// The numbers go in unchecked: page 2 with 50 per page gives "&page=2&per_page=50" between the
// sorting and the markets[] filters.
std::string library_path(std::uint32_t page, std::uint32_t per_page) {
  return "/api/v1/strategy/library?strategy_id=rsi_mr&sort=return_pct_per_month&direction=desc"
         "&page=" +
         std::to_string(page) + "&per_page=" + std::to_string(per_page) +
         "&markets%5B%5D=perp&markets%5B%5D=spot";
}

// The selector adds at most one filter at the end: nothing for All, "&list=none" for Unlisted,
// "&list=12" for List with list_id 12. list_id is read for List alone.
std::string favorites_path(std::uint32_t page, std::uint32_t per_page, ListSelector list) {
  std::string path =
      "/api/v1/strategy/favorites?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D=korrivane"
      "&sort=favorited_at&direction=desc&page=" +
      std::to_string(page) + "&per_page=" + std::to_string(per_page);
  switch (list.kind) {
    case ListSelector::Kind::All:
      break;
    case ListSelector::Kind::Unlisted:
      path += "&list=none";
      break;
    case ListSelector::Kind::List:
      path += "&list=" + std::to_string(list.list_id);
      break;
  }
  return path;
}

// The language and its lock sit in a shared cell, so copies of a client use one setting:
// set_locale on one changes the requests of the others.
CabinetApi::CabinetApi(std::string base, std::shared_ptr<HttpsClient> client)
    : base_(std::move(base)), client_(std::move(client)), locale_(std::make_shared<LocaleCell>()) {}

std::expected<CabinetApi, ClientBuildError> CabinetApi::production() {
  return build(site_origin(), HttpsSettings{});
}

std::expected<CabinetApi, ClientBuildError> CabinetApi::build(std::string_view origin,
                                                              HttpsSettings settings) {
  auto client = site_client(origin, std::move(settings));
  if (!client) return std::unexpected(std::move(client).error());
  return CabinetApi(std::string(origin), std::move(*client));
}

// Sets the language for later requests; no tag clears it. The tag is trimmed and checked first,
// and a refused one returns the reason and leaves the former language in force. " ru " is stored
// as "ru"; a tag that passes the check but trims to nothing is stored as no language, not as an
// empty header.
std::expected<void, std::string> CabinetApi::set_locale(std::optional<std::string_view> tag) {
  std::optional<std::string> value;
  if (tag) {
    const std::string_view trimmed = trim_unicode_space(*tag);
    if (auto refusal = https::header_value_refusal("Accept-Language", trimmed)) {
      return std::unexpected(std::move(*refusal));
    }
    if (!trimmed.empty()) value = std::string(trimmed);
  }
  // Taken after the checks and the copying, so requests being built elsewhere wait just for the
  // assignment.
  const std::unique_lock guard(locale_->lock);
  locale_->value = std::move(value);
  return {};
}

// Returns a copy made under the lock; a reference could see its string replaced by set_locale on
// another thread.
std::optional<std::string> CabinetApi::locale() const {
  const std::shared_lock guard(locale_->lock);
  return locale_->value;
}

// With no language set the header is left out altogether. A change of language does not touch
// requests already built.
HttpRequest CabinetApi::with_language(HttpRequest request) const {
  if (auto language = locale()) request.headers.emplace_back("Accept-Language", *language);
  return request;
}

HttpRequest CabinetApi::request(Method method, std::string path, const Secret& token) const {
  HttpRequest r;
  r.method = method;
  r.path = std::move(path);
  r.bearer = token;
  r.headers.emplace_back("Accept", "application/json");
  return with_language(std::move(r));
}

// The path and the token are taken by value because an awaitable does not run until it is awaited;
// references could outlive the caller's strings by then.
net::awaitable<ApiResult<std::string>> CabinetApi::get_text(std::string path, Secret token) const {
  co_return classify_read(co_await client_->send(request(Method::Get, std::move(path), token)));
}

net::awaitable<ApiResult<CabinetApi::Reply>> CabinetApi::send_text(
    Method method, std::string path, Secret token, std::optional<std::string> body) const {
  HttpRequest r = request(method, std::move(path), token);
  // No body means no content type either, as for deletions. An empty JSON object has to be passed
  // as "{}".
  if (body) {
    r.content_type = "application/json";
    r.body = std::move(*body);
  }
  auto response = co_await client_->send(std::move(r));
  if (!response) co_return std::unexpected(transport(std::move(response).error()));
  const std::uint16_t status = response->status;
  if (status == 401) co_return std::unexpected(ApiError{ApiError::Unauthorized{}});
  if (success(status)) {
    // A success whose body was cut short lost the site's answer (a link, the
    // settings after a change): it must not pass for an empty one.
    if (!response->body) co_return std::unexpected(transport(std::move(response->body).error()));
    co_return Reply{status, std::move(*response->body)};
  }
  const std::string text = text_or_empty(*response);
  // Any 409 is a refusal, whatever its body: refusal() falls back to a general kind when it cannot
  // parse the text.
  if (status == 409) co_return std::unexpected(ApiError{refusal(text)});
  // Has to come before the Server error below: a 404 naming share_not_found becomes Refused with
  // that kind, while another 404 stays Server with status 404.
  if (auto kind = named_refusal(status, text)) {
    co_return std::unexpected(
        ApiError{ApiError::Refused{*kind, std::nullopt, readable_failure(text)}});
  }
  co_return std::unexpected(ApiError{ApiError::Server{status, readable_failure(text)}});
}

CabinetApi::Await<UserInfo> CabinetApi::me(Secret token) const {
  co_return co_await get_json<UserInfo>("/api/v1/me", std::move(token));
}

CabinetApi::Await<LibraryPage> CabinetApi::library(Secret token, std::uint32_t page,
                                                   std::uint32_t per_page) const {
  co_return co_await get_json<LibraryPage>(library_path(page, per_page), std::move(token));
}

CabinetApi::Await<AddToLibrary> CabinetApi::add_to_library(Secret token,
                                                           std::int64_t favorite_id) const {
  co_return co_await send_json<AddToLibrary>(Method::Post, "/api/v1/strategy/library/add",
                                             std::move(token),
                                             json::to_text(AddToLibraryBody{favorite_id}));
}

CabinetApi::Await<FavoritesPage> CabinetApi::favorites(Secret token, std::uint32_t page,
                                                       std::uint32_t per_page,
                                                       ListSelector list) const {
  co_return co_await get_json<FavoritesPage>(favorites_path(page, per_page, list),
                                             std::move(token));
}

CabinetApi::Await<LookupResult> CabinetApi::lookup_favorite(
    Secret token, const FavoriteIdentity& identity) const {
  // The body is written before the first suspension, so identity must live until the coroutine
  // starts but is not used while the request is under way.
  std::string body = json::to_text(identity);
  co_return co_await send_json<LookupResult>(Method::Post, "/api/v1/strategy/favorites/lookup",
                                             std::move(token), std::move(body));
}

CabinetApi::Await<SaveResult> CabinetApi::save_rerun(Secret token,
                                                     const FavoriteCombo& combo) const {
  // As in lookup_favorite, combo is turned into text before the request is sent and is not read
  // afterwards.
  std::string body = json::to_text(combo);
  co_return co_await send_json<SaveResult>(Method::Post, "/api/v1/strategy/favorites/save-rerun",
                                           std::move(token), std::move(body));
}

// A 404 is not taken for success here: deleting a favorite the site does not know is reported as
// an error.
CabinetApi::Awaitable CabinetApi::delete_favorite(Secret token, std::int64_t favorite_id) const {
  co_return dropped(co_await send_json<json::OpaqueValue>(
      Method::Delete, favorite_path(favorite_id), std::move(token), std::nullopt));
}

// A 404 of this path comes back as none, whatever its body says.
CabinetApi::Await<std::optional<FavoriteReport>> CabinetApi::favorite_report(
    Secret token, std::int64_t favorite_id) const {
  co_return none_on_404(
      co_await get_json<FavoriteReport>(favorite_path(favorite_id, "/report"), std::move(token)));
}

CabinetApi::Await<FavoriteListSet> CabinetApi::set_favorite_list(
    Secret token, std::int64_t favorite_id, std::optional<std::int64_t> list_id) const {
  // The body is sent even when list_id is absent, so the site gets a request in that case too.
  co_return co_await send_json<FavoriteListSet>(Method::Put, favorite_path(favorite_id, "/list"),
                                                std::move(token),
                                                json::to_text(FavoriteListBody{list_id}));
}

CabinetApi::Await<std::optional<LabListsPage>> CabinetApi::lab_lists(Secret token) const {
  co_return none_on_404(
      co_await get_json<LabListsPage>(std::string(lab_lists_path), std::move(token)));
}

CabinetApi::Await<LabListEnvelope> CabinetApi::create_lab_list(Secret token, std::string name,
                                                               std::string color) const {
  std::string body = json::to_text(LabListBody{std::move(name), std::move(color)});
  co_return co_await send_json<LabListEnvelope>(Method::Post, "/api/v1/strategy/lab-lists",
                                                std::move(token), std::move(body));
}

// Both the name and the color are sent, so a caller changing one passes the other as it stands.
CabinetApi::Await<LabListEnvelope> CabinetApi::update_lab_list(Secret token, std::int64_t list_id,
                                                               std::string name,
                                                               std::string color) const {
  std::string body = json::to_text(LabListBody{std::move(name), std::move(color)});
  co_return co_await send_json<LabListEnvelope>(Method::Patch, lab_list_path(list_id),
                                                std::move(token), std::move(body));
}

CabinetApi::Awaitable CabinetApi::delete_lab_list(Secret token, std::int64_t list_id) const {
  co_return dropped(co_await send_json<json::OpaqueValue>(Method::Delete, lab_list_path(list_id),
                                                          std::move(token), std::nullopt));
}

// The body is the caller's own JSON, written out without a check of its fields.
CabinetApi::Await<ShareLink> CabinetApi::create_share(Secret token, json::Value body) const {
  co_return co_await send_json<ShareLink>(Method::Post, "/api/v1/strategy/shares", std::move(token),
                                          json::to_text(body));
}

// The code travels in the JSON body rather than in the path, so it needs no URL escaping.
CabinetApi::Await<SharedSetting> CabinetApi::open_share(Secret token, std::string code) const {
  std::string body = json::to_text(OpenShareBody{std::move(code)});
  co_return co_await send_json<SharedSetting>(Method::Post, "/api/v1/strategy/shares/open",
                                              std::move(token), std::move(body));
}

// The settings are not mapped to a typed record here; their meaning is left to the caller.
CabinetApi::Await<json::OpaqueValue> CabinetApi::notifications(Secret token) const {
  co_return co_await get_json<json::OpaqueValue>("/api/v1/notifications", std::move(token));
}

CabinetApi::Await<json::OpaqueValue> CabinetApi::update_notifications(Secret token,
                                                                      json::Value body) const {
  co_return co_await send_json<json::OpaqueValue>(Method::Put, "/api/v1/notifications",
                                                  std::move(token), json::to_text(body));
}

CabinetApi::Await<json::OpaqueValue> CabinetApi::link_telegram(Secret token) const {
  // The "{}" makes this a JSON request with an empty object; std::nullopt would send neither a
  // body nor a content type.
  co_return co_await send_json<json::OpaqueValue>(
      Method::Post, "/api/v1/notifications/telegram/link", std::move(token), std::string("{}"));
}

// Calls the client directly because classify_read gives back the text without the status: a 204
// would pass there as a success and then be decoded as a release. A 404 stays an error, unlike in
// favorite_report.
CabinetApi::Await<std::optional<TerminalRelease>> CabinetApi::latest_release(Secret token) const {
  auto response =
      co_await client_->send(request(Method::Get, "/api/v1/terminal/release/latest", token));
  // 204 means there is no release to offer; otherwise the ordinary read rules.
  if (response && response->status == 204) co_return std::nullopt;
  co_return read_reply<TerminalRelease>(classify_read(std::move(response)));
}

}  // namespace talvor::cabinet
