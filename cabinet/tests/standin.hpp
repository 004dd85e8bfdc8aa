#pragma once
// Starts the stand-in account site for one test and talks to its control
// routes: approving device codes, scripting faults, reading what it received.

#include <sys/types.h>

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "talvor/cabinet/api.hpp"
#include "talvor/cabinet/https_client.hpp"
#include "talvor/cabinet/oauth.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/testing/run_to_end.hpp"

namespace standin {

// One request as the stand-in received it. The stand-in keeps which user a
// bearer token stood for, not the token.
struct Seen {
  std::string method;
  std::string target;
  bool bearer = false;
  std::optional<std::int64_t> user;
  std::optional<std::string> accept;
  std::optional<std::string> accept_language;
  std::optional<std::string> content_type;
  std::optional<std::string> user_agent;
  std::string body;
};

struct Fault {
  std::string method;
  std::string path;
  int status = 0;  // 0: the site's own answer, only delayed or cut
  std::string body;
  std::string content_type = "application/json";
  std::string delivery = "whole";  // "drop": no status at all; "truncate": body cut short
  int delay_ms = 0;
  int times = 1;
};

// Runs one awaitable to its end on a fresh io_context.
template <class T>
T run(boost::asio::awaitable<T> work) {
  return talvor::test_support::run_to_end(std::move(work));
}

class StandIn {
 public:
  StandIn();
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  const std::string& origin() const { return origin_; }
  const std::string& ca_file() const { return ca_file_; }
  talvor::cabinet::HttpsSettings settings() const;

  // action: "approve", "deny", "expire" or "slow_down".
  void device(const std::string& user_code, const std::string& action, std::int64_t user_id = 1);
  void device_limit(int limit);
  // Moves the site's clock on, as if that much time had passed.
  void advance_clock(std::chrono::milliseconds by);
  // The Telegram bot saw the user's pending code.
  void telegram_connect(std::int64_t user_id);
  void expire_access_tokens();
  void fault(const Fault& f);
  void release(std::optional<std::string> body);
  void disable_share(const std::string& code);
  std::vector<Seen> requests();
  void clear_requests();
  // The signed-in devices, as the site lists them: {id, user_id, name, platform}.
  std::string sessions();

  // Signs user 1 in through the whole device flow and returns the tokens.
  talvor::cabinet::TokenPair sign_in(const talvor::cabinet::OAuthClient& oauth,
                                     std::int64_t user_id = 1);

 private:
  std::string call(talvor::cabinet::Method method, const std::string& path,
                   const std::string& body);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::string dir_;
  std::string ca_file_;
  std::string origin_;
  std::shared_ptr<talvor::cabinet::HttpsClient> control_;
};

}  // namespace standin

template <>
struct talvor::json::Record<standin::Seen> {
  using T = standin::Seen;
  static constexpr std::string_view name = "Seen";
  static constexpr auto fields = std::tuple{required("method", &T::method),
                                            required("target", &T::target),
                                            required("bearer", &T::bearer),
                                            optional("user", &T::user),
                                            optional("accept", &T::accept),
                                            optional("accept_language", &T::accept_language),
                                            optional("content_type", &T::content_type),
                                            optional("user_agent", &T::user_agent),
                                            required("body", &T::body)};
};
