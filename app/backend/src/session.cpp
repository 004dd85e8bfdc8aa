#include "talvor/backend/session.hpp"

#include <array>
#include <string_view>

#include "talvor/backend/logging.hpp"

namespace talvor::backend {

namespace net = boost::asio;

namespace {

constexpr std::string_view log_target = "talvor::backend::session";
constexpr Slot refresh_slot = Slot::CabinetRefreshToken;

ErrorChain build_failure(const cabinet::ClientBuildError& error) {
  return ErrorChain::message(error.cause).context(error.context);
}

// The error names with which the site says it no longer accepts this sign-in.
const std::string* revoked_grant(const cabinet::OAuthError& error) {
  static constexpr std::array<std::string_view, 4> names = {
      "invalid_grant", "invalid_token", "invalid_client", "unauthorized_client"};
  const auto* server = std::get_if<cabinet::OAuthError::Server>(&error.kind);
  if (server == nullptr) return nullptr;
  for (std::string_view name : names) {
    if (server->error == name) return &server->error;
  }
  return nullptr;
}

}  // namespace

Chained<std::shared_ptr<Session>> Session::create(std::shared_ptr<Store> store) {
  auto oauth = cabinet::OAuthClient::production();
  if (!oauth) return std::unexpected(build_failure(oauth.error()));
  auto api = cabinet::CabinetApi::production();
  if (!api) return std::unexpected(build_failure(api.error()));
  return std::make_shared<Session>(std::move(*oauth), std::move(*api), std::move(store));
}

Session::Session(cabinet::OAuthClient oauth, cabinet::CabinetApi api, std::shared_ptr<Store> store)
    : oauth_(std::move(oauth)), api_(std::move(api)), store_(std::move(store)) {}

net::awaitable<Chained<Session::Token>> Session::access_token() {
  const auto held = co_await pair_lock_.lock();
  co_return co_await token_locked();
}

net::awaitable<Chained<Session::Token>> Session::refresh_now() {
  {
    const auto held = co_await pair_lock_.lock();
    pair_.reset();
  }
  co_return co_await access_token();
}

net::awaitable<Chained<Session::Token>> Session::token_locked() {
  if (pair_) co_return Token(pair_->access_token);
  auto stored = store_->secret(refresh_slot);
  if (!stored) co_return std::unexpected(std::move(stored).error());
  if (!*stored) co_return Token();
  co_return co_await refresh_locked(std::move(**stored), true);
}

net::awaitable<Chained<Session::Token>> Session::refresh_locked(cabinet::Secret refresh_token,
                                                                bool may_retry) {
  auto refreshed = co_await oauth_.refresh(refresh_token);
  if (refreshed) {
    // The site has rotated the refresh token: the old one is spent, so the
    // new one is stored before the pair is used. Unstored, it is dropped.
    if (auto kept = store_->set_secret(refresh_slot, refreshed->refresh_token); !kept) {
      co_return std::unexpected(std::move(kept).error());
    }
    pair_ = std::move(*refreshed);
    co_return Token(pair_->access_token);
  }
  const std::string* revoked = revoked_grant(refreshed.error());
  if (revoked == nullptr) {
    co_return std::unexpected(
        ErrorChain::of(std::move(refreshed).error()).context("refresh session"));
  }

  // Another program on this desktop (the command runner beside the window)
  // shares the keychain and may have refreshed meanwhile: then this token
  // lost the race and was refused as spent, while the slot holds a good one.
  // Only the token that was refused is ever cleared.
  store_->forget_cached();
  auto now = store_->secret(refresh_slot);
  if (!now) co_return std::unexpected(std::move(now).error());
  if (*now && **now != refresh_token) {
    if (may_retry) co_return co_await refresh_locked(std::move(**now), false);
    co_return Token();
  }

  log::info(log_target, "sign-in revoked on the cabinet side — signing out", {{"error", *revoked}});
  if (!*now) co_return Token();
  if (auto cleared = store_->clear_secret(refresh_slot); !cleared) {
    co_return std::unexpected(std::move(cleared).error());
  }
  co_return Token();
}

net::awaitable<Chained<void>> Session::adopt(cabinet::TokenPair pair) {
  // Stored under the lock, so a refresh of the sign-in before it, still in
  // flight, cannot store its rotated token over this one.
  const auto held = co_await pair_lock_.lock();
  if (auto kept = store_->set_secret(refresh_slot, pair.refresh_token); !kept) {
    co_return std::unexpected(std::move(kept).error().context("store refresh token"));
  }
  pair_ = std::move(pair);
  co_return Chained<void>{};
}

net::awaitable<Chained<void>> Session::logout() {
  // The wipe happens with the lock held: a task waiting for a token then
  // finds the slot empty, instead of refreshing with a token that the
  // sign-out was about to delete and storing the next one after the wipe.
  const auto held = co_await pair_lock_.lock();
  std::optional<cabinet::Secret> to_revoke;
  if (pair_) {
    to_revoke = std::move(pair_->refresh_token);
    pair_.reset();
  } else if (auto stored = store_->secret(refresh_slot); stored && *stored) {
    to_revoke = std::move(**stored);
  }
  if (to_revoke) (void)co_await oauth_.revoke(std::move(*to_revoke));
  co_return store_->wipe();
}

}  // namespace talvor::backend
