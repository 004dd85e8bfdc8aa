// The REST client against the stand-in site over TLS: each operation's
// request, the language header, and each ApiError kind from the site's failures.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/detached.hpp>
#include <cstdlib>
#include <functional>
#include <thread>

#include "standin.hpp"
#include "talvor/cabinet/api.hpp"
#include "talvor/cabinet/oauth.hpp"

namespace cabinet = talvor::cabinet;
namespace json = talvor::json;
using standin::run;

namespace {

// googletest makes a new fixture for each test, so each starts with its own site, two clients and
// a signed-in user. Members are initialised in the order they are declared: the site first,
// because the clients need its origin and settings, and the token last, because signing in goes
// through oauth. Reordering the fields would break this.
class Api : public testing::Test {
 protected:
  Api()
      : api(*cabinet::CabinetApi::build(site.origin(), site.settings())),
        oauth(*cabinet::OAuthClient::build(site.origin(), site.settings())),
        token(site.sign_in(oauth).access_token) {}

  standin::StandIn site;
  cabinet::CabinetApi api;
  cabinet::OAuthClient oauth;
  cabinet::Secret token;
};

// The text of a result: its JSON, "none", "done", or the error's debug form.
template <class T>
std::string shown(const cabinet::ApiResult<T>& r) {
  if (!r) return r.error().debug();
  if constexpr (std::is_void_v<T>) {
    // A void result has no value to print, so this branch must come before those that dereference
    // r.
    return "done";
  } else if constexpr (requires { r->has_value(); }) {
    // Two levels are opened here: the first star leaves the result, the second the optional.
    // "none" is therefore a successful answer that nothing is there, not an error.
    return r->has_value() ? json::to_text(**r) : "none";
  } else {
    return json::to_text(*r);
  }
}

// Opens a result whose fields a test needs. A failure throws with the error's debug text, which
// googletest by default reports as a failure of the running test.
template <class T>
T value_of(cabinet::ApiResult<T> r) {
  if (!r) throw std::runtime_error(r.error().debug());
  return std::move(*r);
}

// The params list len before band, and the snapshot holds 5 and 4 as integers. The save_rerun step
// expects band first and 5.0 and 4.0, so it also pins the key order and number form the client
// writes.
cabinet::FavoriteCombo combo() {
  auto c = json::from_text<cabinet::FavoriteCombo>(
      R"({"strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":"perp",)"
      R"("optimization_period_days":30,"timeframe":"15","params":{"len":14,"band":2.5},)"
      R"("snapshot":{"net_profit":5,"win_rate_pct":55.5,"max_drawdown_pct":4},)"
      R"("report":{"trades":3},"candle_interval":"15","candle_start_ms":1700000000000,)"
      R"("candle_end_ms":1700003600000})");
  return *c;
}

// Names the same setting as combo(), field by field, so that the lookup step finds the favourite
// save_rerun has just made.
cabinet::FavoriteIdentity identity() {
  return *json::from_text<cabinet::FavoriteIdentity>(
      R"({"strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":"perp",)"
      R"("optimization_period_days":30,"timeframe":"15","params":{"band":2.5,"len":14}})");
}

// The params have z before a on purpose: the site must receive this text unchanged, while the
// opened share comes back with the keys sorted.
const std::string share_body =
    R"({"strategy_id":"korrivane","symbol":"ETHUSDT","candle_type":"spot","timeframe":"D",)"
    R"("optimization_period_days":7,"params":{"z":1,"a":[true]},)"
    R"("window":{"from_ms":1,"to_ms":2},"sim":{"margin":100,"leverage":3}})";

// Each operation in the order a user's session might call them: the request
// the site saw, and what the operation returned.
TEST_F(Api, EachOperationSendsItsRequest) {
  // The blanks must be trimmed, as each request below is expected to carry exactly "en".
  api.set_locale("  en ");
  // Filled in by the steps that create these objects and captured by reference, so later steps use
  // the ids the site gave. A step that reads one must stay after the step that sets it.
  std::int64_t list = 0;
  std::int64_t favorite = 0;
  std::string share;
  // target and body are functions because the ids inside them exist only once earlier steps have
  // run. The loop calls them after the step's own call.
  struct Step {
    const char* name;
    std::function<std::string()> call;
    std::string method;
    std::function<std::string()> target;
    std::function<std::string()> body;  // empty: no body and no content type
  };
  // Wraps a text known beforehand in the same function form; the lambda keeps its own copy.
  auto fixed = [](std::string s) { return [s] { return s; }; };
  const std::vector<Step> steps = {
      {"me", [&] { return shown(run(api.me(token))); }, "GET", fixed("/api/v1/me"), nullptr},
      {"create_lab_list",
       [&] {
         // value_of ends the test if the call fails; otherwise the later steps would run with list
         // id 0.
         auto r = value_of(run(api.create_lab_list(token, "Лучшие \"1\"", "green")));
         list = r.data.id;
         return json::to_text(r.data);
       },
       "POST", fixed("/api/v1/strategy/lab-lists"),
       fixed(R"({"name":"Лучшие \"1\"","color":"green"})")},
      {"save_rerun",
       [&] {
         auto r = value_of(run(api.save_rerun(token, combo())));
         favorite = r.favorite_id;
         return json::to_text(r);
       },
       "POST", fixed("/api/v1/strategy/favorites/save-rerun"),
       fixed(R"({"strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":"perp",)"
             R"("optimization_period_days":30,"timeframe":"15","params":{"band":2.5,"len":14},)"
             R"("snapshot":{"net_profit":5.0,"win_rate_pct":55.5,"max_drawdown_pct":4.0},)"
             R"("report":{"trades":3},"candle_interval":"15","candle_start_ms":1700000000000,)"
             R"("candle_end_ms":1700003600000})")},
      {"lookup_favorite", [&] { return shown(run(api.lookup_favorite(token, identity()))); },
       "POST", fixed("/api/v1/strategy/favorites/lookup"),
       fixed(R"({"strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":"perp",)"
             R"("optimization_period_days":30,"timeframe":"15","params":{"band":2.5,"len":14}})")},
      {"set_favorite_list",
       [&] { return shown(run(api.set_favorite_list(token, favorite, list))); }, "PUT",
       [&] { return "/api/v1/strategy/favorites/" + std::to_string(favorite) + "/list"; },
       [&] { return R"({"list_id":)" + std::to_string(list) + "}"; }},
      {"favorites_of_list",
       [&] { return shown(run(api.favorites(token, 1, 50, cabinet::ListSelector::list(list)))); },
       "GET", [&] { return cabinet::favorites_path(1, 50, cabinet::ListSelector::list(list)); },
       nullptr},
      {"favorite_report", [&] { return shown(run(api.favorite_report(token, favorite))); }, "GET",
       [&] { return "/api/v1/strategy/favorites/" + std::to_string(favorite) + "/report"; },
       nullptr},
      {"update_lab_list",
       [&] { return shown(run(api.update_lab_list(token, list, "Top", "blue"))); }, "PATCH",
       [&] { return "/api/v1/strategy/lab-lists/" + std::to_string(list); },
       fixed(R"({"name":"Top","color":"blue"})")},
      {"lab_lists", [&] { return shown(run(api.lab_lists(token))); }, "GET",
       fixed("/api/v1/strategy/lab-lists?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D=korrivane"),
       nullptr},
      {"add_to_library", [&] { return shown(run(api.add_to_library(token, favorite))); }, "POST",
       fixed("/api/v1/strategy/library/add"),
       [&] { return R"({"favorite_id":)" + std::to_string(favorite) + "}"; }},
      {"library_last_page", [&] { return shown(run(api.library(token, 3, 1))); }, "GET",
       fixed(cabinet::library_path(3, 1)), nullptr},
      {"create_share",
       [&] {
         // The share body goes through the JSON parser and back, and must still match share_body
         // character for character.
         auto r = value_of(run(api.create_share(token, *json::parse_text(share_body))));
         share = r.code;
         return json::to_text(r);
       },
       "POST", fixed("/api/v1/strategy/shares"), fixed(share_body)},
      {"open_share", [&] { return shown(run(api.open_share(token, share))); }, "POST",
       fixed("/api/v1/strategy/shares/open"), [&] { return R"({"code":")" + share + R"("})"; }},
      {"notifications", [&] { return shown(run(api.notifications(token))); }, "GET",
       fixed("/api/v1/notifications"), nullptr},
      {"update_notifications",
       [&] {
         return shown(run(api.update_notifications(
             token, *json::parse_text(R"({"channel":"telegram","enabled":true})"))));
       },
       "PUT", fixed("/api/v1/notifications"), fixed(R"({"channel":"telegram","enabled":true})")},
      {"link_telegram", [&] { return shown(run(api.link_telegram(token))); }, "POST",
       fixed("/api/v1/notifications/telegram/link"), fixed("{}")},
      {"latest_release", [&] { return shown(run(api.latest_release(token))); }, "GET",
       fixed("/api/v1/terminal/release/latest"), nullptr},
      {"take_out_of_list",
       [&] { return shown(run(api.set_favorite_list(token, favorite, std::nullopt))); }, "PUT",
       [&] { return "/api/v1/strategy/favorites/" + std::to_string(favorite) + "/list"; },
       fixed(R"({"list_id":null})")},
      {"delete_lab_list", [&] { return shown(run(api.delete_lab_list(token, list))); }, "DELETE",
       [&] { return "/api/v1/strategy/lab-lists/" + std::to_string(list); }, nullptr},
      {"delete_favorite", [&] { return shown(run(api.delete_favorite(token, favorite))); },
       "DELETE", [&] { return "/api/v1/strategy/favorites/" + std::to_string(favorite); }, nullptr},
  };

  // Kept by step name, so names must be unique. The results are compared after the loop, when the
  // ids they contain are known.
  std::map<std::string, std::string> results;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Drops what earlier steps and the sign-in sent, so that the count below covers this step
    // alone.
    site.clear_requests();
    results[step.name] = step.call();
    const auto seen = site.requests();
    // An assertion that ends the test, as seen[0] is read right after; it also catches an
    // operation that sends twice.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, step.method);
    EXPECT_EQ(seen[0].target, step.target());
    EXPECT_EQ(seen[0].body, step.body ? step.body() : "");
    // A request without a body must have no content type at all, which is not the same as an empty
    // one.
    EXPECT_EQ(seen[0].content_type,
              step.body ? std::optional<std::string>("application/json") : std::nullopt);
    // The site knows the user by the token, so this shows that the token went along; the me step
    // returns the same id.
    EXPECT_EQ(seen[0].user, 1);
    EXPECT_EQ(seen[0].accept, "application/json");
    EXPECT_EQ(seen[0].accept_language, "en");
    EXPECT_EQ(seen[0].user_agent, "OSTEL-Talvor/1.6.1");
  }

  EXPECT_EQ(results["me"], R"({"id":1,"name":"Анна","email":"anna@example.test","locale":"ru"})");
  const std::string f = std::to_string(favorite);
  // Only the start is compared, because the test does not fix the hash that follows.
  EXPECT_TRUE(
      results["lookup_favorite"].starts_with(R"({"favorite_id":)" + f + R"(,"params_hash":")"))
      << results["lookup_favorite"];
  // The site writes the list id and current metrics as text; the client gives numbers.
  EXPECT_NE(results["favorites_of_list"].find(R"("current_net_profit":5.0,)"), std::string::npos);
  // The closing brace is part of the match: it shows the id is a bare number, and keeps id 1 from
  // matching 12.
  EXPECT_NE(results["favorites_of_list"].find(R"("lab_list_id":)" + std::to_string(list) + "}"),
            std::string::npos);
  EXPECT_EQ(results["favorite_report"],
            R"({"favorite_id":)" + f +
                R"(,"candle_range":{"interval":"15","start_ms":1700000000000,)"
                R"("end_ms":1700003600000},"report":{"trades":3}})");
  // The new name and colour come from update_lab_list, and the count of 1 from set_favorite_list;
  // both ran before this step.
  EXPECT_NE(results["lab_lists"].find(R"("name":"Top","color":"blue","position":0,"count":1)"),
            std::string::npos);
  // Adding the user's own favourite gives back the same id; the library test below shows that
  // another user's entry gets a new one.
  EXPECT_EQ(results["add_to_library"], R"({"added":true,"favorite_id":)" + f + "}");
  // A fresh site's library holds two entries, as a later test counts, so at one entry per page the
  // favourite just added is looked for on page 3.
  EXPECT_NE(results["library_last_page"].find(R"("favorite_id":)" + f), std::string::npos);
  // The reply differs from what was sent: sorted keys, margin and leverage as 100.0 and 3.0, and
  // the deposit nobody sent as null.
  EXPECT_EQ(results["open_share"],
            R"({"code":")" + share +
                R"(","strategy_id":"korrivane","symbol":"ETHUSDT","candle_type":"spot",)"
                R"("timeframe":"D","optimization_period_days":7,"params":{"a":[true],"z":1},)"
                R"("window":{"from_ms":1,"to_ms":2},"sim":{"margin":100.0,"leverage":3.0,)"
                R"("deposit":null}})");
  EXPECT_NE(results["update_notifications"].find(R"("connected":false,"enabled":true,)"),
            std::string::npos)
      << results["update_notifications"];
  // No release was set on the site in this test.
  EXPECT_EQ(results["latest_release"], "none");
  // Passing nullopt sends an explicit null, which takes the favourite out of its list without
  // deleting it.
  EXPECT_EQ(results["take_out_of_list"], R"({"favorite_id":)" + f + R"(,"lab_list_id":null})");
  EXPECT_EQ(results["delete_lab_list"], "done");
  EXPECT_EQ(results["delete_favorite"], "done");
  EXPECT_EQ(shown(run(api.favorite_report(token, favorite))), "none");  // the site answers 404
}

// The value at a path of object keys inside a JSON value, or null.
json::Value at(const json::Value& v, std::initializer_list<std::string_view> keys) {
  // The walk follows pointers into v without copying; only the value found is copied, so the
  // result may outlive v.
  const json::Value* here = &v;
  for (std::string_view key : keys) {
    // A missing key and a step into something that is no object both end in null, so callers
    // cannot tell them from a stored null.
    here = here->kind() == json::Kind::Object ? here->find(key) : nullptr;
    if (here == nullptr) return json::Value();
  }
  return *here;
}

// The site keeps notification settings per channel: a change names one
// channel and brings its switch or event flags, merged into what it has; a
// Telegram link waits as pending until the bot sees its code.
TEST_F(Api, NotificationChangesMergeIntoTheirChannel) {
  // Asks the site again at each call, so the checks see what it has stored and not an earlier
  // reply.
  const auto settings = [&] { return value_of(run(api.notifications(token))).value; };
  // Returns the result unopened, because some of the changes below are expected to be refused.
  const auto change = [&](const char* body) {
    return run(api.update_notifications(token, *json::parse_text(body)));
  };
  EXPECT_EQ(at(settings(), {"email", "enabled"}), json::Value(true));
  EXPECT_EQ(at(settings(), {"telegram", "connected"}), json::Value(false));

  // Three changes to one channel: first the switch, then one flag, then another. The last reply
  // must hold the sum: fills false, closed true and enabled still false. If a change replaced the
  // channel's settings, the earlier ones would be missing.
  ASSERT_TRUE(change(R"({"channel":"email","enabled":false})"));
  ASSERT_TRUE(change(R"({"channel":"email","prefs":{"fills":false}})"));
  const auto after = change(R"({"channel":"email","prefs":{"closed":true}})");
  ASSERT_TRUE(after) << after.error().debug();
  EXPECT_EQ(json::to_text(at(after->value, {"email", "prefs"})),
            R"({"closed":true,"fills":false})");
  EXPECT_EQ(at(after->value, {"email", "enabled"}), json::Value(false));
  // The reply to a change must agree with what a separate read then returns.
  EXPECT_EQ(at(settings(), {"email", "prefs"}), at(after->value, {"email", "prefs"}));

  // In turn: a channel the site does not know, text where the switch needs a boolean, and a number
  // where a flag needs one.
  for (const char* refused :
       {R"({"channel":"sms","enabled":true})", R"({"channel":"email","enabled":"no"})",
        R"({"channel":"email","prefs":{"fills":1}})"}) {
    const auto r = change(refused);
    ASSERT_FALSE(r) << refused;
    // The message is left open; what matters is that the site's 422 arrives as a Server error with
    // its status.
    EXPECT_TRUE(r.error().debug().starts_with("Server { status: 422")) << r.error().debug();
  }

  const auto linked = value_of(run(api.link_telegram(token))).value;
  const json::Value pending = at(linked, {"telegram", "pending"});
  // The site makes up the code, so it is read from the reply and then looked for in the deep link.
  const std::string code = at(pending, {"code"}).as_string();
  EXPECT_EQ(at(pending, {"deep_link"}).as_string(), "https://t.me/ostel_test_bot?start=" + code);
  EXPECT_FALSE(at(pending, {"expires_at"}).as_string().empty());
  EXPECT_EQ(at(linked, {"telegram", "connected"}), json::Value(false));
  // Plays the bot's part, after which the site must count the channel as connected.
  site.telegram_connect(1);
  EXPECT_EQ(at(settings(), {"telegram", "connected"}), json::Value(true));
  // `at` gives null for a missing key as well, so the site may drop the pending entry or set it to
  // null.
  EXPECT_EQ(at(settings(), {"telegram", "pending"}), json::Value());
}

// The library lists what users published; adding an entry copies it into the
// user's own lab once, and the entry then counts as the user's.
TEST_F(Api, LibraryEntriesAreCopiedIntoTheOwnLabOnce) {
  const auto page = value_of(run(api.library(token, 1, 50)));
  // Both entries are indexed below, so any other count must end the test here.
  ASSERT_EQ(page.data.size(), 2u);
  EXPECT_FALSE(page.data[0].is_mine);
  // Its return is the net profit on the setting's budget, as the user's own
  // copy will show it, and per month over the days it was measured on.
  for (const auto& e : page.data) {
    // The budget is one of the setting's own params, so the expected return is worked out from the
    // entry itself.
    const double budget = at(e.params.value, {"dca_budget_usdt"}).as_number().as_double();
    // A month is 30 days here. A profit of 10 on a budget of 200 over 60 days is a return of 5
    // percent, 2.5 percent per month, and a profit of 5 per month.
    const double months = static_cast<double>(e.optimization_period_days) / 30;
    // These are optional and are dereferenced next, so a missing one must stop the test.
    ASSERT_TRUE(e.net_profit.value && e.return_pct.value && e.return_pct_per_month.value);
    EXPECT_NEAR(*e.return_pct.value, *e.net_profit.value / budget * 100, 1e-6);
    EXPECT_NEAR(*e.return_pct_per_month.value, *e.return_pct.value / months, 1e-6);
    EXPECT_NEAR(*e.profit_per_month.value, *e.net_profit.value / months, 1e-6);
  }
  // Two entries fit on one page of 50.
  EXPECT_EQ(at(page.meta.value, {"last_page"}), json::Value(json::Number::of_unsigned(1)));
  const std::int64_t entry = page.data[0].favorite_id;

  const auto added = value_of(run(api.add_to_library(token, entry)));
  EXPECT_TRUE(added.added);
  EXPECT_NE(added.favorite_id, entry) << "the copy is a favourite of its own";
  // A repeated add must succeed, say that nothing was added, and point to the copy made the first
  // time.
  const auto again = value_of(run(api.add_to_library(token, entry)));
  EXPECT_FALSE(again.added);
  EXPECT_EQ(again.favorite_id, added.favorite_id);

  const auto after = value_of(run(api.library(token, 1, 50)));
  EXPECT_TRUE(after.data[0].is_mine);
  EXPECT_EQ(after.data[0].saved_count, 2);
  // Only the copied entry changes hands; its neighbour shows that the mark is kept per entry.
  EXPECT_FALSE(after.data[1].is_mine);
  const auto mine = value_of(run(api.favorites(token, 1, 50, cabinet::ListSelector::all())));
  // One favourite after two adds: the second made no further copy.
  ASSERT_EQ(mine.data.size(), 1u);
  EXPECT_EQ(mine.data[0].favorite_id, added.favorite_id);
  EXPECT_EQ(mine.data[0].symbol, page.data[0].symbol);

  // An unknown id on this send request is a Server error with the site's own message, not a
  // Refused.
  EXPECT_EQ(shown(run(api.add_to_library(token, 999999))),
            R"(Server { status: 404, message: "Нет такой записи в библиотеке." })");
}

// A blank tag and an absent one both leave the header out. The last case puts a no-break space
// before the tag and a tab after it, so trimming has to know more than plain spaces.
TEST_F(Api, LanguageIsTrimmedSharedByCopiesAndDroppedWhenBlank) {
  const std::vector<std::pair<std::optional<std::string_view>, std::optional<std::string>>> cases =
      {{" en ", "en"},     {"", std::nullopt},           {"   ", std::nullopt},
       {"ru-RU", "ru-RU"}, {std::nullopt, std::nullopt}, {"\u00a0de\t", "de"}};
  // Made before any set_locale call, yet its requests must follow each change made through api:
  // the language is shared between copies, not copied with them.
  const cabinet::CabinetApi copy = api;
  for (const auto& [tag, header] : cases) {
    api.set_locale(tag);
    site.clear_requests();
    ASSERT_TRUE(run(copy.me(token)).has_value());
    // Compares optionals, so an empty header would not pass for an absent one.
    EXPECT_EQ(site.requests().at(0).accept_language, header) << (tag ? *tag : "absent");
  }
}

// Copies of one client on several threads share its HTTPS client and its
// language; the lock is never held while a request is in flight.
TEST_F(Api, CopiesRunConcurrentlyOnSeveralThreads) {
  namespace net = boost::asio;
  api.set_locale("ru");
  site.clear_requests();
  // The coroutines are only queued on this context; none runs until a thread calls run.
  net::io_context io;
  std::atomic<int> succeeded = 0;
  for (int i = 0; i < 12; ++i) {
    // The copies are passed as parameters because those live in the coroutine's frame. Captures
    // would live in the temporary lambda, which is gone before the coroutine first runs. The
    // counter goes by reference and outlives the threads joined below.
    net::co_spawn(
        io,
        [](cabinet::CabinetApi copy, cabinet::Secret t,
           std::atomic<int>& count) -> net::awaitable<void> {
          if (co_await copy.me(t)) ++count;
        }(api, token, succeeded),
        net::detached);
  }
  std::vector<std::thread> threads;
  // Four threads share twelve requests. run returns once no work is left, so joining the threads
  // also waits for the replies.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&io] { io.run(); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(succeeded, 12);
  const auto seen = site.requests();
  EXPECT_EQ(seen.size(), 12u);
  for (const auto& request : seen) EXPECT_EQ(request.accept_language, "ru");
}

// Every operation, each called with a token the site does not know.
std::vector<std::pair<std::string, std::string>> every_operation(const cabinet::CabinetApi& api,
                                                                 const cabinet::Secret& tok) {
  // The calls run one after another in the order written. Ids such as 1 and 2 need not exist,
  // since the token has to be refused first. An operation added to the client is covered by the
  // test below only once it is listed here.
  return {
      {"me", shown(run(api.me(tok)))},
      {"library", shown(run(api.library(tok, 1, 50)))},
      {"add_to_library", shown(run(api.add_to_library(tok, 1)))},
      {"favorites", shown(run(api.favorites(tok, 1, 50, cabinet::ListSelector::all())))},
      {"lookup_favorite", shown(run(api.lookup_favorite(tok, identity())))},
      {"save_rerun", shown(run(api.save_rerun(tok, combo())))},
      {"delete_favorite", shown(run(api.delete_favorite(tok, 1)))},
      {"favorite_report", shown(run(api.favorite_report(tok, 1)))},
      {"set_favorite_list", shown(run(api.set_favorite_list(tok, 1, 2)))},
      {"lab_lists", shown(run(api.lab_lists(tok)))},
      {"create_lab_list", shown(run(api.create_lab_list(tok, "n", "c")))},
      {"update_lab_list", shown(run(api.update_lab_list(tok, 1, "n", "c")))},
      {"delete_lab_list", shown(run(api.delete_lab_list(tok, 1)))},
      {"create_share", shown(run(api.create_share(tok, json::Value())))},
      {"open_share", shown(run(api.open_share(tok, "ABCDE12345")))},
      {"notifications", shown(run(api.notifications(tok)))},
      {"update_notifications", shown(run(api.update_notifications(tok, json::Value())))},
      {"link_telegram", shown(run(api.link_telegram(tok)))},
      {"latest_release", shown(run(api.latest_release(tok)))},
  };
}

// Covers two kinds of bad token: one the site never gave out, and one that was good until it
// expired.
TEST_F(Api, EveryOperationAnswered401IsUnauthorized) {
  // With a release set, latest_release has something to return, so its Unauthorized can come only
  // from the token.
  site.release(R"({"version":"9.9.9"})");
  for (const auto& [name, result] : every_operation(api, cabinet::Secret("not-a-token"))) {
    EXPECT_EQ(result, "Unauthorized") << name;
  }
  // Until now the fixture's token was valid, so the second round shows expiry and not an unknown
  // token.
  site.expire_access_tokens();
  for (const auto& [name, result] : every_operation(api, token)) {
    EXPECT_EQ(result, "Unauthorized") << name;
  }
}

// What each scripted failure becomes, by the error's debug form.
struct FailureCase {
  const char* name;
  // A fault with an empty path is not set, and the case then checks what the site itself answers.
  standin::Fault fault;
  std::function<std::string(const cabinet::CabinetApi&, const cabinet::Secret&)> call;
  std::string expected;  // the debug form; a Transport error is matched by its start
  // googletest prints parameters through this; without it a failing case would be shown as raw
  // bytes.
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ApiFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(ApiFailures, BecomeTheirKind) {
  const auto& c = GetParam();
  standin::StandIn site;
  // A copy, so that the shorter limit applies to the API client only; signing in uses the site's
  // own settings.
  auto settings = site.settings();
  // Well below the 5000 ms delay of the time limit case, which therefore ends after about two
  // seconds with an error instead of a late reply.
  settings.time_limit = std::chrono::milliseconds(2000);
  const auto api = *cabinet::CabinetApi::build(site.origin(), settings);
  const auto oauth = *cabinet::OAuthClient::build(site.origin(), site.settings());
  const auto token = site.sign_in(oauth).access_token;
  // Set only after signing in, so the fault can meet no request but the case's own.
  if (!c.fault.path.empty()) site.fault(c.fault);  // else the site's own answer
  const std::string got = c.call(api, token);
  // The rest of a transport error depends on the system and the TLS library, so only its start can
  // be fixed.
  if (c.expected.starts_with("Transport(")) {
    EXPECT_TRUE(got.starts_with(c.expected)) << got;
  } else {
    EXPECT_EQ(got, c.expected);
  }
  // Holds for each case: the access token must not appear in the text of a result or an error.
  EXPECT_EQ(got.find(token.reveal()), std::string::npos);
}

// For replies that arrive whole and at once. Cases that need a dropped, cut or late reply fill in
// the Fault themselves.
standin::Fault on(std::string method, std::string path, int status, std::string body) {
  return {.method = std::move(method),
          .path = std::move(path),
          .status = status,
          .body = std::move(body)};
}

// A read request, while create_list and open_share below are send requests. The difference decides
// the kind of error: a 409 to a send is Refused, but to a read it is Server.
const auto me = [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
  return shown(run(api.me(tok)));
};
const auto create_list = [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
  return shown(run(api.create_lab_list(tok, "n", "red")));
};
// The site has no share with this code, so without a fault it gives its own "not found" answer.
const auto open_share = [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
  return shown(run(api.open_share(tok, "ABCDE12345")));
};

// 301 letters of two bytes each, 602 bytes in all. These constants must stay above the table that
// uses them, as they are initialised in the order written.
const std::string cyrillic_301 = [] {
  std::string s;
  for (int i = 0; i < 301; ++i) s += "ж";
  return s;
}();
// 600 bytes are 300 letters, so the expected cut counts characters; a cut at 300 bytes would leave
// only 150 letters.
const std::string cyrillic_300_cut = cyrillic_301.substr(0, 600) + "…";

// The table fixes how a message is chosen. A JSON message is trimmed and used; if it is blank, the
// whole body is used instead. An HTML page is replaced by a fixed text, and a plain body is cut
// after 300 characters with an ellipsis. A 409 to a send request takes its kind from the error
// field, or "refused" when that is missing or not text. An empty success to a send is read as
// null, but to a read it fails to decode.
const std::vector<FailureCase> failure_cases = {
    FailureCase{"html_error_page", on("GET", "/api/v1/me", 502, "  <html>bad gateway</html>"), me,
                R"(Server { status: 502, message: "сервер ответил страницей, а не данными — )"
                R"(запрос не дошёл до кабинета" })"},
    FailureCase{"json_message_trimmed",
                on("GET", "/api/v1/me", 503, R"({"message":"  Техработы  ","code":1})"), me,
                R"(Server { status: 503, message: "Техработы" })"},
    FailureCase{"blank_json_message_gives_whole_body",
                on("GET", "/api/v1/me", 500, R"( {"message":"   "} )"), me,
                R"(Server { status: 500, message: "{\"message\":\"   \"}" })"},
    FailureCase{"plain_300_characters_kept", on("GET", "/api/v1/me", 500, std::string(300, 'x')),
                me, R"(Server { status: 500, message: ")" + std::string(300, 'x') + R"(" })"},
    FailureCase{"plain_301_characters_cut", on("GET", "/api/v1/me", 500, std::string(301, 'x')), me,
                R"(Server { status: 500, message: ")" + std::string(300, 'x') + R"(…" })"},
    FailureCase{"cyrillic_cut_by_characters", on("GET", "/api/v1/me", 500, cyrillic_301), me,
                R"(Server { status: 500, message: ")" + cyrillic_300_cut + R"(" })"},
    FailureCase{"conflict_with_reason_and_retry",
                on("POST", "/api/v1/strategy/lab-lists", 409,
                   R"({"error":"lab_list_limit","retry_at":"2027-01-01T00:00:00Z","x":1})"),
                create_list,
                R"(Refused { kind: "lab_list_limit", retry_at: Some("2027-01-01T00:00:00Z"), )"
                R"(message: "кабинет отказал: lab_list_limit" })"},
    FailureCase{
        "conflict_not_json", on("POST", "/api/v1/strategy/lab-lists", 409, "busy"), create_list,
        R"(Refused { kind: "refused", retry_at: None, message: "кабинет отказал: refused" })"},
    FailureCase{
        "conflict_without_error_keeps_retry",
        on("POST", "/api/v1/strategy/lab-lists", 409, R"({"retry_at":"soon"})"), create_list,
        R"(Refused { kind: "refused", retry_at: Some("soon"), message: "кабинет отказал: refused" })"},
    FailureCase{"conflict_as_two_element_array",
                on("POST", "/api/v1/strategy/lab-lists", 409, R"(["full",null])"), create_list,
                R"(Refused { kind: "full", retry_at: None, message: "кабинет отказал: full" })"},
    FailureCase{
        "conflict_error_of_wrong_type",
        on("POST", "/api/v1/strategy/lab-lists", 409, R"({"error":5})"), create_list,
        R"(Refused { kind: "refused", retry_at: None, message: "кабинет отказал: refused" })"},
    FailureCase{"conflict_to_a_read_request", on("GET", "/api/v1/me", 409, R"({"error":"x"})"), me,
                R"(Server { status: 409, message: "{\"error\":\"x\"}" })"},
    FailureCase{"share_not_found_from_the_site",
                {},
                open_share,
                R"(Refused { kind: "share_not_found", retry_at: None, )"
                R"(message: "Ссылка не найдена или удалена" })"},
    FailureCase{"share_not_found_to_a_read_request",
                on("GET", "/api/v1/me", 404, R"({"error":"share_not_found","message":"m"})"), me,
                R"(Server { status: 404, message: "m" })"},
    FailureCase{"other_404_to_a_send_request",
                on("POST", "/api/v1/strategy/shares/open", 404, R"({"error":"gone"})"), open_share,
                R"(Server { status: 404, message: "{\"error\":\"gone\"}" })"},
    FailureCase{"lab_lists_404_is_none",
                on("GET", "/api/v1/strategy/lab-lists", 404, R"({"message":"no"})"),
                [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
                  // For this operation a 404 means there is nothing to show; the me case with the
                  // same status stays a Server error.
                  return shown(run(api.lab_lists(tok)));
                },
                "none"},
    FailureCase{"empty_200_to_a_read_request", on("GET", "/api/v1/notifications", 200, ""),
                [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
                  // A read has to bring data, so an empty 200 is a Decode error.
                  return shown(run(api.notifications(tok)));
                },
                R"(Decode("EOF while parsing a value at line 1 column 0"))"},
    FailureCase{"empty_204_to_a_json_value_send", on("PUT", "/api/v1/notifications", 204, ""),
                [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
                  // The result type is any JSON value, so the null that replaces the empty body is
                  // a valid answer.
                  return shown(run(api.update_notifications(tok, json::Value(true))));
                },
                "null"},
    FailureCase{"empty_200_to_telegram_link",
                on("POST", "/api/v1/notifications/telegram/link", 200, "  \n"),
                [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
                  // A body of blanks and a line feed counts as empty.
                  return shown(run(api.link_telegram(tok)));
                },
                "null"},
    FailureCase{"empty_200_to_a_record_send", on("POST", "/api/v1/strategy/shares/open", 200, ""),
                open_share,
                R"(Server { status: 200, message: "не удалось разобрать ответ: invalid type: )"
                R"(null, expected struct SharedSetting at line 1 column 4" })"},
    FailureCase{"delete_answered_plain_text",
                on("DELETE", "/api/v1/strategy/lab-lists/5", 200, "deleted"),
                [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
                  // Nothing is returned to the caller, yet a body that is present must still be
                  // JSON. On a send request the failure is a Server error with the 200 kept, not a
                  // Decode error.
                  return shown(run(api.delete_lab_list(tok, 5)));
                },
                "Server { status: 200, message: \"не удалось разобрать ответ: expected value "
                "at line 1 column 1\" }"},
    FailureCase{"delete_answered_204", on("DELETE", "/api/v1/strategy/favorites/5", 204, ""),
                [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
                  // The usual answer to a deletion: no body, and no error.
                  return shown(run(api.delete_favorite(tok, 5)));
                },
                "done"},
    FailureCase{"release_200",
                on("GET", "/api/v1/terminal/release/latest", 200,
                   R"({"version":"1.7.0","notes":"n","downloads":{"linux":"l"}})"),
                [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
                  // The reply names only the Linux download; the fields it lacks come out as null
                  // and do not fail the decoding.
                  return shown(run(api.latest_release(tok)));
                },
                R"({"version":"1.7.0","notes":"n","pub_date":null,"downloads":)"
                R"({"macos_arm":null,"macos_intel":null,"windows":null,"linux":"l"}})"},
    FailureCase{"release_500_is_server", on("GET", "/api/v1/terminal/release/latest", 500, "oops"),
                [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
                  // A failing site must not look like a site without a release, so this is an
                  // error and not "none".
                  return shown(run(api.latest_release(tok)));
                },
                R"(Server { status: 500, message: "oops" })"},
    FailureCase{"dropped_before_status",
                {.method = "GET", .path = "/api/v1/me", .delivery = "drop"},
                me,
                "Transport("},
    FailureCase{"read_body_cut_short",
                {.method = "GET", .path = "/api/v1/me", .delivery = "truncate"},
                me,
                "Transport("},
    FailureCase{"error_body_cut_short_counts_as_empty",
                {.method = "GET",
                 .path = "/api/v1/me",
                 .status = 500,
                 .body = "partial",
                 .delivery = "truncate"},
                me,
                R"(Server { status: 500, message: "" })"},
    // A success cut short lost the site's answer: it is no success with null.
    FailureCase{
        "send_body_cut_short_is_transport",
        {.method = "POST", .path = "/api/v1/notifications/telegram/link", .delivery = "truncate"},
        [](const cabinet::CabinetApi& api, const cabinet::Secret& tok) {
          // The expected start is the wording the HTTPS client gives the ReadBody stage. For the
          // 500 cut short above, the status alone already tells the outcome, so there the lost
          // body counts as empty.
          return shown(run(api.link_telegram(tok)));
        },
        "Transport(\"read body"},
    FailureCase{"time_limit_runs_out",
                {.method = "GET", .path = "/api/v1/me", .delay_ms = 5000},
                me,
                "Transport(\"receive"}};

// No name function is given, so the cases are numbered; PrintTo shows which one failed.
INSTANTIATE_TEST_SUITE_P(Cases, ApiFailures, testing::ValuesIn(failure_cases));

// A header value travels on one line. The language tag and the token are
// refused when a control character other than tab would end that line early
// and let the rest pass as header lines of its own; the refusal never holds
// the value, and nothing reaches the site.
struct HeaderCase {
  const char* name;
  std::string inserted;  // put inside the tag and inside the token
  // One expectation for both values, as the language tag and the token follow the same rule.
  bool sendable;
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

// Api is already a testing::Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class HeaderValues : public Api, public testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderValues, AreSentOnlyWhenTheyStayOnTheirLine) {
  const auto& c = GetParam();
  // Sets a known language first, so that a refused tag can be seen to leave it in place.
  ASSERT_TRUE(api.set_locale("ru"));
  // The inserted text sits in the middle, because at either end a tab or line feed would be
  // trimmed away before it could be refused.
  const std::string tag = "en" + c.inserted + "GB";
  const auto set = api.set_locale(tag);
  EXPECT_EQ(set.has_value(), c.sendable);
  if (!set) {
    // Compared whole: the error names the header but shows nothing of the refused tag.
    EXPECT_EQ(set.error(), "invalid HTTP header value for Accept-Language");
  }
  site.clear_requests();
  ASSERT_TRUE(run(api.me(token)).has_value());
  EXPECT_EQ(site.requests().at(0).accept_language, c.sendable ? tag : "ru")
      << "a refused tag leaves the language as it was";

  // The leading "x" makes this a token the site does not know, so even a sendable one cannot sign
  // in.
  const cabinet::Secret forged("x" + c.inserted + token.reveal());
  site.clear_requests();
  const auto reply = run(api.me(forged));
  ASSERT_FALSE(reply.has_value());
  // Unauthorized proves that the request reached the site, which the count of one confirms.
  if (c.sendable) {
    EXPECT_EQ(reply.error().debug(), "Unauthorized") << "the site saw a token it does not know";
    EXPECT_EQ(site.requests().size(), 1u);
    return;
  }
  // "request" is the stage before any connection is made. The whole text is compared, so the token
  // cannot be part of it.
  EXPECT_EQ(reply.error().display(), "нет связи с сайтом OSTEL: request " + site.origin() +
                                         ": invalid HTTP header value for Authorization");
  EXPECT_TRUE(site.requests().empty());
}

// The nul case is built by count, since a literal "\0" would convert to an empty string and insert
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderValues,
                         testing::Values(HeaderCase{"plain", "-x", true},
                                         HeaderCase{"tab", "\t", true},
                                         HeaderCase{"carriage_return", "\r", false},
                                         HeaderCase{"line_feed", "\n", false},
                                         HeaderCase{"header_line", "\r\nX-Injected: 1\r\n", false},
                                         HeaderCase{"nul", std::string(1, '\0'), false},
                                         HeaderCase{"delete", "\x7f", false}),
                         [](const testing::TestParamInfo<HeaderCase>& c) {
                           // Becomes part of the test's name, so it must be unique and hold only
                           // letters, digits and underscores.
                           return std::string(c.param.name);
                         });

// The origin's port is read as a decimal from 1 to 65535: a larger number
// must be refused, not wrapped round to another port.
struct OriginCase {
  const char* name;
  const char* text;
  std::optional<std::uint16_t> port;  // none: refused with `error`
  // Only the start of the message; the test appends the address itself.
  const char* error = "";
  friend void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }
};

class Origins : public testing::TestWithParam<OriginCase> {};

TEST_P(Origins, AreSchemeHostAndAPortThatFits) {
  const auto& c = GetParam();
  const auto origin = cabinet::parse_origin(c.text);
  if (!c.port) {
    // The port is streamed only if the assertion fails, that is, when there is an origin to read
    // it from.
    ASSERT_FALSE(origin.has_value()) << origin->port;
    // The addresses in this table are short and printable, so the error quotes them unchanged; the
    // next test covers the others.
    EXPECT_EQ(origin.error(), std::string(c.error) + c.text);
    return;
  }
  ASSERT_TRUE(origin.has_value()) << origin.error();
  EXPECT_EQ(origin->port, *c.port);
  // The text stays as written: "08443" keeps its zero here, although the port is 8443.
  EXPECT_EQ(origin->text, c.text);
}

constexpr const char* bad_port = "неверный порт: ";
constexpr const char* only_origin = "адрес сайта — только схема, хост и порт: ";

// 65535 and 65536 lie on either side of the limit. A colon with nothing after it counts as a badly
// written port and does not fall back to 443.
INSTANTIATE_TEST_SUITE_P(
    Cases, Origins,
    testing::Values(OriginCase{"default_port", "https://ostel.com", 443},
                    OriginCase{"port_1", "https://ostel.com:1", 1},
                    OriginCase{"port_65535", "https://ostel.com:65535", 65535},
                    OriginCase{"leading_zero", "https://ostel.com:08443", 8443},
                    OriginCase{"ipv6", "https://[::1]:8443", 8443},
                    OriginCase{"port_0", "https://ostel.com:0", std::nullopt, bad_port},
                    OriginCase{"port_65536", "https://ostel.com:65536", std::nullopt, bad_port},
                    OriginCase{"port_70000", "https://ostel.com:70000", std::nullopt, bad_port},
                    OriginCase{"port_99999_would_wrap_to_34463", "https://ostel.com:99999",
                               std::nullopt, bad_port},
                    OriginCase{"port_empty", "https://ostel.com:", std::nullopt, bad_port},
                    OriginCase{"scheme_http", "http://ostel.com:443", std::nullopt,
                               "адрес сайта должен начинаться с https://: "},
                    OriginCase{"path", "https://ostel.com:8443/api", std::nullopt, only_origin},
                    OriginCase{"user_part", "https://user@ostel.com:8443", std::nullopt,
                               only_origin}),
    [](const testing::TestParamInfo<OriginCase>& c) { return std::string(c.param.name); });

TEST(Origins, ALongOrControlHoldingSettingIsQuotedCutAndEscaped) {
  // The line feed makes the parser refuse the text, so the error is the one for no address at all
  // and not the one for a path.
  const std::string text = "https://ostel.com/\n" + std::string(300, 'a');
  const auto origin = cabinet::parse_origin(text);
  ASSERT_FALSE(origin.has_value());
  // The quote keeps 200 characters: 18 of the address, the line feed, and 181 of the letters. The
  // line feed counts as one although it is written as two.
  EXPECT_EQ(origin.error(), std::string("не адрес сайта: ") + "https://ostel.com/\\n" +
                                std::string(181, 'a') + "…");
}

TEST(ApiTransport, TimeLimitAndVerificationFailuresAreTransport) {
  standin::StandIn site;
  // Default settings do not name the site's own CA, so its certificate cannot be verified and the
  // handshake fails.
  const auto untrusting = *cabinet::CabinetApi::build(site.origin(), cabinet::HttpsSettings{});
  // The token need not be known to the site, as the exchange ends before a request is sent.
  const auto r = run(untrusting.me(cabinet::Secret("t")));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().display().starts_with("нет связи с сайтом OSTEL: TLS handshake"))
      << r.error().display();
  // Through source a caller can still reach the transport error behind the displayed text.
  ASSERT_NE(r.error().source(), nullptr);
}

TEST(ApiSetting, OriginComesFromTheSettingWithTheProductsOwnAsDefault) {
  // Cleared first, so that a value from the surrounding environment cannot change the default
  // checked here.
  unsetenv("TALVOR_CABINET_ORIGIN");
  EXPECT_EQ(cabinet::site_origin(), "https://ostel.com");
  EXPECT_EQ(cabinet::CabinetApi::production()->base(), "https://ostel.com");

  standin::StandIn site;
  setenv("TALVOR_CABINET_ORIGIN", site.origin().c_str(), 1);
  // The system trust store, pointed by OpenSSL's own variable at the test CA.
  setenv("SSL_CERT_FILE", site.ca_file().c_str(), 1);
  // The origin setting is read inside this call, so the variables have to be set before it.
  const auto api = cabinet::CabinetApi::production();
  const auto oauth = cabinet::OAuthClient::production();
  ASSERT_TRUE(api.has_value() && oauth.has_value());
  EXPECT_EQ(api->base(), site.origin());
  // Signing in through one client and using the token in the other shows that both took their
  // origin from the same setting.
  const auto tokens = site.sign_in(*oauth);
  EXPECT_TRUE(run(api->me(tokens.access_token)).has_value());

  // In turn: a wrong scheme, a bare slash, a path, a user part, no scheme, and no host.
  for (const char* bad : {"http://ostel.com", "https://ostel.com/", "https://ostel.com/api",
                          "https://user@ostel.com", "ostel.com", "https://"}) {
    setenv("TALVOR_CABINET_ORIGIN", bad, 1);
    const auto refused = cabinet::CabinetApi::production();
    ASSERT_FALSE(refused.has_value()) << bad;
    EXPECT_TRUE(refused.error().display().starts_with("не удалось построить HTTPS-клиент"));
  }
  // The environment belongs to the whole process, so values left behind would reach tests that run
  // later.
  unsetenv("TALVOR_CABINET_ORIGIN");
  unsetenv("SSL_CERT_FILE");
}

struct PathCase {
  const char* name;
  // Built when the case is created, so the test itself only compares two texts.
  std::string path;
  std::string expected;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class Paths : public testing::TestWithParam<PathCase> {};

TEST_P(Paths, AreWrittenExactly) {
  EXPECT_EQ(GetParam().path, GetParam().expected);
}

// "%5B%5D" is "[]" percent-encoded. The texts are compared whole, so the order of the query fields
// is fixed as well.
const std::string favorites_base =
    "/api/v1/strategy/favorites?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D=korrivane"
    "&sort=favorited_at&direction=desc&page=2&per_page=50";

// Selecting all adds nothing to the query, unlisted adds "list=none", and a list adds its id, even
// a negative one. The library case uses the largest 32-bit unsigned page, which would come out as
// -1 if it passed through a signed type.
INSTANTIATE_TEST_SUITE_P(
    Cases, Paths,
    testing::Values(PathCase{"favorites_all",
                             cabinet::favorites_path(2, 50, cabinet::ListSelector::all()),
                             favorites_base},
                    PathCase{"favorites_unlisted",
                             cabinet::favorites_path(2, 50, cabinet::ListSelector::unlisted()),
                             favorites_base + "&list=none"},
                    PathCase{"favorites_negative_list",
                             cabinet::favorites_path(2, 50, cabinet::ListSelector::list(-5)),
                             favorites_base + "&list=-5"},
                    PathCase{"library", cabinet::library_path(4294967295u, 50),
                             "/api/v1/strategy/library?strategy_id=rsi_mr&sort=return_pct_per_month"
                             "&direction=desc&page=4294967295&per_page=50&markets%5B%5D=perp"
                             "&markets%5B%5D=spot"}));

}  // namespace
