// Each account command through the invoke handler against the stand-in site
// over TLS: the request it sends (method, path with query, body) and what the
// interface receives for the site's answer, which each row scripts.

#include <gtest/gtest.h>

#include "account_fixture.hpp"
#include "talvor/backend/commands/lab_favorites.hpp"

namespace talvor::backend::test_support {
namespace {

using test_support::PrintTo;

// One exchange: the interface calls command with args, the site must see method, target and sent,
// it answers status with reply, and the interface must get resolved and answer. The JSON is
// compared as text, so the order of keys and the way a number is written count: 5.0 is not 5. The
// pointers refer to string literals, so rows can be copied freely.
struct CommandCase {
  // Becomes the end of the test's name through the lambda that closes the INSTANTIATE block, so it
  // must be unique within its block and hold just letters, digits and underscores, as GoogleTest
  // demands.
  const char* name;
  const char* command;
  const char* args;
  const char* method;
  const char* target;  // path and query as sent
  const char* sent;    // the request body, "" for none
  int status;          // the site's answer
  const char* reply;
  bool resolved;  // the interface's answer
  const char* answer;
};

// GoogleTest builds a new fixture for each row, so the site, the keychain and a scripted fault
// start afresh and no row depends on the one before it.
class AccountCommand : public AccountTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(AccountCommand, SendsItsRequestAndAnswers) {
  const auto& c = GetParam();
  // Leaves a refresh token in the keychain and no token pair in the session, so the command first
  // has to fetch an access token at /oauth/token and then sends its own request. That fetch is
  // what the /oauth/ filter below leaves out.
  signed_in_idle();
  const std::string target = c.target;
  // The fault takes the path alone, so the query is cut off:
  // /api/v1/strategy/lab-lists?strategy_ids... becomes /api/v1/strategy/lab-lists. Without a '?'
  // find gives npos and substr keeps the whole target. The query itself is checked further down,
  // against the request as the site saw it.
  site_.fault({.method = c.method,
               .path = target.substr(0, target.find('?')),
               .status = c.status,
               .body = c.reply});
  site_.clear_requests();

  const Answer a = call(c.command, c.args);
  EXPECT_EQ(a.resolved, c.resolved) << a.json;
  EXPECT_TRUE(a.json.starts_with(c.answer)) << a.json;  // the whole answer, or where it ends
                                                        // in the parser's words, its beginning

  std::vector<standin::Seen> sent;
  for (standin::Seen& s : site_.requests()) {
    if (!s.target.starts_with("/oauth/")) sent.push_back(std::move(s));
  }
  // Exactly one: a command that asks twice, for instance again after a 404 or a 500, fails here.
  // The assertion stops the test, because sent[0] would not exist if nothing had been sent.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, c.method);
  EXPECT_EQ(sent[0].target, c.target);
  EXPECT_EQ(sent[0].body, c.sent);
  EXPECT_TRUE(sent[0].bearer);
  EXPECT_EQ(sent[0].accept, "application/json");
  if (*c.sent != '\0') {
    EXPECT_EQ(sent[0].content_type, "application/json");
  }
}

constexpr const char* release_path = "/api/v1/terminal/release/latest";

INSTANTIATE_TEST_SUITE_P(
    Notifications, AccountCommand,
    testing::Values(
        CommandCase{"settings_pass_through", "notify_settings", "{}", "GET",
                    "/api/v1/notifications", "", 200, R"({"email":{"enabled":true},"x":1.5})", true,
                    R"({"email":{"enabled":true},"x":1.5})"},
        CommandCase{"update_with_channel_and_enabled_only", "notify_update",
                    R"({"channel":"email","enabled":false,"prefs":null})", "PUT",
                    "/api/v1/notifications", R"({"channel":"email","enabled":false})", 200,
                    R"({"email":{"enabled":false}})", true, R"({"email":{"enabled":false}})"},
        CommandCase{"update_with_prefs_unchecked", "notify_update",
                    R"({"channel":"pager","prefs":[1,"a"]})", "PUT", "/api/v1/notifications",
                    R"({"channel":"pager","prefs":[1,"a"]})", 200, "{}", true, "{}"},
        CommandCase{"update_with_an_empty_answer_replies_null", "notify_update",
                    R"({"channel":"email","enabled":true})", "PUT", "/api/v1/notifications",
                    R"({"channel":"email","enabled":true})", 200, "", true, "null"},
        CommandCase{"telegram_link_sends_an_empty_object", "notify_telegram_link", "{}", "POST",
                    "/api/v1/notifications/telegram/link", "{}", 200,
                    R"({"telegram":{"pending":{"deep_link":"https://t.me/b?start=x"}}})", true,
                    R"({"telegram":{"pending":{"deep_link":"https://t.me/b?start=x"}}})"},
        CommandCase{"update_check_same_version_is_null", "app_update_check", "{}", "GET",
                    release_path, "", 200, R"({"version":"1.6.1","notes":"n"})", true, "null"},
        CommandCase{"update_check_older_is_null", "app_update_check", "{}", "GET", release_path, "",
                    200, R"({"version":"1.6","notes":"n"})", true, "null"},
        CommandCase{"update_check_one_more_part_is_newer", "app_update_check", "{}", "GET",
                    release_path, "", 200,
                    R"({"version":"1.6.1.1","notes":"fixes","downloads":{"linux":)"
                    R"("https://ostel.com/d/talvor.deb","macos_arm":"https://ostel.com/d/a.dmg"}})",
                    true,
                    R"({"version":"1.6.1.1","notes":"fixes","download_url":)"
                    R"("https://ostel.com/d/talvor.deb"})"},
        CommandCase{"update_check_compares_numbers_not_text", "app_update_check", "{}", "GET",
                    release_path, "", 200,
                    R"({"version":"1.10","notes":"","downloads":{"macos_arm":"https://a/b"}})",
                    true, R"({"version":"1.10","notes":"","download_url":null})"},
        CommandCase{"update_check_plain_link_is_not_passed_on", "app_update_check", "{}", "GET",
                    release_path, "", 200,
                    R"({"version":"2.0","notes":"","downloads":{"linux":"http://ostel.com/d"}})",
                    true, R"({"version":"2.0","notes":"","download_url":null})"},
        CommandCase{"update_check_no_release_is_null", "app_update_check", "{}", "GET",
                    release_path, "", 204, "", true, "null"},
        CommandCase{"update_check_empty_body_is_a_decode_failure", "app_update_check", "{}", "GET",
                    release_path, "", 200, "", false,
                    R"({"code":"cabinet_decode","params":{"detail":)"}),
    [](const auto& p) { return std::string(p.param.name); });

// A created link and an opened share are read into typed values and written again, not passed
// through: extra and views disappear, margin 100 comes back as 100.0 and an absent deposit as
// null. The body to share goes out as it came, even an array, and a code keeps its spaces and
// case. A 404 has two meanings: with share_not_found in its JSON the code is unknown, otherwise
// the site has no shares at all and the answer is share_unsupported. A refusal without a message
// gets one built from its kind, as in the share_disabled row.
INSTANTIATE_TEST_SUITE_P(
    Shares, AccountCommand,
    testing::Values(
        CommandCase{"create_passes_a_body_that_is_not_an_object", "share_create",
                    R"({"body":[1,"x"]})", "POST", "/api/v1/strategy/shares", R"([1,"x"])", 201,
                    R"({"code":"AB12C","url":"https://ostel.com/s/AB12C","extra":1})", true,
                    R"({"code":"AB12C","url":"https://ostel.com/s/AB12C"})"},
        CommandCase{"create_with_an_empty_answer_fails", "share_create", R"({"body":{}})", "POST",
                    "/api/v1/strategy/shares", "{}", 200, "", false,
                    R"({"code":"cabinet_server","params":{"detail":"не удалось разобрать ответ: )"},
        CommandCase{"open_sends_the_code_unchanged", "share_open", R"({"code":" ab12c "})", "POST",
                    "/api/v1/strategy/shares/open", R"({"code":" ab12c "})", 200,
                    R"({"code":"AB12C","strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":)"
                    R"("perp","timeframe":"15","optimization_period_days":30,"params":{"a":1},)"
                    R"("window":{"from_ms":1,"to_ms":2},"sim":{"margin":100,"leverage":5},)"
                    R"("views":3})",
                    true,
                    R"({"code":"AB12C","strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":)"
                    R"("perp","timeframe":"15","optimization_period_days":30,"params":{"a":1},)"
                    R"("window":{"from_ms":1,"to_ms":2},"sim":{"margin":100.0,"leverage":5.0,)"
                    R"("deposit":null}})"},
        CommandCase{"open_on_a_site_without_shares", "share_open", R"({"code":"X"})", "POST",
                    "/api/v1/strategy/shares/open", R"({"code":"X"})", 404,
                    "<html>not found</html>", false,
                    R"({"code":"share_unsupported","message":"кабинет ещё не знает про ссылки )"
                    R"(на настройки"})"},
        CommandCase{"open_an_unknown_code", "share_open", R"({"code":"X"})", "POST",
                    "/api/v1/strategy/shares/open", R"({"code":"X"})", 404,
                    R"({"error":"share_not_found","message":"нет"})", false,
                    R"({"code":"share_not_found","params":{"kind":"share_not_found"},)"
                    R"("message":"нет"})"},
        CommandCase{"open_a_disabled_share", "share_open", R"({"code":"X"})", "POST",
                    "/api/v1/strategy/shares/open", R"({"code":"X"})", 409,
                    R"({"error":"share_disabled","retry_at":"2027-01-01T00:00:00Z"})", false,
                    R"({"code":"share_disabled","params":{"kind":"share_disabled",)"
                    R"("retry_at":"2027-01-01T00:00:00Z"},"message":"кабинет отказал: )"
                    R"(share_disabled"})"},
        CommandCase{"create_on_a_site_without_shares", "share_create", R"({"body":{}})", "POST",
                    "/api/v1/strategy/shares", "{}", 404, "", false,
                    R"({"code":"share_unsupported")"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AccountTest, ASharedSettingOpensWithItsCode) {
  signed_in_idle();
  const std::string setting =
      R"({"strategy_id":"rsi_mr","symbol":"BTCUSDT","candle_type":"spot","timeframe":"60",)"
      R"("optimization_period_days":90,"params":{"len":14},"window":{"from_ms":10,"to_ms":20},)"
      R"("sim":{"margin":50,"leverage":3,"deposit":1000}})";
  const Answer created = call("share_create", R"({"body":)" + setting + "}");
  ASSERT_TRUE(created.resolved) << created.json;
  // The code is the site's choice, so it is read from the first answer and used in the calls that
  // follow; without a readable link there is nothing to open, hence the assertion after it.
  const auto link = json::from_text<cabinet::ShareLink>(created.json);
  ASSERT_TRUE(link);

  // Compares the whole answer, not just its beginning as the tables do, so an added or lost field
  // shows. The code is put first, and the whole numbers under sim come back as decimals: 50 as
  // 50.0, 1000 as 1000.0.
  EXPECT_EQ(call("share_open", R"({"code":")" + link->code + R"("})"),
            (Answer{true, R"({"code":")" + link->code +
                              R"(","strategy_id":"rsi_mr","symbol":"BTCUSDT","candle_type":"spot",)"
                              R"("timeframe":"60","optimization_period_days":90,"params":)"
                              R"({"len":14},"window":{"from_ms":10,"to_ms":20},"sim":)"
                              R"({"margin":50.0,"leverage":3.0,"deposit":1000.0}})"}));
  // Disabled after an open that worked, so the failure that follows comes from the site's new
  // state and not from an unknown code.
  site_.disable_share(link->code);
  const Answer disabled = call("share_open", R"({"code":")" + link->code + R"("})");
  EXPECT_TRUE(disabled.json.starts_with(R"({"code":"share_disabled")")) << disabled.json;
}

// The lookup body the rows expect. Their arguments name timeframe first and len before band, yet
// here strategy_id leads and band comes before len: the order of the body doesn't follow the order
// the interface used.
constexpr const char* identity =
    R"({"strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":"perp",)"
    R"("optimization_period_days":30,"timeframe":"15","params":{"band":2.5,"len":14}})";
constexpr const char* favorites =
    "/api/v1/strategy/favorites?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D=korrivane"
    "&sort=favorited_at&direction=desc&page=";
// Just the beginning of the error, broken off in the middle of its JSON, so the wording of the
// detail is not compared.
constexpr const char* cut_short = R"({"code":"cabinet_server","params":{"detail":)";

// The same answer means different things by command. A 404 is a failure for lab_delete but null
// for lab_report_get, where a missing report is a normal result. lab_delete gives null for an
// empty answer and for JSON, but fails on other text. In the list rows %5B%5D is the encoded [] of
// a repeated parameter; without a list argument the query has no list, none goes out as list=none,
// and +12 is read as a number and goes out as list=12. Page 0 is sent as given. Saving writes 5 as
// 5.0 and an absent candle_end_ms as null.
INSTANTIATE_TEST_SUITE_P(
    Favorites, AccountCommand,
    testing::Values(
        CommandCase{"lookup_not_saved", "lab_lookup",
                    R"({"identity":{"timeframe":"15","symbol":"SOLUSDT","strategy_id":"rsi_mr",)"
                    R"("params":{"len":14,"band":2.5},"optimization_period_days":30,)"
                    R"("candle_type":"perp"}})",
                    "POST", "/api/v1/strategy/favorites/lookup", identity, 200,
                    R"({"favorite_id":null,"params_hash":"h1"})", true,
                    R"({"favorite_id":null,"params_hash":"h1"})"},
        CommandCase{"lookup_with_an_empty_answer", "lab_lookup",
                    R"({"identity":{"timeframe":"15","symbol":"SOLUSDT","strategy_id":"rsi_mr",)"
                    R"("params":{"len":14,"band":2.5},"optimization_period_days":30,)"
                    R"("candle_type":"perp"}})",
                    "POST", "/api/v1/strategy/favorites/lookup", identity, 204, "", false,
                    cut_short},
        CommandCase{"save_with_its_report", "lab_save",
                    R"({"combo":{"strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":"perp",)"
                    R"("optimization_period_days":30,"timeframe":"15","params":{},)"
                    R"("snapshot":{"net_profit":5,"win_rate_pct":50,"max_drawdown_pct":4},)"
                    R"("report":{"trades":3},"candle_interval":null,"candle_start_ms":1}})",
                    "POST", "/api/v1/strategy/favorites/save-rerun",
                    R"({"strategy_id":"rsi_mr","symbol":"SOLUSDT","candle_type":"perp",)"
                    R"("optimization_period_days":30,"timeframe":"15","params":{},"snapshot":)"
                    R"({"net_profit":5.0,"win_rate_pct":50.0,"max_drawdown_pct":4.0},"report":)"
                    R"({"trades":3},"candle_interval":null,"candle_start_ms":1,)"
                    R"("candle_end_ms":null})",
                    201, R"({"favorite_id":5,"report_id":null})", true,
                    R"({"favorite_id":5,"report_id":null})"},
        CommandCase{"delete_empty_answer", "lab_delete", R"({"favoriteId":-4})", "DELETE",
                    "/api/v1/strategy/favorites/-4", "", 204, "", true, "null"},
        CommandCase{"delete_any_json", "lab_delete", R"({"favoriteId":4})", "DELETE",
                    "/api/v1/strategy/favorites/4", "", 200, R"({"deleted":true})", true, "null"},
        CommandCase{"delete_text_that_is_not_json", "lab_delete", R"({"favoriteId":4})", "DELETE",
                    "/api/v1/strategy/favorites/4", "", 200, "gone", false,
                    R"({"code":"cabinet_server","params":{"detail":"не удалось разобрать ответ: )"},
        CommandCase{"delete_404_is_a_failure", "lab_delete", R"({"favoriteId":4})", "DELETE",
                    "/api/v1/strategy/favorites/4", "", 404, R"({"message":"нет"})", false,
                    R"({"code":"cabinet_server","params":{"detail":"нет","status":404},)"},
        CommandCase{"report_missing_is_null", "lab_report_get", R"({"favoriteId":4})", "GET",
                    "/api/v1/strategy/favorites/4/report", "", 404, "", true, "null"},
        CommandCase{"report_500_fails", "lab_report_get", R"({"favoriteId":4})", "GET",
                    "/api/v1/strategy/favorites/4/report", "", 500, "", false,
                    R"({"code":"cabinet_server","params":{"detail":"","status":500},)"},
        CommandCase{"report_empty_answer_is_a_decode_failure", "lab_report_get",
                    R"({"favoriteId":4})", "GET", "/api/v1/strategy/favorites/4/report", "", 204,
                    "", false, R"({"code":"cabinet_decode")"},
        CommandCase{"report_passes_through", "lab_report_get", R"({"favoriteId":4})", "GET",
                    "/api/v1/strategy/favorites/4/report", "", 200,
                    R"({"favorite_id":4,"candle_range":{"interval":"15","start_ms":1,)"
                    R"("end_ms":2},"report":{"x":[1,2]}})",
                    true,
                    R"({"favorite_id":4,"candle_range":{"interval":"15","start_ms":1,)"
                    R"("end_ms":2},"report":{"x":[1,2]}})"},
        CommandCase{"set_list_to_none", "lab_set_list", R"({"favoriteId":4,"listId":null})", "PUT",
                    "/api/v1/strategy/favorites/4/list", R"({"list_id":null})", 200,
                    R"({"favorite_id":4,"lab_list_id":null})", true,
                    R"({"favorite_id":4,"lab_list_id":null})"},
        CommandCase{"set_list_to_one", "lab_set_list", R"({"favoriteId":4,"listId":7})", "PUT",
                    "/api/v1/strategy/favorites/4/list", R"({"list_id":7})", 200,
                    R"({"favorite_id":4,"lab_list_id":7})", true,
                    R"({"favorite_id":4,"lab_list_id":7})"},
        CommandCase{"list_every_favourite_page_0", "lab_list", R"({"page":0})", "GET",
                    "/api/v1/strategy/favorites?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D="
                    "korrivane&sort=favorited_at&direction=desc&page=0&per_page=50",
                    "", 200, R"({"data":[],"meta":{"last_page":1,"odd":[true]}})", true,
                    R"({"data":[],"meta":{"last_page":1,"odd":[true]}})"},
        CommandCase{"list_unlisted", "lab_list", R"({"page":2,"list":"none"})", "GET",
                    "/api/v1/strategy/favorites?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D="
                    "korrivane&sort=favorited_at&direction=desc&page=2&per_page=50&list=none",
                    "", 200, R"({"data":[]})", true, R"({"data":[],"meta":null})"},
        CommandCase{"list_one_list", "lab_list", R"({"page":1,"list":"+12"})", "GET",
                    "/api/v1/strategy/favorites?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D="
                    "korrivane&sort=favorited_at&direction=desc&page=1&per_page=50&list=12",
                    "", 200, R"({"data":[]})", true, R"({"data":[],"meta":null})"},
        CommandCase{"list_answer_not_json", "lab_list", R"({"page":1})", "GET",
                    "/api/v1/strategy/favorites?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D="
                    "korrivane&sort=favorited_at&direction=desc&page=1&per_page=50",
                    "", 200, "<html>", false, R"({"code":"cabinet_decode")"}),
    [](const auto& p) { return std::string(p.param.name); });

// lab_list_save picks its request by listId: with 7 it is a PATCH to lab-lists/7, with null or no
// listId a POST to lab-lists. Its answer is taken out of the data envelope, without which the call
// fails, and position and count become 0 when the site leaves them out. lab_lists gives null for a
// 404, which tells a site without lists from one that has none saved: {} gives an empty data and
// zeros. In the library query just the page varies, and library_add returns the site's
// favorite_id, 11 here, not the 9 that was sent.
INSTANTIATE_TEST_SUITE_P(
    Lists, AccountCommand,
    testing::Values(
        CommandCase{"lists_unsupported_is_null", "lab_lists", "{}", "GET",
                    "/api/v1/strategy/lab-lists?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D="
                    "korrivane",
                    "", 404, "", true, "null"},
        CommandCase{"lists_empty_object", "lab_lists", "{}", "GET",
                    "/api/v1/strategy/lab-lists?strategy_ids%5B%5D=rsi_mr&strategy_ids%5B%5D="
                    "korrivane",
                    "", 200, "{}", true, R"({"data":[],"total":0,"unlisted":0,"max":0})"},
        CommandCase{"save_renames_list_7", "lab_list_save",
                    R"({"listId":7,"name":"","color":"red"})", "PATCH",
                    "/api/v1/strategy/lab-lists/7", R"({"name":"","color":"red"})", 200,
                    R"({"data":{"id":7,"name":"","color":"red"}})", true,
                    R"({"id":7,"name":"","color":"red","position":0,"count":0})"},
        CommandCase{"save_creates_without_an_id", "lab_list_save",
                    R"({"listId":null,"name":"Топ","color":"teal"})", "POST",
                    "/api/v1/strategy/lab-lists", R"({"name":"Топ","color":"teal"})", 201,
                    R"({"data":{"id":9,"name":"Топ","color":"teal","position":2,"count":1}})", true,
                    R"({"id":9,"name":"Топ","color":"teal","position":2,"count":1})"},
        CommandCase{"save_without_the_envelope_fails", "lab_list_save",
                    R"({"name":"a","color":"teal"})", "POST", "/api/v1/strategy/lab-lists",
                    R"({"name":"a","color":"teal"})", 201, R"({"id":9,"name":"a","color":"teal"})",
                    false, R"({"code":"cabinet_server","params":{"detail":)"},
        CommandCase{"save_refused", "lab_list_save", R"({"name":"a","color":"teal"})", "POST",
                    "/api/v1/strategy/lab-lists", R"({"name":"a","color":"teal"})", 409,
                    R"({"error":"lab_list_limit"})", false,
                    R"({"code":"cabinet_refused","params":{"kind":"lab_list_limit"},)"},
        CommandCase{"delete_list", "lab_list_delete", R"({"listId":3})", "DELETE",
                    "/api/v1/strategy/lab-lists/3", "", 204, "", true, "null"},
        CommandCase{"library_page_3", "library_list", R"({"page":3})", "GET",
                    "/api/v1/strategy/library?strategy_id=rsi_mr&sort=return_pct_per_month&"
                    "direction=desc&page=3&per_page=50&markets%5B%5D=perp&markets%5B%5D=spot",
                    "", 200, R"({"data":[],"meta":{"last_page":4}})", true,
                    R"({"data":[],"meta":{"last_page":4}})"},
        CommandCase{"library_empty_answer_is_a_decode_failure", "library_list", R"({"page":0})",
                    "GET",
                    "/api/v1/strategy/library?strategy_id=rsi_mr&sort=return_pct_per_month&"
                    "direction=desc&page=0&per_page=50&markets%5B%5D=perp&markets%5B%5D=spot",
                    "", 204, "", false, R"({"code":"cabinet_decode")"},
        CommandCase{"library_add_answers_the_site", "library_add", R"({"favoriteId":9})", "POST",
                    "/api/v1/strategy/library/add", R"({"favorite_id":9})", 200,
                    R"({"added":false,"favorite_id":11})", true,
                    R"({"added":false,"favorite_id":11})"},
        CommandCase{
            "library_add_empty_answer_fails", "library_add", R"({"favoriteId":9})", "POST",
            "/api/v1/strategy/library/add", R"({"favorite_id":9})", 204, "", false,
            R"({"code":"cabinet_server","params":{"detail":"не удалось разобрать ответ: )"}),
    [](const auto& p) { return std::string(p.param.name); });

// Arguments the dispatch refuses before anything is sent.
struct BadArgumentCase {
  const char* name;
  const char* command;
  const char* args;
  // The top-level argument that the message must name. A field missing deeper down is reported
  // under it: an identity without params is refused as identity.
  const char* key;
};

class BadArgument : public AccountTest, public testing::WithParamInterface<BadArgumentCase> {};

TEST_P(BadArgument, IsRefusedWithoutARequest) {
  const auto& c = GetParam();
  signed_in_idle();
  site_.clear_requests();
  const Answer a = call(c.command, c.args);
  EXPECT_FALSE(a.resolved);
  // The error is a bare JSON string, not an object with a code, so the expected text opens with a
  // quote. For negative_page it reads "invalid args `page` for command `lab_list`, and whatever
  // follows is left open.
  EXPECT_TRUE(a.json.starts_with(std::string(R"("invalid args `)") + c.key + "` for command `" +
                                 c.command + "`"))
      << a.json;
  // Unlike the command rows this leaves /oauth/ requests in, so even fetching a token before the
  // arguments are checked would fail the test.
  EXPECT_TRUE(site_.requests().empty());
}

// The rows cover a wrong type (12 for a list that takes text), a page that is negative or has a
// fraction (-1 and 1.5, while lab_list accepts 0), and a missing field. Optional arguments have no
// row: notify_update needs its channel, but goes through without enabled.
INSTANTIATE_TEST_SUITE_P(
    Args, BadArgument,
    testing::Values(
        BadArgumentCase{"list_as_a_number", "lab_list", R"({"page":1,"list":12})", "list"},
        BadArgumentCase{"negative_page", "lab_list", R"({"page":-1})", "page"},
        BadArgumentCase{"fractional_page", "library_list", R"({"page":1.5})", "page"},
        BadArgumentCase{"identity_without_params", "lab_lookup",
                        R"({"identity":{"strategy_id":"rsi_mr","symbol":"S",)"
                        R"("candle_type":"perp","optimization_period_days":1,)"
                        R"("timeframe":"1"}})",
                        "identity"},
        BadArgumentCase{"no_list_name", "lab_list_save", R"({"color":"red"})", "name"},
        BadArgumentCase{"no_share_code", "share_open", "{}", "code"},
        BadArgumentCase{"no_device_code", "login_poll", "{}", "deviceCode"},
        BadArgumentCase{"no_channel", "notify_update", R"({"enabled":true})", "channel"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AccountTest, TelegramLinkIsPendingInTheSettingsTheSiteAnswers) {
  signed_in_idle();
  const Answer a = call("notify_telegram_link");
  ASSERT_TRUE(a.resolved) << a.json;
  auto settings = json::parse_text(a.json);
  const json::Value* telegram = settings->find("telegram");
  // find gives a null pointer for an absent key and the following lines look inside what it found,
  // so these two checks stop the test where EXPECT would go on and dereference null.
  ASSERT_NE(telegram, nullptr);
  ASSERT_NE(telegram->find("pending"), nullptr) << a.json;
  EXPECT_NE(telegram->find("pending")->find("deep_link"), nullptr);
}

// Every failure kind of an account command as the interface receives it.
struct FailureCase {
  const char* name;
  bool signed_in;
  // What goes wrong at the site, picked by method and path. It may hit the command's own PUT or
  // the token fetch before it. The not_signed_in row gives method X, which no call here uses: with
  // an empty keychain the command ends in login_required before a fault could matter.
  standin::Fault fault;
  const char* answer;
};

class AccountFailure : public AccountTest, public testing::WithParamInterface<FailureCase> {};

// The command and its arguments stay the same for all rows, so a difference in the error comes
// from the sign-in or the fault alone. Requests are not counted here, just the error is compared,
// again by its beginning.
TEST_P(AccountFailure, IsTheCommandError) {
  const auto& c = GetParam();
  if (c.signed_in) signed_in_idle();
  site_.fault(c.fault);
  const Answer a = call("notify_update", R"({"channel":"email","enabled":true})");
  EXPECT_FALSE(a.resolved);
  EXPECT_TRUE(a.json.starts_with(c.answer)) << a.json;
}

// The code tells where it broke. A dropped connection and a truncated answer are both
// cabinet_unreachable, and so is a dropped token fetch. A 500 gives cabinet_server with the site's
// message and status; a 409 whose JSON has an error gives cabinet_refused, with that word as kind
// and retry_at carried along; a 200 that isn't JSON is cabinet_server again. The 401 is set for
// two requests, so a second try meets it too and the answer is session_expired. A 400 from
// /oauth/token is cabinet_oauth, which keeps a failed refresh apart from a refusal of the command
// itself.
INSTANTIATE_TEST_SUITE_P(
    Errors, AccountFailure,
    testing::Values(
        FailureCase{"not_signed_in",
                    false,
                    {.method = "X"},
                    R"({"code":"login_required","message":"нужно войти в аккаунт OSTEL"})"},
        FailureCase{"unreachable",
                    true,
                    {.method = "PUT", .path = "/api/v1/notifications", .delivery = "drop"},
                    R"({"code":"cabinet_unreachable","params":{"detail":)"},
        FailureCase{"answer_cut_short",
                    true,
                    {.method = "PUT", .path = "/api/v1/notifications", .delivery = "truncate"},
                    R"({"code":"cabinet_unreachable","params":{"detail":)"},
        FailureCase{"server_error",
                    true,
                    {.method = "PUT",
                     .path = "/api/v1/notifications",
                     .status = 500,
                     .body = R"({"message":"упало"})"},
                    R"({"code":"cabinet_server","params":{"detail":"упало","status":500},)"
                    R"("message":"сайт вернул 500: упало"})"},
        FailureCase{"refused",
                    true,
                    {.method = "PUT",
                     .path = "/api/v1/notifications",
                     .status = 409,
                     .body = R"({"error":"too_many","retry_at":"2027-01-01"})"},
                    R"({"code":"cabinet_refused","params":{"kind":"too_many",)"
                    R"("retry_at":"2027-01-01"},"message":"кабинет отказал: too_many"})"},
        FailureCase{
            "unreadable_success",
            true,
            {.method = "PUT", .path = "/api/v1/notifications", .status = 200, .body = "not json"},
            R"({"code":"cabinet_server","params":{"detail":"не удалось разобрать ответ: )"},
        FailureCase{"unauthorized_twice",
                    true,
                    {.method = "PUT", .path = "/api/v1/notifications", .status = 401, .times = 2},
                    R"({"code":"session_expired","message":"сессия истекла"})"},
        FailureCase{"refresh_unreachable",
                    true,
                    {.method = "POST", .path = "/oauth/token", .delivery = "drop"},
                    R"({"code":"cabinet_unreachable","params":{"detail":)"},
        FailureCase{"refresh_refused",
                    true,
                    {.method = "POST",
                     .path = "/oauth/token",
                     .status = 400,
                     .body = R"({"error":"invalid_request"})"},
                    R"({"code":"cabinet_oauth","params":{"detail":"сайт вернул ошибку: )"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace talvor::backend::test_support

namespace talvor::backend::test_support {
namespace {

using test_support::PrintTo;

using cabinet::ListSelector;

struct FilterCase {
  const char* name;
  // nullopt is an argument left out, which is not the same input as a text that is there but can't
  // be read, though both give all().
  std::optional<std::string> list;
  ListSelector expected;
};

// Does without the account fixture: list_filter is called directly, so no site, keychain or
// session is started.
class ListFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(ListFilter, ReadsTheListArgument) {
  const ListSelector got = commands::list_filter(GetParam().list);
  EXPECT_EQ(got.kind, GetParam().expected.kind);
  EXPECT_EQ(got.list_id, GetParam().expected.list_id);
}

// A text that isn't a whole number within 64 bits gives all(), not an error, so a mistyped filter
// widens the list instead of failing. One leading sign is accepted, as in +12 and -3, but not two,
// and neither a leading space nor a trailing letter is skipped. The word none counts in lower
// case, None does not. The bounds are those of std::int64_t: -9223372036854775808 is the lowest
// value and is read, 9223372036854775808 is one more than the highest and falls back.
INSTANTIATE_TEST_SUITE_P(
    Lab, ListFilter,
    testing::Values(FilterCase{"absent", std::nullopt, ListSelector::all()},
                    FilterCase{"none", "none", ListSelector::unlisted()},
                    FilterCase{"capital_none", "None", ListSelector::all()},
                    FilterCase{"twelve", "12", ListSelector::list(12)},
                    FilterCase{"plus_twelve", "+12", ListSelector::list(12)},
                    FilterCase{"minus_three", "-3", ListSelector::list(-3)},
                    FilterCase{"lowest", "-9223372036854775808",
                               ListSelector::list(std::numeric_limits<std::int64_t>::min())},
                    FilterCase{"beyond_64_bits", "9223372036854775808", ListSelector::all()},
                    FilterCase{"empty", "", ListSelector::all()},
                    FilterCase{"leading_space", " 12", ListSelector::all()},
                    FilterCase{"trailing_letter", "12a", ListSelector::all()},
                    FilterCase{"fraction", "1.5", ListSelector::all()},
                    FilterCase{"two_signs", "+-3", ListSelector::all()},
                    FilterCase{"sign_alone", "-", ListSelector::all()}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace talvor::backend::test_support
