#pragma once
// The stand-in account site's behaviour, apart from the network: in-memory
// users, device codes, sessions, favourites, lab lists, the library, share
// links, notification settings and the latest release, plus the control
// routes under /_test/ through which a test approves, denies, expires or
// slows down a device code, moves the site's clock and scripts faults. It is
// as strict as a real site: device codes are paced and run out (RFC 8628),
// refresh tokens rotate and a spent or revoked one is refused. Everything
// lives as long as the process. Not thread-safe: the server calls it from one
// thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "talvor/json/codec.hpp"

namespace talvor::testing {

struct Request {
  std::string method;                          // "GET", "POST", ...
  std::string target;                          // path and query, as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct Response {
  // How the reply travels: whole; the connection closed before any status;
  // the status and headers, then a body cut short.
  enum class Delivery : std::uint8_t { Whole, Drop, Truncate };
  std::uint16_t status = 200;
  std::string body;
  std::string content_type = "application/json";
  Delivery delivery = Delivery::Whole;
  std::chrono::milliseconds delay{0};
};

class Site {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Site(std::string origin);
  Response handle(const Request& request);

 private:
  struct User {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    std::optional<std::string> locale;
  };
  enum class CodeState : std::uint8_t { Pending, Approved, Denied, Expired, Used };
  struct DeviceCode {
    std::string device_code;
    std::string user_code;
    std::string device_name;
    std::string device_platform;
    CodeState state = CodeState::Pending;
    bool slow_down = false;  // the next poll is told to slow down, however late
    std::int64_t user_id = 0;
    Clock::time_point expires;
    std::chrono::seconds interval{};
    std::optional<Clock::time_point> last_poll;
  };
  struct DeviceSession {
    std::uint64_t id = 0;
    std::int64_t user_id = 0;
    std::string name;
    std::string platform;
    std::string access_token;
    std::string refresh_token;
  };
  struct Favorite {
    std::int64_t id = 0;
    std::int64_t user_id = 0;
    json::Value identity;  // strategy_id, symbol, candle_type, optimization_period_days, timeframe
    json::Value params;
    std::string params_hash;
    json::Value snapshot;
    json::Value report;
    json::Value candle_range;
    std::optional<std::int64_t> list_id;
    bool in_library = false;
    std::string favorited_at;
  };
  struct LabList {
    std::int64_t id = 0;
    std::int64_t user_id = 0;
    std::string name;
    std::string color;
    std::int64_t position = 0;
  };
  struct Share {
    json::Value setting;
    bool disabled = false;
  };
  struct Fault {
    std::string method;
    std::string path;
    Response response;
    int times = 1;
  };

  using Query = std::map<std::string, std::string>;

  Response route(const Request& r, const std::string& path, const Query& query);
  Response control(const Request& r, const std::string& path);
  Response oauth(const Request& r, const std::string& path);
  Response rest(const Request& r, const std::string& path, const Query& query, const User& user);

  Response device_code(const std::map<std::string, std::string>& form);
  Response token(const std::map<std::string, std::string>& form);
  Response revoke(const std::map<std::string, std::string>& form);
  Response issue_tokens(std::int64_t user_id, const std::string& name, const std::string& platform);

  Response favorites_page(const User& user, const std::map<std::string, std::string>& query);
  Response library_page(const User& user, const std::map<std::string, std::string>& query);
  Response add_to_library(const User& user, const json::Value& body);
  Response update_notifications(const User& user, const json::Value& change);
  Response link_telegram(const User& user);
  json::Value& notifications_of(const User& user);
  Response lab_lists(const User& user);
  Response save_rerun(const User& user, const json::Value& combo);
  Response lookup(const User& user, const json::Value& identity);
  std::string favorite_json(const Favorite& f) const;
  std::string lab_list_json(const LabList& l) const;

  // The site's clock: the real one moved on by what tests asked for.
  Clock::time_point now() const { return Clock::now() + clock_offset_; }
  std::string wall_time_after(std::chrono::seconds later) const;

  User* user_of(const Request& r);
  Favorite* favorite(const User& user, std::int64_t id);
  // The user's own favourite of the same configuration as `f`, if any.
  const Favorite* copy_of(const User& user, const Favorite& f) const;
  LabList* lab_list(const User& user, std::int64_t id);
  std::string random_token(std::size_t bytes);
  void record(const Request& r, const User* user);

  std::string origin_;
  std::mt19937_64 random_;
  std::vector<User> users_;
  std::vector<DeviceCode> codes_;
  std::vector<DeviceSession> sessions_;
  std::vector<Favorite> favorites_;
  std::vector<LabList> lists_;
  std::map<std::string, Share> shares_;
  std::map<std::int64_t, json::Value> notifications_;
  std::optional<std::string> release_;  // the reply body, or none for 204
  std::deque<Fault> faults_;
  std::vector<std::string> request_log_;  // one JSON object per request
  std::uint32_t device_limit_ = 5;
  Clock::duration clock_offset_{};
  std::int64_t next_id_ = 100;
};

}  // namespace talvor::testing
