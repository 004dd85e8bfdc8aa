#pragma once
// This device's sign-in at the account site. It owns the site's two clients,
// keeps the current token pair in memory and the refresh token in the
// keychain slot cabinet_refresh_token (the user is signed in exactly while
// the slot holds one), and gives every account-site command a valid access
// token: a refresh when no pair is held, one more after the site answers
// 401, and a sign-out when the site says the sign-in is gone.
//
// One lock guards the pair and every change of the stored refresh token: at
// most one refresh runs at a time (tasks that need a token meanwhile wait and
// reuse its pair), and a sign-out cannot interleave with a refresh, so no
// refresh token outlives it.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>

#include "talvor/backend/async_mutex.hpp"
#include "talvor/backend/error_chain.hpp"
#include "talvor/backend/markers.hpp"
#include "talvor/backend/store.hpp"
#include "talvor/cabinet/api.hpp"
#include "talvor/cabinet/oauth.hpp"

namespace talvor::backend {

class Session {
 public:
  using Token = std::optional<cabinet::Secret>;

  // For the configured site with the system's trust store; fails when a
  // client cannot be built (an origin that is not "https://host[:port]").
  static Chained<std::shared_ptr<Session>> create(std::shared_ptr<Store> store);

  Session(cabinet::OAuthClient oauth, cabinet::CabinetApi api, std::shared_ptr<Store> store);

  const cabinet::OAuthClient& oauth() const { return oauth_; }
  // Copies share the HTTPS client and the request language.
  const cabinet::CabinetApi& api() const { return api_; }
  cabinet::CabinetApi& api() { return api_; }

  // The held pair's access token, else a refresh with the stored refresh
  // token; none when nobody is signed in or the site has just revoked the
  // sign-in (the slot is then emptied). A keychain failure, or a refresh
  // failure other than a revoked sign-in (inside "refresh session"), fails.
  boost::asio::awaitable<Chained<Token>> access_token();

  // Drops the held pair, then as access_token.
  boost::asio::awaitable<Chained<Token>> refresh_now();

  // Runs one account-site operation with a token: LoginRequired without one;
  // after a 401 one refresh (SessionExpired when it yields no token) and one
  // more attempt, whose result stands. A failure holds the ApiError as its cause.
  //   co_await session.with_token<cabinet::UserInfo>(
  //       [](const cabinet::CabinetApi& api, cabinet::Secret t) { return api.me(std::move(t)); });
  template <class T, class Operation>
  boost::asio::awaitable<Chained<T>> with_token(Operation operation) {
    auto token = co_await access_token();
    if (!token) co_return std::unexpected(std::move(token).error());
    if (!*token) co_return std::unexpected(ErrorChain::of(LoginRequired{}));
    cabinet::ApiResult<T> first = co_await attempt<T>(operation, std::move(**token));
    if (first || !std::holds_alternative<cabinet::ApiError::Unauthorized>(first.error().kind)) {
      co_return chained(std::move(first));
    }
    auto renewed = co_await refresh_now();
    if (!renewed) co_return std::unexpected(std::move(renewed).error());
    if (!*renewed) co_return std::unexpected(ErrorChain::of(SessionExpired{}));
    co_return chained(co_await attempt<T>(operation, std::move(**renewed)));
  }

  // An approved device sign-in: stores its refresh token, then holds the pair.
  // A failed store fails inside "store refresh token" and holds nothing.
  boost::asio::awaitable<Chained<void>> adopt(cabinet::TokenPair pair);

  // Revokes the refresh token at the site as far as it can (its outcome is
  // ignored) and wipes the local state: the three slots and the settings.
  // Fails only when the settings cannot be written.
  boost::asio::awaitable<Chained<void>> logout();

 private:
  // Each attempt works on its own copy of the client, alive until it ends.
  template <class T, class Operation>
  boost::asio::awaitable<cabinet::ApiResult<T>> attempt(Operation& operation,
                                                        cabinet::Secret token) const {
    const cabinet::CabinetApi api = api_;
    co_return co_await operation(api, std::move(token));
  }

  template <class T>
  static Chained<T> chained(cabinet::ApiResult<T> result) {
    if (!result) return std::unexpected(ErrorChain::of(std::move(result).error()));
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(*result);
    }
  }

  // access_token's work, with the pair lock held.
  boost::asio::awaitable<Chained<Token>> token_locked();
  boost::asio::awaitable<Chained<Token>> refresh_locked(cabinet::Secret refresh_token,
                                                        bool may_retry);

  cabinet::OAuthClient oauth_;
  cabinet::CabinetApi api_;
  std::shared_ptr<Store> store_;
  AsyncMutex pair_lock_;
  std::optional<cabinet::TokenPair> pair_;  // guarded by pair_lock_
};

}  // namespace talvor::backend
