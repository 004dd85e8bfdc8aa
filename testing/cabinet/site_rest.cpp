// The stand-in's REST API under /api/v1/, for a signed-in user.
#include <algorithm>
#include <charconv>
#include <optional>

#include "site.hpp"
#include "site_util.hpp"

namespace talvor::testing {

namespace {

// Parses the JSON body of a request, then matches method and path from top to bottom, answering
// short routes in place and handing longer ones to their own methods. One vector of favourites
// serves both each user's lab and the shared library: a library entry is a favourite with
// in_library set. Two favourites count as the same configuration when their identity objects and
// params_hash agree, which lookup, save_rerun and copy_of all test. Bodies must pass missing_key
// before identity_of or a bare dereference of member reads them. Pointers into the vectors last
// only until the next insertion or erasure.
constexpr std::string_view favorites_prefix = "/api/v1/strategy/favorites/";
constexpr std::string_view lists_prefix = "/api/v1/strategy/lab-lists/";
// Limit per user, not for the whole site; lab_lists also reports it to the client as "max".
constexpr std::int64_t max_lists = 10;

// The whole text must be the number: "12" gives 12, while "12a", an empty text and a value too
// large for 64 bits give none. id_in relies on this to turn down paths with further segments.
std::optional<std::int64_t> parse_integer(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The identifier in "{prefix}{id}{suffix}", or none.
std::optional<std::int64_t> id_in(std::string_view path, std::string_view prefix,
                                  std::string_view suffix = {}) {
  // With the suffix "/report", "/api/v1/strategy/favorites/100/report" leaves "100".
  if (!path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
  path.remove_prefix(prefix.size());
  // Prefix and suffix can share a slash: "/api/v1/strategy/favorites/report" passes both tests
  // above, yet only the six characters "report" remain against a suffix of seven. Removing more
  // than is there would be undefined behaviour.
  if (path.size() < suffix.size()) return std::nullopt;
  path.remove_suffix(suffix.size());
  return parse_integer(path);
}

// Reads a paging parameter. The result is above zero as long as the fallback is, which page_of
// needs for page - 1 and page_meta for its division.
std::uint32_t number_in(const std::map<std::string, std::string>& query, const char* key,
                        std::uint32_t fallback) {
  const auto it = query.find(key);
  std::uint32_t value = 0;
  if (it == query.end()) return fallback;
  const auto [end, ec] =
      std::from_chars(it->second.data(), it->second.data() + it->second.size(), value);
  // Zero, text that does not begin with a number and values beyond 32 bits all take the fallback
  // instead of an error reply.
  return ec == std::errc() && value > 0 ? value : fallback;
}

// The keys a body must hold; the first one missing, or none.
std::optional<std::string> missing_key(const json::Value& body,
                                       std::initializer_list<std::string_view> keys) {
  // A body that is no object, such as the null left by an empty request, is reported as if a key
  // named "body" were missing.
  if (body.kind() != json::Kind::Object) return "body";
  for (std::string_view key : keys) {
    // Only presence is tested, in the order the keys are given; the kind of each value is left to
    // the caller.
    if (member(body, key) == nullptr) return std::string(key);
  }
  return std::nullopt;
}

// Also used where a field is there but unusable, such as an unknown channel in
// update_notifications.
Response unprocessable(const std::string& key) {
  return message_reply(422, "Поле " + key + " обязательно.");
}

// Returns a copy, with null standing for a missing figure, so replies keep the key whether or not
// the snapshot has it.
json::Value metric(const json::Value& snapshot, std::string_view key) {
  const json::Value* v = member(snapshot, key);
  return v != nullptr ? *v : json::Value();
}

// The site writes current metrics as text, as some of its endpoints do.
json::Value as_text(const json::Value& v) {
  // A missing figure stays null here and does not turn into text.
  if (v.kind() != json::Kind::Number) return json::Value();
  return json::Value(json::format_double(v.as_number().as_double()));
}

// A number member of an object, or none.
std::optional<double> number_of(const json::Value& v, std::string_view key) {
  const json::Value* found = member(v, key);
  if (found == nullptr || found->kind() != json::Kind::Number) return std::nullopt;
  return found->as_number().as_double();
}

// Picks the five identity keys in a fixed order and drops everything else in the body. Each key is
// dereferenced unchecked, so callers run missing_key over at least these five first.
json::Value identity_of(const json::Value& body) {
  std::vector<json::Member> members;
  for (std::string_view key :
       {"strategy_id", "symbol", "candle_type", "optimization_period_days", "timeframe"}) {
    members.push_back({std::string(key), *member(body, key)});
  }
  return object(std::move(members));
}

// Describes the paging of the full, already filtered list, so total counts all matches and not
// just those on the page sent.
template <class T>
std::string page_meta(std::uint32_t page, std::uint32_t per_page, const std::vector<T>& all) {
  const auto total = static_cast<std::int64_t>(all.size());
  // Rounds up: 41 entries at 20 per page give (41 + 19) / 20 = 3. An empty list still reports one
  // page.
  const std::int64_t last_page = std::max<std::int64_t>(1, (total + per_page - 1) / per_page);
  return json::to_text(object({{"current_page", integer(page)},
                               {"last_page", integer(last_page)},
                               {"per_page", integer(per_page)},
                               {"total", integer(total)}}));
}

// The settings a user has before changing any: e-mail on, Telegram not
// linked, and the groups of events the site notifies about.
json::Value first_notifications(const std::string& email) {
  // Builds one group of events from its key, its label and pairs of item key and item label.
  const auto group = [](std::string key, std::string label,
                        std::vector<std::pair<std::string, std::string>> items) {
    json::Value::Array list;
    for (auto& [item_key, item_label] : items) {
      list.push_back(object({{"key", json::Value(item_key)}, {"label", json::Value(item_label)}}));
    }
    return object({{"key", json::Value(std::move(key))},
                   {"label", json::Value(std::move(label))},
                   {"items", json::Value(std::move(list))}});
  };
  // Both prefs objects start empty, so no flag is reported for an event until update_notifications
  // has stored one.
  return object(
      {{"email", object({{"address", json::Value(email)},
                         {"enabled", json::Value(true)},
                         {"verified", json::Value(true)},
                         {"digest_hint", "Срочное приходит сразу, остальное — сводкой раз в день."},
                         {"prefs", object({})}})},
       {"telegram", object({{"connected", json::Value(false)},
                            {"username", json::Value()},
                            {"bot_username", "ostel_test_bot"},
                            {"available", json::Value(true)},
                            {"blocked", json::Value(false)},
                            {"pending", json::Value()},
                            {"prefs", object({})}})},
       {"groups", json::Value(json::Value::Array{
                      group("trades", "Сделки",
                            {{"fills", "Исполнение ордера"}, {"closed", "Позиция закрыта"}}),
                      group("errors", "Ошибки", {{"order_failed", "Ордер не выставлен"}}),
                      group("server", "Сервер", {{"offline", "Сервер недоступен"}}),
                      group("account", "Аккаунт", {{"sign_in", "Новый вход"}})})}});
}

// The elements of one page of `all`.
template <class T>
std::vector<T> page_of(const std::vector<T>& all, std::uint32_t page, std::uint32_t per_page) {
  // Widened before multiplying, so a high page number does not wrap in 32 bits and land back
  // inside the list. Page 3 at 20 per page starts at 40; with 45 entries it ends at min(45, 60) =
  // 45.
  const std::size_t from = std::size_t{page - 1} * per_page;
  // A page past the end is an empty page, not an error.
  if (from >= all.size()) return {};
  const std::size_t to = std::min(all.size(), from + per_page);
  return {all.begin() + static_cast<std::ptrdiff_t>(from),
          all.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace

// Requires both id and owner to match, so another user's favourite looks just like one that does
// not exist. The pointer goes into favorites_ and must not be kept across a push_back or erase.
Site::Favorite* Site::favorite(const User& user, std::int64_t id) {
  for (Favorite& f : favorites_) {
    if (f.id == id && f.user_id == user.id) return &f;
  }
  return nullptr;
}

// Same ownership rule and same pointer lifetime as favorite(), for lists_.
Site::LabList* Site::lab_list(const User& user, std::int64_t id) {
  for (LabList& l : lists_) {
    if (l.id == id && l.user_id == user.id) return &l;
  }
  return nullptr;
}

std::string Site::favorite_json(const Favorite& f) const {
  std::vector<json::Member> members{{"favorite_id", integer(f.id)}};
  // The identity fields are laid flat beside the others, not nested under a key of their own.
  for (const json::Member& m : f.identity.as_object()) members.push_back(m);
  members.push_back({"params", f.params});
  members.push_back({"params_hash", json::Value(f.params_hash)});
  for (std::string_view key : {"net_profit", "win_rate_pct", "max_drawdown_pct"}) {
    members.push_back({"snapshotted_" + std::string(key), metric(f.snapshot, key)});
  }
  // Both sets of figures come from the one stored snapshot and differ only in form: the
  // snapshotted_ ones keep their JSON kind, the current_ ones go out as text.
  for (std::string_view key : {"net_profit", "win_rate_pct", "max_drawdown_pct"}) {
    members.push_back({"current_" + std::string(key), as_text(metric(f.snapshot, key))});
  }
  members.push_back({"favorited_at", json::Value(f.favorited_at)});
  // The list's id is text here, "103" for list 103, or null when unlisted. The reply to moving a
  // favourite gives the same id as a number.
  members.push_back(
      {"lab_list_id", f.list_id ? json::Value(std::to_string(*f.list_id)) : json::Value()});
  members.push_back({"owner_id", integer(f.user_id)});
  return json::to_text(object(std::move(members)));
}

std::string Site::lab_list_json(const LabList& l) const {
  // Counted afresh on each call, so there is no stored total to keep in step. The owner needs no
  // check: the route that files a favourite accepts only the user's own lists, and a copy from the
  // library drops its list.
  const auto count = std::count_if(favorites_.begin(), favorites_.end(),
                                   [&](const Favorite& f) { return f.list_id == l.id; });
  return json::to_text(object({{"id", integer(l.id)},
                               {"name", json::Value(l.name)},
                               {"color", json::Value(l.color)},
                               {"position", integer(l.position)},
                               {"count", integer(count)},
                               {"created_at", "2026-12-01T08:00:00Z"}}));
}

Response Site::favorites_page(const User& user, const std::map<std::string, std::string>& query) {
  const auto list = query.find("list");
  std::vector<const Favorite*> chosen;
  // Favourites are appended as they are made, so walking backwards puts the latest first.
  for (auto it = favorites_.rbegin(); it != favorites_.rend(); ++it) {
    if (it->user_id != user.id) continue;
    if (list != query.end()) {
      // "list=none" keeps favourites that are on no list, "list=103" those on list 103; without
      // the parameter nothing is filtered out.
      const bool unlisted = list->second == "none";
      if (unlisted ? it->list_id.has_value() : it->list_id != parse_integer(list->second)) continue;
    }
    chosen.push_back(&*it);
  }
  const std::uint32_t page = number_in(query, "page", 1);
  const std::uint32_t per_page = number_in(query, "per_page", 20);
  std::string data = "[";
  for (const Favorite* f : page_of(chosen, page, per_page)) {
    // The text starts as "[", so a length above one means an element is already written and a
    // comma is due.
    if (data.size() > 1) data += ',';
    data += favorite_json(*f);
  }
  return reply(200, R"({"data":)" + data + R"(],"meta":)" + page_meta(page, per_page, chosen) +
                        R"(,"links":{"next":null}})");
}

// Returns the first match among the user's favourites. When `f` is the user's own, the match can
// be `f` itself, so library_page marks a user's own published entries as theirs too.
const Site::Favorite* Site::copy_of(const User& user, const Favorite& f) const {
  for (const Favorite& mine : favorites_) {
    if (mine.user_id == user.id && json::to_tree(mine.identity) == json::to_tree(f.identity) &&
        mine.params_hash == f.params_hash) {
      return &mine;
    }
  }
  return nullptr;
}

Response Site::library_page(const User& user, const std::map<std::string, std::string>& query) {
  std::vector<const Favorite*> published;
  // Entries of all users are taken, in the order they are stored; the user matters only for the
  // is_mine flag.
  for (const Favorite& f : favorites_) {
    if (f.in_library) published.push_back(&f);
  }
  const std::uint32_t page = number_in(query, "page", 1);
  const std::uint32_t per_page = number_in(query, "per_page", 20);
  json::Value::Array data;
  for (const Favorite* f : page_of(published, page, per_page)) {
    // Kept beside the plain number below so that a missing net profit is sent as null, while the
    // sums treat it as 0.
    const json::Value net = metric(f->snapshot, "net_profit");
    // The figures a user's own copy of the setting shows: the net profit on
    // the setting's budget, and both per 30 days of the period measured.
    const double profit = number_of(f->snapshot, "net_profit").value_or(0);
    // A profit of 60 on a budget of 200 over 90 days gives a share of 30 percent and 3 months,
    // hence 20 profit and 10 percent per month.
    const double budget = number_of(f->params, "dca_budget_usdt").value_or(0);
    // A missing or zero budget yields 0 instead of a division by zero; the period gets the same
    // guard in monthly.
    const double share = budget > 0 ? profit / budget * 100 : 0;
    const double months = number_of(f->identity, "optimization_period_days").value_or(0) / 30;
    const auto monthly = [&](double value) { return floating(months > 0 ? value / months : 0); };
    data.push_back(object({
        {"favorite_id", integer(f->id)},
        {"symbol", *member(f->identity, "symbol")},
        {"timeframe", *member(f->identity, "timeframe")},
        {"optimization_period_days", *member(f->identity, "optimization_period_days")},
        {"params", f->params},
        {"saved_count", integer(std::count_if(favorites_.begin(), favorites_.end(),
                                              [&](const Favorite& other) {
                                                // Matches on params_hash alone and across all users.
                                                // The entry counts itself, so the figure is at least
                                                // 1.
                                                return other.params_hash == f->params_hash;
                                              }))},
        {"net_profit", as_text(net)},
        {"profit_per_month", monthly(profit)},
        {"return_pct", json::format_double(share)},
        {"return_pct_per_month", monthly(share)},
        {"win_rate_pct", metric(f->snapshot, "win_rate_pct")},
        {"max_drawdown_pct", metric(f->snapshot, "max_drawdown_pct")},
        {"is_mine", json::Value(copy_of(user, *f) != nullptr)},
        {"author", "anonymous"},
    }));
  }
  return reply(200, R"({"data":)" + json::to_text(json::Value(std::move(data))) + R"(,"meta":)" +
                        page_meta(page, per_page, published) + "}");
}

Response Site::lab_lists(const User& user) {
  std::string data = "[";
  for (const LabList& l : lists_) {
    if (l.user_id != user.id) continue;
    if (data.size() > 1) data += ',';
    data += lab_list_json(l);
  }
  // These two count the user's favourites, not the lists: all of them, and those on no list.
  std::int64_t total = 0;
  std::int64_t unlisted = 0;
  for (const Favorite& f : favorites_) {
    if (f.user_id != user.id) continue;
    ++total;
    if (!f.list_id) ++unlisted;
  }
  return reply(200, R"({"data":)" + data + R"(],"total":)" + std::to_string(total) +
                        R"(,"unlisted":)" + std::to_string(unlisted) + R"(,"max":)" +
                        std::to_string(max_lists) + "}");
}

// Tells a client whether it already has a configuration. Finding none is still a 200, with a null
// favorite_id, and the hash computed from params is returned either way.
Response Site::lookup(const User& user, const json::Value& identity) {
  const auto missing = missing_key(identity, {"strategy_id", "symbol", "candle_type",
                                              "optimization_period_days", "timeframe", "params"});
  if (missing) return unprocessable(*missing);
  // Computed once before the loop, since it is the same for each favourite compared.
  const json::Value wanted = json::to_tree(identity_of(identity));
  const std::string hash = hash_of(*member(identity, "params"));
  for (const Favorite& f : favorites_) {
    if (f.user_id == user.id && json::to_tree(f.identity) == wanted && f.params_hash == hash) {
      return reply(200,
                   object({{"favorite_id", integer(f.id)}, {"params_hash", json::Value(hash)}}));
    }
  }
  return reply(200, object({{"favorite_id", json::Value()}, {"params_hash", json::Value(hash)}}));
}

// Saves the result of a run by updating the user's favourite of the same configuration or, if
// there is none, creating it. An update keeps the id, date, list and library flag. Both cases
// answer 201.
Response Site::save_rerun(const User& user, const json::Value& combo) {
  const auto missing =
      missing_key(combo, {"strategy_id", "symbol", "candle_type", "optimization_period_days",
                          "timeframe", "params", "snapshot", "report"});
  if (missing) return unprocessable(*missing);
  const json::Value identity = identity_of(combo);
  const std::string hash = hash_of(*member(combo, "params"));
  Favorite* target = nullptr;
  for (Favorite& f : favorites_) {
    if (f.user_id == user.id && json::to_tree(f.identity) == json::to_tree(identity) &&
        f.params_hash == hash) {
      target = &f;
    }
  }
  if (target == nullptr) {
    Favorite f;
    f.id = next_id_++;
    f.user_id = user.id;
    f.identity = identity;
    f.params = *member(combo, "params");
    f.params_hash = hash;
    f.favorited_at = "2026-12-17T00:00:00Z";
    favorites_.push_back(std::move(f));
    // Taken only after the push_back, which moves `f` away and may reallocate the vector.
    target = &favorites_.back();
  }
  // From here on, new and existing favourites are treated alike: snapshot, report and candle range
  // are replaced whole, not merged.
  target->snapshot = *member(combo, "snapshot");
  target->report = *member(combo, "report");
  // The candle fields are not among the required keys, so an absent one is stored as null.
  const auto field = [&](std::string_view key) {
    const json::Value* v = member(combo, key);
    return v != nullptr ? *v : json::Value();
  };
  // Epoch milliseconds go back out as text, as the site's report endpoint writes them.
  const auto ms_text = [](const json::Value& v) {
    const auto n = integer_of(&v);
    return n ? json::Value(std::to_string(*n)) : json::Value();
  };
  target->candle_range = object({{"interval", field("candle_interval")},
                                 {"start_ms", ms_text(field("candle_start_ms"))},
                                 {"end_ms", ms_text(field("candle_end_ms"))}});
  // Derived from the favourite's id, so favourite 100 gets report 1100. A null report gets no id,
  // and the report route then answers 404 for that favourite.
  const json::Value report_id =
      target->report.is_null() ? json::Value() : integer(target->id + 1000);
  return reply(201, object({{"favorite_id", integer(target->id)}, {"report_id", report_id}}));
}

// Copies an entry of the library into the user's own lab, once; the user's
// own favourite that is not published yet is published instead.
Response Site::add_to_library(const User& user, const json::Value& body) {
  const auto id = integer_of(member(body, "favorite_id"));
  if (!id) return unprocessable("favorite_id");
  // Must come before the library search: it lets a user publish a favourite that is not in the
  // library yet. A second call changes nothing and reports added as false.
  if (Favorite* own = favorite(user, *id)) {
    const bool added = !own->in_library;
    own->in_library = true;
    return reply(200, object({{"added", json::Value(added)}, {"favorite_id", integer(own->id)}}));
  }
  // Only published entries are found, so the id of another user's private favourite gets the same
  // 404 as an unknown one.
  const auto entry = std::find_if(favorites_.begin(), favorites_.end(),
                                  [&](const Favorite& f) { return f.id == *id && f.in_library; });
  if (entry == favorites_.end()) return message_reply(404, "Нет такой записи в библиотеке.");
  // Makes the call repeatable: a user who already has this configuration gets the id of the
  // existing favourite and no second one is made.
  if (const Favorite* copy = copy_of(user, *entry)) {
    return reply(200, object({{"added", json::Value(false)}, {"favorite_id", integer(copy->id)}}));
  }
  // Snapshot, report and candle range come along with the copy. The list is cleared because it
  // belongs to the other user, and the library flag because the entry would otherwise appear in
  // the library twice.
  Favorite copy = *entry;
  copy.id = next_id_++;
  copy.user_id = user.id;
  copy.list_id.reset();
  copy.in_library = false;
  copy.favorited_at = "2026-12-17T00:00:00Z";
  favorites_.push_back(std::move(copy));
  // The id is read from the stored element because `copy` has been moved from.
  return reply(
      200, object({{"added", json::Value(true)}, {"favorite_id", integer(favorites_.back().id)}}));
}

// Creates the settings on first use, with the e-mail address the user has at that moment. The
// reference is to the stored value, so callers change the settings by writing through it.
json::Value& Site::notifications_of(const User& user) {
  json::Value& settings = notifications_[user.id];
  if (settings.is_null()) settings = first_notifications(user.email);
  return settings;
}

// A change names one channel and brings its switch, its event flags, or both;
// flags are merged into the ones the channel has.
Response Site::update_notifications(const User& user, const json::Value& change) {
  const auto channel = string_of(member(change, "channel"));
  // An absent channel differs from both names and is refused too, so *channel below always holds
  // one of the two.
  if (channel != "email" && channel != "telegram") return unprocessable("channel");
  const json::Value* enabled = member(change, "enabled");
  if (enabled != nullptr && enabled->kind() != json::Kind::Bool) {
    return message_reply(422, "Поле enabled должно быть true или false.");
  }
  const json::Value* prefs = member(change, "prefs");
  if (prefs != nullptr && prefs->kind() != json::Kind::Object) {
    return message_reply(422, "Поле prefs должно быть объектом.");
  }
  // The flags get a pass of their own before anything is written, so one bad flag refuses the
  // whole change and leaves the settings as they were.
  if (prefs != nullptr) {
    for (const json::Member& flag : prefs->as_object()) {
      if (flag.value.kind() != json::Kind::Bool) {
        return message_reply(422, "Флаг " + flag.key + " должен быть true или false.");
      }
    }
  }
  json::Value& settings = notifications_of(user);
  json::Value& target = slot(settings, *channel);
  // An absent switch or absent flags leave that part of the channel alone.
  if (enabled != nullptr) slot(target, "enabled") = *enabled;
  if (prefs != nullptr) {
    for (const json::Member& flag : prefs->as_object())
      slot(slot(target, "prefs"), flag.key) = flag.value;
  }
  return reply(200, settings);
}

// A pending link for the user to open in Telegram, good for ten minutes.
Response Site::link_telegram(const User& user) {
  json::Value& settings = notifications_of(user);
  // A new request replaces the earlier pending link. The connected flag is not touched here.
  const std::string code = random_token(6);
  slot(slot(settings, "telegram"), "pending") =
      object({{"code", json::Value(code)},
              {"deep_link", json::Value("https://t.me/ostel_test_bot?start=" + code)},
              {"expires_at", json::Value(wall_time_after(std::chrono::minutes(10)))}});
  return reply(200, settings);
}

Response Site::rest(const Request& r, const std::string& path, const Query& query,
                    const User& user) {
  json::Value body;
  // Runs before routing, so a body of the wrong type gets 415 even on an unknown path. Bodies of
  // GET and DELETE are ignored, and an empty one leaves `body` null for the routes to judge.
  if (r.method != "GET" && r.method != "DELETE" && !r.body.empty()) {
    const auto type = r.headers.find("content-type");
    // The match is exact: a header with a charset parameter after the type is refused as well.
    if (type == r.headers.end() || type->second != "application/json") {
      return message_reply(415, "JSON only");
    }
    auto parsed = json::parse_text(r.body);
    if (!parsed) return message_reply(400, "Malformed JSON: " + parsed.error().message);
    body = std::move(*parsed);
  }
  const std::string& m = r.method;

  if (m == "GET" && path == "/api/v1/me") {
    return reply(200, object({{"id", integer(user.id)},
                              {"name", json::Value(user.name)},
                              {"email", json::Value(user.email)},
                              {"locale", text_or_null(user.locale)},
                              {"plan", "pro"}}));
  }
  if (m == "GET" && path == "/api/v1/strategy/library") return library_page(user, query);
  if (m == "POST" && path == "/api/v1/strategy/library/add") return add_to_library(user, body);
  if (m == "GET" && path == "/api/v1/strategy/favorites") return favorites_page(user, query);
  if (m == "POST" && path == "/api/v1/strategy/favorites/lookup") return lookup(user, body);
  if (m == "POST" && path == "/api/v1/strategy/favorites/save-rerun") return save_rerun(user, body);
  if (auto id = id_in(path, favorites_prefix, "/report"); id && m == "GET") {
    const Favorite* f = favorite(user, *id);
    // A favourite saved with a null report answers like one that does not exist.
    if (f == nullptr || f->report.is_null()) return message_reply(404, "Отчёт не найден.");
    return reply(200, object({{"favorite_id", integer(f->id)},
                              {"candle_range", f->candle_range},
                              {"report", f->report}}));
  }
  if (auto id = id_in(path, favorites_prefix, "/list"); id && m == "PUT") {
    Favorite* f = favorite(user, *id);
    if (f == nullptr) return message_reply(404, "Избранное не найдено.");
    const json::Value* list_id = member(body, "list_id");
    // Absence is refused separately because a null list_id has a meaning of its own: it takes the
    // favourite off its list.
    if (list_id == nullptr) return unprocessable("list_id");
    const auto list = integer_of(list_id);
    if (list && lab_list(user, *list) == nullptr) return message_reply(422, "Нет такого списка.");
    f->list_id = list;
    return reply(200, object({{"favorite_id", integer(f->id)},
                              {"lab_list_id", list ? integer(*list) : json::Value()}}));
  }
  // Has no suffix, yet does not catch the longer paths: "100/report" is not a whole number, so
  // id_in gives none.
  if (auto id = id_in(path, favorites_prefix); id && m == "DELETE") {
    if (favorite(user, *id) == nullptr) return message_reply(404, "Избранное не найдено.");
    // The ownership check above lets this erase by id alone. A published favourite leaves the
    // library with it, while copies other users made are separate records and stay.
    std::erase_if(favorites_, [&](const Favorite& f) { return f.id == *id; });
    return empty_reply();
  }
  if (path == "/api/v1/strategy/lab-lists" && m == "GET") return lab_lists(user);
  if (path == "/api/v1/strategy/lab-lists" && m == "POST") {
    if (auto missing = missing_key(body, {"name", "color"})) return unprocessable(*missing);
    const auto mine = std::count_if(lists_.begin(), lists_.end(),
                                    [&](const LabList& l) { return l.user_id == user.id; });
    // A user with ten lists is refused the eleventh.
    if (mine >= max_lists) return reply(409, std::string(R"({"error":"lab_list_limit"})"));
    // The number of lists the user has becomes the new one's position, counting from zero: with
    // three lists, the next gets 3. Ids come from the counter that favourites use too.
    LabList l{next_id_++, user.id, string_of(member(body, "name")).value_or(""),
              string_of(member(body, "color")).value_or(""), mine};
    lists_.push_back(l);
    return reply(201, R"({"data":)" + lab_list_json(l) + "}");
  }
  if (auto id = id_in(path, lists_prefix); id && m == "PATCH") {
    LabList* l = lab_list(user, *id);
    if (l == nullptr) return message_reply(404, "Нет такого списка.");
    // Each field changes only if it is sent as text; the other keeps its value.
    if (auto name = string_of(member(body, "name"))) l->name = *name;
    if (auto color = string_of(member(body, "color"))) l->color = *color;
    return reply(200, R"({"data":)" + lab_list_json(*l) + "}");
  }
  if (auto id = id_in(path, lists_prefix); id && m == "DELETE") {
    if (lab_list(user, *id) == nullptr) return message_reply(404, "Нет такого списка.");
    std::erase_if(lists_, [&](const LabList& l) { return l.id == *id; });
    // The favourites outlive the list. Without this they would keep the id of a list that is gone
    // and be missing from the unlisted count.
    for (Favorite& f : favorites_) {
      if (f.list_id == *id) f.list_id.reset();
    }
    return empty_reply();
  }
  if (m == "POST" && path == "/api/v1/strategy/shares") {
    if (auto missing = missing_key(body, {"strategy_id", "symbol", "candle_type", "timeframe",
                                          "optimization_period_days", "params", "window", "sim"})) {
      return unprocessable(*missing);
    }
    std::string code = random_token(5);
    // The code is stored in upper case and looked up exactly as sent, so it has to be opened in
    // that form.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    // The whole body is kept, including keys beyond the required ones, and comes back when the
    // share is opened.
    shares_[code] = Share{body, false};
    return reply(
        201, object({{"code", json::Value(code)}, {"url", json::Value(origin_ + "/s/" + code)}}));
  }
  if (m == "POST" && path == "/api/v1/strategy/shares/open") {
    // No owner is stored or checked, so any signed-in user who has the code can open the share.
    const auto it = shares_.find(string_of(member(body, "code")).value_or(""));
    if (it == shares_.end()) {
      return reply(
          404, std::string(
                   R"({"error":"share_not_found","message":"  Ссылка не найдена или удалена  "})"));
    }
    // A disabled share is still known, hence a 409 with its own error code and not the 404 above.
    if (it->second.disabled)
      return reply(409, std::string(R"({"error":"share_disabled","retry_at":null})"));
    // The setting's fields are laid flat between the code and the view count. as_object holds
    // because missing_key let only objects be stored.
    std::vector<json::Member> members{{"code", json::Value(it->first)}};
    for (const json::Member& member_of_setting : it->second.setting.as_object()) {
      members.push_back(member_of_setting);
    }
    members.push_back({"views", integer(1)});
    return reply(200, object(std::move(members)));
  }
  if (m == "GET" && path == "/api/v1/notifications") return reply(200, notifications_of(user));
  if (m == "PUT" && path == "/api/v1/notifications") return update_notifications(user, body);
  if (m == "POST" && path == "/api/v1/notifications/telegram/link") return link_telegram(user);
  if (m == "GET" && path == "/api/v1/terminal/release/latest") {
    if (!release_) return empty_reply();
    // The stored text is sent as it is, without being parsed or rebuilt here.
    return reply(200, *release_);
  }
  // A known path with a method it does not serve ends here too, so it gets 404 and not 405.
  return message_reply(404, "Not Found");
}

}  // namespace talvor::testing
