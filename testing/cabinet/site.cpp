// The stand-in's routing, its control routes and its OAuth endpoints.
#include "site.hpp"

#include <algorithm>
#include <ctime>

#include "site_util.hpp"

namespace talvor::testing {

namespace {

// Answers requests as an account site would, entirely from memory. handle sends control routes to
// control and logs everything else, then applies a scripted fault if one matches, or lets route
// choose between OAuth, the bearer-protected API and a 404 page. A device login starts in
// device_code, is decided through a control route and ends in token, which turns the approved code
// into a DeviceSession. That session list is the shared centre: user_of looks bearers up in it,
// refresh rotates it, revoke removes from it and the device limit counts it.
constexpr std::string_view client_id = "ostel-talvor";
// What a new device code asks of its device, as the site answers it.
constexpr std::chrono::seconds device_interval{5};
// Fifteen minutes, counted from the moment the code is issued.
constexpr std::chrono::seconds device_lifetime{900};
// RFC 8628 section 3.5: each slow_down makes the interval this much longer.
constexpr std::chrono::seconds slow_down_step{5};

// An absent or unknown word means a whole delivery, so a fault needs to name one only to break the
// reply.
Response::Delivery delivery_of(const std::optional<std::string>& word) {
  if (word == "drop") return Response::Delivery::Drop;
  if (word == "truncate") return Response::Delivery::Truncate;
  return Response::Delivery::Whole;
}

// Keeps a missing header, logged as null, apart from one that was sent empty.
json::Value header_or_null(const Request& r, const std::string& name) {
  const auto it = r.headers.find(name);
  return it == r.headers.end() ? json::Value() : json::Value(it->second);
}

}  // namespace

// The generator gets a new seed on each start, so tokens differ between runs and a test has to
// read them from the replies. User 1 is the one that control routes fall back to when no user_id
// is given.
Site::Site(std::string origin) : origin_(std::move(origin)), random_(std::random_device{}()) {
  users_.push_back({1, "Анна", "anna@example.test", "ru"});
  users_.push_back({2, "Boris", "boris@example.test", std::nullopt});

  // Two results that the second user published to the library, saved as the
  // terminal saves sweep rows: Talvor grids with an RSI entry, one closing at
  // a take and one trailing.
  const auto publish = [this](json::Value identity, json::Value params, double profit,
                              double win_rate, double drawdown, int day) {
    Favorite f;
    f.id = next_id_++;
    f.user_id = 2;
    f.identity = std::move(identity);
    f.params = std::move(params);
    // Hashes the stored copy, since the argument has been moved from by now.
    f.params_hash = hash_of(f.params);
    f.snapshot = object({{"net_profit", floating(profit)},
                         {"win_rate_pct", floating(win_rate)},
                         {"max_drawdown_pct", floating(drawdown)}});
    f.in_library = true;
    // The day is pasted after a fixed zero, so only 1 to 9 give a valid date.
    f.favorited_at = "2026-01-0" + std::to_string(day) + "T10:00:00Z";
    favorites_.push_back(std::move(f));
  };
  publish(object({{"strategy_id", "rsi_mr"},
                  {"symbol", "BTCUSDT"},
                  {"candle_type", "japanese"},
                  {"optimization_period_days", integer(90)},
                  {"timeframe", "60"}}),
          object({{"rsi_period", integer(14)},
                  {"rsi_entry", integer(30)},
                  {"dca_tp_pct", floating(1.5)},
                  {"dca_orders", integer(6)},
                  {"dca_coverage_pct", integer(20)},
                  {"dca_multiplier_pct", integer(40)},
                  {"dca_log_coef", floating(1.2)},
                  {"dca_budget_usdt", integer(300)}}),
          120.5, 61, 8.25, 1);
  publish(object({{"strategy_id", "rsi_mr"},
                  {"symbol", "ETHUSDT"},
                  {"candle_type", "japanese"},
                  {"optimization_period_days", integer(90)},
                  {"timeframe", "240"}}),
          object({{"rsi_period", integer(21)},
                  {"rsi_entry", integer(25)},
                  {"dca_exit_mode", "trailing"},
                  {"dca_trail_activation_pct", integer(2)},
                  {"dca_trail_distance_pct", floating(0.5)},
                  {"dca_orders", integer(8)},
                  {"dca_coverage_pct", integer(25)},
                  {"dca_multiplier_pct", integer(30)},
                  {"dca_log_coef", integer(1)},
                  {"dca_budget_usdt", integer(300)}}),
          88.75, 54, 11.5, 2);
}

// Gives two hex digits per byte, so 16 bytes make 32 characters.
std::string Site::random_token(std::size_t bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned>(random_() & 0xff);
    // The high half comes first and leading zeros are kept: 0x0a becomes "0a", which holds the
    // length constant.
    out += hex[b >> 4];
    out += hex[b & 0xf];
  }
  return out;
}

std::string Site::wall_time_after(std::chrono::seconds later) const {
  // The offset set through the clock route is added, so written times move along with a test that
  // advances the clock. The cast brings it to the system clock's own unit before the sum.
  const auto at = std::chrono::system_clock::now() +
                  std::chrono::duration_cast<std::chrono::system_clock::duration>(clock_offset_) +
                  later;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  // The trailing Z in the format promises UTC, so the local-time conversion would be wrong here.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Finds the user behind a bearer token, or null if the header is missing, has another scheme or
// names no live session. The pointer leads into users_, so it holds only while that list is not
// resized.
Site::User* Site::user_of(const Request& r) {
  const auto it = r.headers.find("authorization");
  if (it == r.headers.end() || !it->second.starts_with("Bearer ")) return nullptr;
  // Seven is the length of "Bearer " with its space.
  const std::string token = it->second.substr(7);
  for (const DeviceSession& s : sessions_) {
    // An empty token is ruled out first, so it cannot match a session whose own token happens to
    // be empty.
    if (!token.empty() && s.access_token == token) {
      for (User& u : users_) {
        if (u.id == s.user_id) return &u;
      }
    }
  }
  return nullptr;
}

// The log keeps which user a bearer token stood for, never the token itself.
void Site::record(const Request& r, const User* user) {
  const auto auth = r.headers.find("authorization");
  // Each entry is stored as finished JSON text, which lets the requests route join the entries
  // without building them again.
  request_log_.push_back(json::to_text(object({
      {"method", json::Value(r.method)},
      {"target", json::Value(r.target)},
      {"bearer", json::Value(auth != r.headers.end() && auth->second.starts_with("Bearer "))},
      {"user", user != nullptr ? integer(user->id) : json::Value()},
      {"accept", header_or_null(r, "accept")},
      {"accept_language", header_or_null(r, "accept-language")},
      {"content_type", header_or_null(r, "content-type")},
      {"user_agent", header_or_null(r, "user-agent")},
      {"body", json::Value(r.body)},
  })));
}

Response Site::handle(const Request& r) {
  const auto [path, query] = split_target(r.target);
  // Control requests leave before the log and the faults, so a test's own steering neither shows
  // up in the requests it counts nor uses up a fault.
  if (path.starts_with("/_test/")) return control(r, path);
  // Logged before the request is carried out, so the user is the one the token stood for on
  // arrival, even if the request then ends that session. Requests that meet a fault are logged
  // too.
  record(r, user_of(r));
  // The first match in the order of adding wins, so several faults for one route play out one
  // after another. The path is compared without its query.
  const auto fault = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
    return f.method == r.method && f.path == path;
  });
  if (fault == faults_.end()) return route(r, path, query);
  // Copied because the next line may erase the fault it comes from.
  Response scripted = fault->response;
  // A fault set for 2 times drops to 1 and stays, then to 0 and goes. A count of 0 or less still
  // works once, since it is lowered before the test.
  if (--fault->times <= 0) faults_.erase(fault);
  // A fault without a status only slows or breaks the site's own answer.
  if (scripted.status == 0) {
    // The real route runs in full, so with a dropped delivery the change is made although the
    // client never hears of it. Only delay and delivery are taken from the fault; its body and
    // content type are ignored.
    Response own = route(r, path, query);
    own.delay = scripted.delay;
    own.delivery = scripted.delivery;
    return own;
  }
  return scripted;
}

Response Site::route(const Request& r, const std::string& path, const Query& query) {
  // OAuth comes before the bearer check, because a client without a session must be able to reach
  // it.
  if (path.starts_with("/oauth/")) return oauth(r, path);
  if (path.starts_with("/api/v1/")) {
    const User* user = user_of(r);
    // A missing, unknown and expired token all get this same reply.
    if (user == nullptr) return message_reply(401, "Unauthenticated.");
    return rest(r, path, query, *user);
  }
  // Any other path gets an HTML page and not JSON, so a client must cope with a body it cannot
  // parse.
  return reply(404, std::string("<!doctype html><title>Not Found</title>"));
}

// Lets a test play the part of the user, the clock and the network. Most fields have a default, so
// a short body is enough for the usual case.
Response Site::control(const Request& r, const std::string& path) {
  // An empty body counts as an empty object, so routes that need no fields can be called without
  // one.
  const auto parsed = json::parse_text(r.body.empty() ? std::string_view("{}") : r.body);
  if (!parsed) return message_reply(400, parsed.error().message);
  const json::Value& body = *parsed;

  if (path == "/_test/device") {
    const auto user_code = string_of(member(body, "user_code"));
    const auto action = string_of(member(body, "action")).value_or("");
    // A missing user_code matches no code and ends in the 404 below.
    auto code = std::find_if(codes_.begin(), codes_.end(),
                             [&](const DeviceCode& c) { return c.user_code == user_code; });
    if (code == codes_.end()) return message_reply(404, "no such user code");
    if (action == "approve") {
      code->state = CodeState::Approved;
      // The approving user is fixed here, and the session issued later belongs to that user.
      code->user_id = integer_of(member(body, "user_id")).value_or(1);
    } else if (action == "deny") {
      code->state = CodeState::Denied;
    } else if (action == "expire") {
      code->state = CodeState::Expired;
    } else if (action == "slow_down") {
      // Leaves the state alone: the next poll that gets as far as the pacing check is slowed once,
      // and the code can still be approved.
      code->slow_down = true;
    } else {
      return message_reply(400, "unknown action");
    }
    return reply(200, std::string("{}"));
  }
  if (path == "/_test/clock") {
    // Advances add up: two calls of 1000 ms move the clock by two seconds.
    clock_offset_ += std::chrono::milliseconds(integer_of(member(body, "advance_ms")).value_or(0));
    return reply(200, std::string("{}"));
  }
  if (path == "/_test/telegram_connect") {
    for (const User& u : users_) {
      if (u.id != integer_of(member(body, "user_id")).value_or(1)) continue;
      json::Value& telegram = slot(notifications_of(u), "telegram");
      slot(telegram, "connected") = json::Value(true);
      // The username is the part of the email before the at sign, with an at sign put in front.
      slot(telegram, "username") = json::Value("@" + u.email.substr(0, u.email.find('@')));
      slot(telegram, "pending") = json::Value();
      return reply(200, std::string("{}"));
    }
    return message_reply(404, "no such user");
  }
  if (path == "/_test/device_limit") {
    // The limit is checked when a new session is asked for, so lowering it ends none that exist. A
    // limit of 0 refuses every new device.
    device_limit_ = static_cast<std::uint32_t>(integer_of(member(body, "limit")).value_or(5));
    return reply(200, std::string("{}"));
  }
  if (path == "/_test/expire_access_tokens") {
    // Only the access token is replaced. The next API call gets a 401, while the refresh token
    // still works, so a client can recover through the refresh grant.
    for (DeviceSession& s : sessions_) s.access_token = "expired_" + random_token(8);
    return reply(200, std::string("{}"));
  }
  if (path == "/_test/fault") {
    Fault f;
    f.method = string_of(member(body, "method")).value_or("GET");
    f.path = string_of(member(body, "path")).value_or("");
    // Status 0, the default, is the mark that handle reads as keeping the site's own answer.
    f.response.status = static_cast<std::uint16_t>(integer_of(member(body, "status")).value_or(0));
    f.response.body = string_of(member(body, "body")).value_or("");
    f.response.content_type = string_of(member(body, "content_type")).value_or("application/json");
    f.response.delivery = delivery_of(string_of(member(body, "delivery")));
    f.response.delay = std::chrono::milliseconds(integer_of(member(body, "delay_ms")).value_or(0));
    f.times = static_cast<int>(integer_of(member(body, "times")).value_or(1));
    faults_.push_back(std::move(f));
    return reply(200, std::string("{}"));
  }
  if (path == "/_test/requests") {
    // DELETE empties the log, so a test can count from a known point; any other method reads it.
    if (r.method == "DELETE") {
      request_log_.clear();
      return empty_reply();
    }
    std::string out = "[";
    for (const std::string& entry : request_log_) {
      // A length above 1 means that an entry already follows the bracket, so a comma is due.
      if (out.size() > 1) out += ',';
      out += entry;
    }
    return reply(200, out + "]");
  }
  if (path == "/_test/sessions") {
    json::Value::Array list;
    // Tokens are left out of the listing; a session is identified by its id.
    for (const DeviceSession& s : sessions_) {
      list.push_back(object({{"id", integer(static_cast<std::int64_t>(s.id))},
                             {"user_id", integer(s.user_id)},
                             {"name", json::Value(s.name)},
                             {"platform", json::Value(s.platform)}}));
    }
    return reply(200, json::Value(std::move(list)));
  }
  if (path == "/_test/release") {
    // No default is put in for a missing body, unlike in most of the routes here.
    release_ = string_of(member(body, "body"));
    return reply(200, std::string("{}"));
  }
  if (path == "/_test/share_disable") {
    const auto it = shares_.find(string_of(member(body, "code")).value_or(""));
    if (it == shares_.end()) return message_reply(404, "no such share");
    // The share stays in the map with a mark, so it can be told from a code that never existed.
    it->second.disabled = true;
    return reply(200, std::string("{}"));
  }
  return message_reply(404, "no such control route");
}

// The checks run from general to specific: method, bearer header, then endpoint. Failures use the
// OAuth error form and not the message form of the API.
Response Site::oauth(const Request& r, const std::string& path) {
  if (r.method != "POST") return oauth_error(405, "invalid_request", "POST only");
  // Makes a client fail visibly if it attaches its session token to these requests by habit.
  if (r.headers.contains("authorization")) {
    return oauth_error(400, "invalid_request", "no bearer token on OAuth endpoints");
  }
  const auto form = parse_form(r.body);
  // Dispatched ahead of the client check, so revoking needs only the token.
  if (path == "/oauth/revoke") return revoke(form);
  const auto id = form.find("client_id");
  // A missing client_id and a wrong one get the same answer.
  if (id == form.end() || id->second != client_id) return oauth_error(401, "invalid_client");
  if (path == "/oauth/device/code") return device_code(form);
  if (path == "/oauth/token") return token(form);
  return oauth_error(404, "invalid_request", "unknown endpoint");
}

// Starts a login: stores a pending code with its own deadline and polling interval, and returns
// the long secret for the device and the short code for the user.
Response Site::device_code(const std::map<std::string, std::string>& form) {
  DeviceCode code;
  code.device_code = random_token(20);
  // Four bytes give eight hex digits, which become two groups after upper-casing: "1a2b3c4d" is
  // shown as "1A2B-3C4D". The control route compares this final form, hyphen included.
  std::string user_code = random_token(4);
  std::transform(user_code.begin(), user_code.end(), user_code.begin(),
                 [](char c) { return static_cast<char>(std::toupper(c)); });
  code.user_code = user_code.substr(0, 4) + "-" + user_code.substr(4);
  // Absent names become empty strings and not an error, so a login works without them.
  const auto field = [&form](const char* name) {
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
  };
  code.device_name = field("device_name");
  code.device_platform = field("device_platform");
  code.expires = now() + device_lifetime;
  // Kept per code, because slow_down lengthens it for this one login only.
  code.interval = device_interval;
  codes_.push_back(code);
  return reply(200, object({{"device_code", json::Value(code.device_code)},
                            {"user_code", json::Value(code.user_code)},
                            {"verification_uri", json::Value(origin_ + "/device")},
                            {"verification_uri_complete",
                             json::Value(origin_ + "/device?user_code=" + code.user_code)},
                            {"interval", integer(device_interval.count())},
                            {"expires_in", integer(device_lifetime.count())}}));
}

// Adds one session for the device and returns its pair of tokens. The caller must have checked the
// device limit first, since nothing is checked here.
Response Site::issue_tokens(std::int64_t user_id, const std::string& name,
                            const std::string& platform) {
  DeviceSession s;
  // Drawn from the counter that also numbers the favorites, so session ids need not be
  // consecutive.
  s.id = static_cast<std::uint64_t>(next_id_++);
  s.user_id = user_id;
  s.name = name;
  s.platform = platform;
  s.access_token = "at_" + random_token(16);
  s.refresh_token = "rt_" + random_token(16);
  sessions_.push_back(s);
  return reply(200, object({{"access_token", json::Value(s.access_token)},
                            {"refresh_token", json::Value(s.refresh_token)},
                            {"token_type", "Bearer"},
                            {"expires_in", integer(3600)},
                            {"scope", "cabinet"}}));
}

// Handles two grants. A refresh changes an existing session and returns early; a device code goes
// through final states, pacing, pending and the device limit, in that order, before a new session
// is made.
Response Site::token(const std::map<std::string, std::string>& form) {
  const auto grant = form.find("grant_type");
  if (grant == form.end()) return oauth_error(400, "invalid_request", "grant_type is missing");

  if (grant->second == "refresh_token") {
    const auto presented = form.find("refresh_token");
    auto s = std::find_if(sessions_.begin(), sessions_.end(), [&](const DeviceSession& d) {
      // A request without the field matches nothing and gets the same invalid_grant as an unknown
      // token.
      return presented != form.end() && d.refresh_token == presented->second;
    });
    if (s == sessions_.end()) {
      return oauth_error(400, "invalid_grant", "refresh token is not valid");
    }
    // Rotation: the old refresh token stops working at once.
    s->access_token = "at_" + random_token(16);
    s->refresh_token = "rt_" + random_token(16);
    return reply(200, object({{"access_token", json::Value(s->access_token)},
                              {"refresh_token", json::Value(s->refresh_token)},
                              {"expires_in", integer(3600)}}));
  }

  if (grant->second != "urn:ietf:params:oauth:grant-type:device_code") {
    return oauth_error(400, "unsupported_grant_type");
  }
  const auto presented = form.find("device_code");
  auto code = std::find_if(codes_.begin(), codes_.end(), [&](const DeviceCode& c) {
    // As with refresh, a missing field is answered like an unknown code.
    return presented != form.end() && c.device_code == presented->second;
  });
  if (code == codes_.end()) return oauth_error(400, "invalid_grant", "unknown device code");
  // A code that is spent, refused or out of time has its final answer, however
  // soon it is asked again.
  if (code->state == CodeState::Used) {
    return oauth_error(400, "invalid_grant", "device code already used");
  }
  if (code->state == CodeState::Denied)
    return oauth_error(400, "access_denied", "the user refused");
  // The deadline itself is already too late: a poll exactly 900 seconds after issue is refused.
  // The state is stored, so the code stays expired from then on.
  if (code->state == CodeState::Expired || now() >= code->expires) {
    code->state = CodeState::Expired;
    return oauth_error(400, "expired_token");
  }
  // A poll sooner than the interval after the one before is told to slow
  // down, and the interval grows for this and every later poll.
  const bool too_soon = code->last_poll && now() - *code->last_poll < code->interval;
  // Updated for slowed polls as well, so the longer wait is counted from this poll and not from
  // the last accepted one.
  code->last_poll = now();
  // Comes before the look at the approval, so even an approved code gets slow_down when polled too
  // early and must be asked for again.
  if (code->slow_down || too_soon) {
    // The requested slow-down is spent here, so one control call affects one poll.
    code->slow_down = false;
    code->interval += slow_down_step;
    return oauth_error(400, "slow_down");
  }
  if (code->state == CodeState::Pending) return oauth_error(400, "authorization_pending");
  // Sessions stand for devices, and only those of the approving user count, so another user's
  // logins do not fill the limit.
  const auto active =
      std::count_if(sessions_.begin(), sessions_.end(),
                    [&](const DeviceSession& s) { return s.user_id == code->user_id; });
  // With a limit of 5, a user with four sessions gets a fifth and one with five is refused.
  if (static_cast<std::uint32_t>(active) >= device_limit_) {
    json::Value::Array devices;
    for (const DeviceSession& s : sessions_) {
      if (s.user_id != code->user_id) continue;
      devices.push_back(object({{"id", integer(static_cast<std::int64_t>(s.id))},
                                {"name", json::Value(s.name)},
                                {"last_seen_at", "2026-12-01T08:00:00Z"}}));
    }
    // The code stays approved, so the client can poll again with it once a session has been
    // revoked, as long as it has not expired.
    return reply(409, object({{"error", "device_limit"},
                              {"limit", integer(device_limit_)},
                              {"active_devices", json::Value(std::move(devices))}}));
  }
  // Set only when tokens are really issued; from now on the same code gets invalid_grant.
  code->state = CodeState::Used;
  return issue_tokens(code->user_id, code->device_name, code->device_platform);
}

// RFC 7009: an unknown token is not an error.
Response Site::revoke(const std::map<std::string, std::string>& form) {
  const auto presented = form.find("token");
  // An empty token counts as missing, which keeps the comparison below from ever running on an
  // empty string.
  if (presented == form.end() || presented->second.empty()) {
    return oauth_error(400, "invalid_request", "token is missing");
  }
  // Either token of the pair ends the whole session, so the other one stops working too and the
  // device's place in the limit is freed.
  std::erase_if(sessions_, [&](const DeviceSession& s) {
    return s.refresh_token == presented->second || s.access_token == presented->second;
  });
  return empty_reply(200);
}

}  // namespace talvor::testing
