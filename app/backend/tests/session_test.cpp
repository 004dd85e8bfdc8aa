// The account session against the stand-in site over TLS: one refresh at a
// time, the repeat after a 401, revoked sign-ins, and sign-out.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <vector>

#include "account_fixture.hpp"

namespace talvor::backend::test_support {
namespace {

using test_support::PrintTo;

using namespace std::chrono_literals;
using cabinet::ApiResult;
using cabinet::CabinetApi;
using cabinet::Secret;

using Op = MemoryKeychain::Operation;

// The signed-in user's record: the request every test makes through the session.
net::awaitable<Chained<cabinet::UserInfo>> me(Session& session) {
  co_return co_await session.with_token<cabinet::UserInfo>(
      [](const CabinetApi& api, Secret token) { return api.me(std::move(token)); });
}

// A failed result as the interface would receive it.
template <class T>
std::string command_error_of(const Chained<T>& result) {
  if (result) return "success";
  return json::to_text(CommandError::from_chain(result.error()));
}

class SessionTest : public AccountTest {
 protected:
  std::optional<std::string> stored() const { return keychain_->peek(Slot::CabinetRefreshToken); }
  Chained<cabinet::UserInfo> ask_me() { return run(me(*session_)); }
  Chained<Session::Token> token() { return run(session_->access_token()); }
  void paired_server() {
    Settings settings;
    settings.vps = VpsRecord{"203.0.113.5", 22, 8443, "", "ab", ""};
    settings.cabinet_locale = "ru";
    ASSERT_TRUE(store_->save(settings));
    keychain_->put(Slot::DaemonPairingToken, "daemon-token-kept");
  }
};

TEST_F(SessionTest, FirstRequestAfterAStartRefreshesOnceStoresTheRotatedTokenAndReusesThePair) {
  const auto pair = signed_in_idle();
  site_.clear_requests();

  ASSERT_TRUE(ask_me());
  ASSERT_TRUE(ask_me());

  EXPECT_EQ(seen("POST", "/oauth/token"), 1);
  EXPECT_EQ(seen("GET", "/api/v1/me"), 2);
  ASSERT_TRUE(stored());
  EXPECT_NE(*stored(), pair.refresh_token.reveal());
  remember_secret(*stored());
}

TEST_F(SessionTest, TenConcurrentRequestsWithNoPairHeldMakeExactlyOneRefresh) {
  signed_in_idle();
  site_.clear_requests();

  std::vector<std::future<Chained<cabinet::UserInfo>>> calls;
  for (int i = 0; i < 10; ++i) {
    calls.push_back(net::co_spawn(runtime_.executor(), me(*session_), net::use_future));
  }
  for (auto& c : calls) EXPECT_TRUE(c.get());

  EXPECT_EQ(seen("POST", "/oauth/token"), 1);
  EXPECT_EQ(seen("GET", "/api/v1/me"), 10);
}

TEST_F(SessionTest, WithoutAStoredTokenEveryRequestIsLoginRequiredAndNothingIsSent) {
  site_.clear_requests();
  EXPECT_EQ(command_error_of(ask_me()),
            R"({"code":"login_required","message":"нужно войти в аккаунт OSTEL"})");
  EXPECT_TRUE(site_.requests().empty());
}

struct UnauthorizedCase {
  const char* name;
  int times_401;
  const char* outcome;
  int refreshes;
  int requests;
};

class Unauthorized : public SessionTest, public testing::WithParamInterface<UnauthorizedCase> {};

TEST_P(Unauthorized, RefreshesOnceAndRepeatsOnce) {
  const auto& c = GetParam();
  ASSERT_TRUE(run(session_->adopt(sign_in_at_site())));
  site_.clear_requests();
  site_.fault({.method = "GET",
               .path = "/api/v1/me",
               .status = 401,
               .body = R"({"message":"Unauthenticated."})",
               .times = c.times_401});

  const auto result = ask_me();

  EXPECT_EQ(result ? "success" : command_error_of(result), c.outcome);
  EXPECT_EQ(seen("POST", "/oauth/token"), c.refreshes);
  EXPECT_EQ(seen("GET", "/api/v1/me"), c.requests);
  ASSERT_TRUE(stored());
  remember_secret(*stored());
}

INSTANTIATE_TEST_SUITE_P(
    Session, Unauthorized,
    testing::Values(UnauthorizedCase{"once_then_success", 1, "success", 1, 2},
                    UnauthorizedCase{"twice_gives_session_expired", 2,
                                     R"({"code":"session_expired","message":"сессия истекла"})", 1,
                                     2}),
    [](const auto& p) { return std::string(p.param.name); });

// The site no longer accepts the stored sign-in: signed out here too, on the
// first attempt or on the refresh after a 401; the server record stays.
struct RevokedCase {
  const char* name;
  bool after_401;
  const char* outcome;
};

class Revoked : public SessionTest, public testing::WithParamInterface<RevokedCase> {};

TEST_P(Revoked, EmptiesTheSlotAndKeepsEverythingElse) {
  const auto& c = GetParam();
  paired_server();
  const auto pair = sign_in_at_site();
  keychain_->put(Slot::CabinetRefreshToken, pair.refresh_token.reveal());
  if (c.after_401) {
    ASSERT_TRUE(run(session_->adopt(pair)));
    site_.fault({.method = "GET", .path = "/api/v1/me", .status = 401});
  }
  ASSERT_TRUE(run(session_->oauth().revoke(pair.refresh_token)));

  EXPECT_EQ(command_error_of(ask_me()), c.outcome);
  EXPECT_FALSE(stored());
  EXPECT_EQ(keychain_->peek(Slot::DaemonPairingToken), "daemon-token-kept");
  EXPECT_TRUE(store_->load().vps);
  EXPECT_EQ(store_->load().cabinet_locale, "ru");
}

INSTANTIATE_TEST_SUITE_P(
    Session, Revoked,
    testing::Values(
        RevokedCase{"on_the_first_attempt", false,
                    R"({"code":"login_required","message":"нужно войти в аккаунт OSTEL"})"},
        RevokedCase{"on_the_refresh_after_a_401", true,
                    R"({"code":"session_expired","message":"сессия истекла — войдите заново"})"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SessionTest, AnotherRefreshFailureKeepsTheSignIn) {
  const auto pair = signed_in_idle();
  site_.fault({.method = "POST",
               .path = "/oauth/token",
               .status = 400,
               .body = R"({"error":"invalid_request","error_description":"try later"})"});
  const auto refused = ask_me();
  EXPECT_EQ(
      command_error_of(refused),
      R"({"code":"cabinet_oauth","params":{"detail":"сайт вернул ошибку: invalid_request — try later"},)"
      R"("message":"сайт вернул ошибку: invalid_request — try later"})");
  EXPECT_EQ(stored(), pair.refresh_token.reveal());

  // The next request tries again with the same token.
  EXPECT_TRUE(ask_me());
  remember_secret(*stored());
}

TEST_F(SessionTest, ASiteThatCannotBeReachedKeepsTheSignIn) {
  const auto pair = signed_in_idle();
  session_ = session_for("https://127.0.0.1:1");
  const auto result = ask_me();
  ASSERT_FALSE(result);
  EXPECT_EQ(CommandError::from_chain(result.error()).code, "cabinet_unreachable");
  EXPECT_EQ(result.error().causes().front().text, "refresh session");
  EXPECT_EQ(stored(), pair.refresh_token.reveal());
}

TEST_F(SessionTest, ARotatedTokenThatCannotBeStoredIsNotHeld) {
  const auto pair = signed_in_idle();
  keychain_->refuse(Op::Set, "locked collection");

  EXPECT_EQ(CommandError::from_chain(token().error()).code, "client_internal");
  EXPECT_EQ(stored(), pair.refresh_token.reveal());

  keychain_->accept(Op::Set);
  site_.clear_requests();
  (void)token();  // no pair was held: this one goes to the site again
  EXPECT_EQ(seen("POST", "/oauth/token"), 1);
}

// The command runner beside the window shares the keychain: when it has
// refreshed meanwhile, the token this process still had is refused as spent,
// and the newer one in the keychain must survive that refusal.
TEST_F(SessionTest, ARefreshThatLostTheRaceToAnotherProgramNeverWipesTheKeychain) {
  const auto first = signed_in_idle();
  ASSERT_TRUE(store_->secret(Slot::CabinetRefreshToken));  // cached here
  auto other = run(session_->oauth().refresh(first.refresh_token));
  ASSERT_TRUE(other);
  remember_secret(other->access_token.reveal());
  remember_secret(other->refresh_token.reveal());
  keychain_->put(Slot::CabinetRefreshToken, other->refresh_token.reveal());
  site_.clear_requests();

  EXPECT_TRUE(ask_me());

  EXPECT_EQ(seen("POST", "/oauth/token"), 2);
  ASSERT_TRUE(stored());
  EXPECT_NE(*stored(), first.refresh_token.reveal());
  EXPECT_NE(*stored(), other->refresh_token.reveal());
}

TEST_F(SessionTest, AdoptStoresTheTokenBeforeHoldingThePair) {
  const auto pair = sign_in_at_site();
  keychain_->refuse(Op::Set, "locked collection");
  const auto refused = run(session_->adopt(pair));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().causes().front().text, "store refresh token");
  EXPECT_EQ(token().value(), std::nullopt);  // nothing held, nothing stored

  keychain_->accept(Op::Set);
  ASSERT_TRUE(run(session_->adopt(pair)));
  EXPECT_EQ(stored(), pair.refresh_token.reveal());
  site_.clear_requests();
  EXPECT_EQ(token().value(), pair.access_token);
  EXPECT_TRUE(site_.requests().empty());
}

// Sign-out revokes the held pair's refresh token, else the stored one, and
// wipes the three slots and the settings whatever the site answered.
struct LogoutCase {
  const char* name;
  bool hold_pair;
  bool store_other_token;
  bool reachable;
  int revocations;
};

class Logout : public SessionTest, public testing::WithParamInterface<LogoutCase> {};

TEST_P(Logout, RevokesWhatItCanAndWipesEverything) {
  const auto& c = GetParam();
  paired_server();
  keychain_->put(Slot::VpsMaintenanceSshKey, "ssh-key");
  std::optional<cabinet::TokenPair> pair;
  if (c.hold_pair || c.store_other_token) pair = sign_in_at_site();
  if (c.hold_pair) {
    ASSERT_TRUE(run(session_->adopt(*pair)));
  }
  if (c.store_other_token) keychain_->put(Slot::CabinetRefreshToken, "rt_stored_elsewhere");
  if (!c.reachable) session_ = session_for("https://127.0.0.1:1");
  site_.clear_requests();

  EXPECT_TRUE(run(session_->logout()));

  EXPECT_EQ(seen("POST", "/oauth/revoke"), c.revocations);
  if (c.revocations == 1) {
    const std::string expected = c.hold_pair ? pair->refresh_token.reveal() : "rt_stored_elsewhere";
    EXPECT_EQ(site_.requests().front().body, "token=" + expected);
  }
  for (Slot slot : all_slots) EXPECT_FALSE(keychain_->peek(slot)) << slot_name(slot);
  EXPECT_EQ(store_->load(), Settings{});
  EXPECT_EQ(token().value(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Session, Logout,
    testing::Values(LogoutCase{"held_pair_not_the_stored_token", true, true, true, 1},
                    LogoutCase{"stored_token_when_no_pair", false, true, true, 1},
                    LogoutCase{"nothing_to_revoke", false, false, true, 0},
                    LogoutCase{"site_unreachable", true, false, false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// A task that needs a token while the sign-out runs waits for it and then
// finds nobody signed in: it never refreshes with the token being deleted.
TEST_F(SessionTest, ARequestWaitingForTheSignOutFindsNobodySignedIn) {
  signed_in_idle();
  // The revocation fails, so the site would still accept the stored token.
  site_.fault(
      {.method = "POST", .path = "/oauth/revoke", .status = 503, .body = "{}", .delay_ms = 300});
  site_.clear_requests();

  auto signing_out = net::co_spawn(runtime_.executor(), session_->logout(), net::use_future);
  // Once the revocation has reached the site, the sign-out holds the lock.
  for (int i = 0; i < 500 && seen("POST", "/oauth/revoke") == 0; ++i) {
    std::this_thread::sleep_for(2ms);
  }
  auto waiting = net::co_spawn(runtime_.executor(), me(*session_), net::use_future);

  EXPECT_TRUE(signing_out.get());
  EXPECT_EQ(command_error_of(waiting.get()),
            R"({"code":"login_required","message":"нужно войти в аккаунт OSTEL"})");
  EXPECT_EQ(seen("POST", "/oauth/token"), 0);
  EXPECT_FALSE(stored());
}

}  // namespace
}  // namespace talvor::backend::test_support
