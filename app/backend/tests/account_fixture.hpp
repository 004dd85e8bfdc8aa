#pragma once
// The application's side of the account site: a stand-in site over real TLS
// (its own throw-away CA), a data folder, a keychain in memory, the session
// built for that site and the invoke handler the interface calls. Every token
// and device code a test meets is remembered, and at the end of the test
// process the log file written meanwhile is searched for them.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "standin.hpp"
#include "talvor/backend/invoke.hpp"
#include "talvor/backend/session.hpp"
#include "talvor/backend/store.hpp"
#include "talvor/backend/test_support/answer.hpp"
#include "talvor/backend/test_support/bare_host.hpp"
#include "talvor/backend/test_support/memory_keychain.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"

namespace talvor::backend::test_support {

// A desktop whose Downloads and home folders a test chooses (none by default).
class FolderHost : public BareHost {
 public:
  std::optional<std::filesystem::path> downloads;
  std::optional<std::filesystem::path> home;

  Chained<std::filesystem::path> download_dir() const override { return folder(downloads); }
  Chained<std::filesystem::path> home_dir() const override { return folder(home); }

 private:
  static Chained<std::filesystem::path> folder(const std::optional<std::filesystem::path>& dir) {
    if (dir) return *dir;
    return std::unexpected(ErrorChain::message("no such folder here"));
  }
};

// A row of a case table prints as its name; a test file's tables take it in
// with `using test_support::PrintTo;`.
template <class Case>
requires requires(const Case& c) {
  std::string_view(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// A secret the log must never hold (a token, a device code).
void remember_secret(const std::string& value);

class AccountTest : public testing::Test {
 public:  // the case tables arrange through them
  AccountTest() {
    store_ = *Store::create(data_dir_.path(), keychain_);
    session_ = session_for(site_.origin());
    handler_.manage(AppState{store_, session_});
  }

  ~AccountTest() override {
    if (auto left = keychain_->peek(Slot::CabinetRefreshToken)) remember_secret(*left);
  }

  // A session for the site at `origin`, trusting the stand-in's CA.
  std::shared_ptr<Session> session_for(const std::string& origin) {
    auto oauth = cabinet::OAuthClient::build(origin, site_.settings());
    auto api = cabinet::CabinetApi::build(origin, site_.settings());
    if (!oauth || !api) throw std::runtime_error("no client for " + origin);
    return std::make_shared<Session>(std::move(*oauth), std::move(*api), store_);
  }

  // Signs user 1 in at the site through the device flow; the pair is returned,
  // nothing is stored.
  cabinet::TokenPair sign_in_at_site() {
    cabinet::TokenPair pair = site_.sign_in(session_->oauth());
    remember_secret(pair.access_token.reveal());
    remember_secret(pair.refresh_token.reveal());
    return pair;
  }

  // Signed in as after a start: the refresh token stored, no pair held.
  cabinet::TokenPair signed_in_idle() {
    cabinet::TokenPair pair = sign_in_at_site();
    keychain_->put(Slot::CabinetRefreshToken, pair.refresh_token.reveal());
    return pair;
  }

  // Runs one operation on the shared runtime to its end.
  template <class T>
  T run(net::awaitable<T> work) {
    return net::co_spawn(runtime_.executor(), std::move(work), net::use_future).get();
  }

  Answer call(std::string name, std::string_view args_json = "{}") {
    return call_through(handler_, std::move(name), args_json);
  }

  // How many requests of `method` to `path` (without its query) the site saw.
  int seen(std::string_view method, std::string_view path) {
    int count = 0;
    for (const standin::Seen& s : site_.requests()) {
      const std::string_view target = s.target;
      if (s.method == method && target.substr(0, target.find('?')) == path) ++count;
    }
    return count;
  }

  standin::StandIn site_;
  TempDir data_dir_;
  std::shared_ptr<MemoryKeychain> keychain_ = std::make_shared<MemoryKeychain>();
  std::shared_ptr<Store> store_;
  std::shared_ptr<Session> session_;
  FolderHost host_;
  Runtime runtime_{4};
  InvokeHandler handler_{host_, runtime_.executor()};
};

}  // namespace talvor::backend::test_support
