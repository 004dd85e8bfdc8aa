#pragma once
// The account site's REST client. It holds no session: every operation takes
// the access token and returns the record or one ApiError. Copies share the
// HTTPS client and the request language; operations run on the caller's
// executor and need the CabinetApi they were called on to outlive them.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <variant>

#include "talvor/cabinet/favorites.hpp"
#include "talvor/cabinet/https_client.hpp"
#include "talvor/cabinet/library.hpp"
#include "talvor/cabinet/secret.hpp"
#include "talvor/cabinet/site.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::cabinet {

struct ApiError {
  struct Transport {
    TransportError error;
  };
  struct Unauthorized {};
  struct Server {
    std::uint16_t status = 0;
    std::string message;
  };
  struct Refused {
    std::string kind;
    std::optional<std::string> retry_at;
    std::string message;
  };
  struct Decode {
    std::string message;
  };
  std::variant<Transport, Unauthorized, Server, Refused, Decode> kind;

  std::string display() const;
  // The variant's name and, for Server and Refused, its fields by name.
  std::string debug() const;
  // The transport's failure behind a Transport error, else none.
  const TransportError* source() const;
};

template <class T>
using ApiResult = std::expected<T, ApiError>;

// Which favourites a page holds.
struct ListSelector {
  enum class Kind : std::uint8_t { All, Unlisted, List };
  Kind kind = Kind::All;
  std::int64_t list_id = 0;

  static ListSelector all() { return {}; }
  static ListSelector unlisted() { return {Kind::Unlisted, 0}; }
  static ListSelector list(std::int64_t id) { return {Kind::List, id}; }
};

std::string library_path(std::uint32_t page, std::uint32_t per_page);
std::string favorites_path(std::uint32_t page, std::uint32_t per_page, ListSelector list);

// How an error reply's body becomes texts and kinds.
std::string readable_failure(std::string_view text);
ApiError::Refused refusal(std::string_view text);
std::optional<std::string> named_refusal(std::uint16_t status, std::string_view text);

class CabinetApi {
 public:
  // For the configured site (site_origin()), 20 s per request, the system's trust store.
  static std::expected<CabinetApi, ClientBuildError> production();
  static std::expected<CabinetApi, ClientBuildError> build(std::string_view origin,
                                                           HttpsSettings settings);

  // Absent, or empty after trimming, makes the language absent. A tag that
  // could not travel as a header value (a control character other than tab)
  // is refused, the language staying as it was; the refusal never holds it.
  std::expected<void, std::string> set_locale(std::optional<std::string_view> tag);
  std::optional<std::string> locale() const;
  // Adds Accept-Language when a language is set.
  HttpRequest with_language(HttpRequest request) const;

  const std::string& base() const { return base_; }

  // The two request shapes: the 2xx body text, or the classified failure.
  struct Reply {
    std::uint16_t status = 0;
    std::string text;
  };
  boost::asio::awaitable<ApiResult<std::string>> get_text(std::string path, Secret token) const;
  boost::asio::awaitable<ApiResult<Reply>> send_text(Method method, std::string path, Secret token,
                                                     std::optional<std::string> body) const;

  template <class T>
  boost::asio::awaitable<ApiResult<T>> get_json(std::string path, Secret token) const {
    co_return read_reply<T>(co_await get_text(std::move(path), std::move(token)));
  }
  template <class T>
  boost::asio::awaitable<ApiResult<T>> send_json(Method method, std::string path, Secret token,
                                                 std::optional<std::string> body) const {
    co_return sent_reply<T>(
        co_await send_text(method, std::move(path), std::move(token), std::move(body)));
  }

  using Awaitable = boost::asio::awaitable<ApiResult<void>>;
  template <class T>
  using Await = boost::asio::awaitable<ApiResult<T>>;

  Await<UserInfo> me(Secret token) const;
  Await<LibraryPage> library(Secret token, std::uint32_t page, std::uint32_t per_page) const;
  Await<AddToLibrary> add_to_library(Secret token, std::int64_t favorite_id) const;
  Await<FavoritesPage> favorites(Secret token, std::uint32_t page, std::uint32_t per_page,
                                 ListSelector list) const;
  Await<LookupResult> lookup_favorite(Secret token, const FavoriteIdentity& identity) const;
  Await<SaveResult> save_rerun(Secret token, const FavoriteCombo& combo) const;
  Awaitable delete_favorite(Secret token, std::int64_t favorite_id) const;
  Await<std::optional<FavoriteReport>> favorite_report(Secret token,
                                                       std::int64_t favorite_id) const;
  Await<FavoriteListSet> set_favorite_list(Secret token, std::int64_t favorite_id,
                                           std::optional<std::int64_t> list_id) const;
  Await<std::optional<LabListsPage>> lab_lists(Secret token) const;
  Await<LabListEnvelope> create_lab_list(Secret token, std::string name, std::string color) const;
  Await<LabListEnvelope> update_lab_list(Secret token, std::int64_t list_id, std::string name,
                                         std::string color) const;
  Awaitable delete_lab_list(Secret token, std::int64_t list_id) const;
  Await<ShareLink> create_share(Secret token, json::Value body) const;
  Await<SharedSetting> open_share(Secret token, std::string code) const;
  Await<json::OpaqueValue> notifications(Secret token) const;
  Await<json::OpaqueValue> update_notifications(Secret token, json::Value body) const;
  Await<json::OpaqueValue> link_telegram(Secret token) const;
  Await<std::optional<TerminalRelease>> latest_release(Secret token) const;

 private:
  struct LocaleCell {
    mutable std::shared_mutex lock;
    std::optional<std::string> value;
  };

  CabinetApi(std::string base, std::shared_ptr<HttpsClient> client);

  HttpRequest request(Method method, std::string path, const Secret& token) const;

  // A read request's 2xx text that does not decode is Decode.
  template <class T>
  static ApiResult<T> read_reply(ApiResult<std::string> text) {
    if (!text) return std::unexpected(std::move(text).error());
    auto value = json::from_text<T>(*text);
    if (!value) return std::unexpected(ApiError{ApiError::Decode{value.error().message}});
    return std::move(*value);
  }
  // A send request's 2xx text that does not decode is Server; blank reads as null.
  template <class T>
  static ApiResult<T> sent_reply(ApiResult<Reply> reply) {
    if (!reply) return std::unexpected(std::move(reply).error());
    const bool blank = trim_unicode_space(reply->text).empty();
    auto value = json::from_text<T>(blank ? std::string_view("null") : reply->text);
    if (!value) {
      return std::unexpected(ApiError{
          ApiError::Server{reply->status, "не удалось разобрать ответ: " + value.error().message}});
    }
    return std::move(*value);
  }

  std::string base_;
  std::shared_ptr<HttpsClient> client_;
  std::shared_ptr<LocaleCell> locale_;
};

}  // namespace talvor::cabinet
