// The account site's records: read from reply text, written back whole. Each
// case is JSON in and the JSON the interface receives (or the reader's error) out.
#include <gtest/gtest.h>

#include "talvor/cabinet/favorites.hpp"
#include "talvor/cabinet/library.hpp"
#include "talvor/cabinet/oauth.hpp"

namespace cabinet = talvor::cabinet;
namespace json = talvor::json;

namespace {

// Lets the expected texts in the tables stay free of line and column numbers, which would change
// with each edit of the JSON input.
std::string without_position(const std::string& e) {
  // Searches from the end, because the position is the tail of the message. If the reader quoted
  // input that held the same words, the earlier match would stay in the text.
  const auto at = e.rfind(" at line ");
  // A message without a position comes back whole, so the function can be applied to any reader
  // error.
  return at == std::string::npos ? e : e.substr(0, at);
}

// The written form of what the text reads as, or "error: " and the reader's text.
template <class T>
std::string through(const std::string& text) {
  // Reads straight from text, the way a reply body arrives. Each instantiation, such as
  // through<cabinet::Favorite>, is a plain function from string to string, which is what lets rows
  // for different record types share one table.
  const auto r = json::from_text<T>(text);
  // A failure becomes ordinary output with a prefix, so rows that expect an error and rows that
  // expect JSON go through the same comparison.
  if (!r) return "error: " + without_position(r.error().message);
  // Writes the record and not the input, so defaults filled in, keys dropped and numbers converted
  // while reading can be seen in the result.
  return json::to_text(*r);
}

// The same through an IPC argument, which the framework has parsed already.
template <class T>
std::string through_tree(const std::string& text) {
  // Two steps, text to tree and tree to record. The parse result is used without a check, so a row
  // for this function must hold well-formed JSON; its errors are about the record's shape.
  const auto r = json::from_tree<T>(json::to_tree(*json::parse_text(text)));
  // The message is passed on uncut, since the reader works on a tree here and has no text to give
  // a position in.
  if (!r) return "error: " + r.error().message;
  return json::to_text(*r);
}

// One row of the tables below. It has no type parameter of its own: the record type is hidden in
// the read function, so a new record needs rows and no new test class.
struct Case {
  const char* name;
  // Either through<T> or through_tree<T>. Choose the second for records that arrive as an IPC
  // argument, as the identity and combo rows do, so that they take the path they take in use.
  std::string (*read)(const std::string&);
  std::string input;
  // Must match to the character, including key order and the form of numbers. Record keys come out
  // in the record's own order, whatever order the input had; a share link given as url, code is
  // written as code, url.
  std::string expected;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Shared by the three instantiations below, whose prefixes Favourites, LibraryShareProfileRelease
// and SignIn keep their case numbers apart in the output.
class Records : public testing::TestWithParam<Case> {};

TEST_P(Records, ReadThenWritten) {
  const auto& c = GetParam();
  // A plain comparison of strings, so 5 and 5.0 differ. That is intended: the rows show which
  // fields are floats, as in a snapshot whose net_profit of 5 is written 5.0, and which stay
  // integers.
  EXPECT_EQ(c.read(c.input), c.expected);
}

// What a favourite with nothing but its two required keys is written as. All sixteen keys appear,
// so the interface doesn't have to tell a missing key from a null one; the period defaults to 0
// and the other absent fields to null. Two rows share this text: the minimal record, and the one
// whose list id "three" can't be read as a number and falls back to null.
const std::string minimal_favorite_out =
    R"({"favorite_id":7,"symbol":"BTCUSDT","strategy_id":null,"candle_type":null,)"
    R"("timeframe":null,"optimization_period_days":0,"params":null,"params_hash":null,)"
    R"("snapshotted_net_profit":null,"snapshotted_win_rate_pct":null,)"
    R"("snapshotted_max_drawdown_pct":null,"current_net_profit":null,)"
    R"("current_win_rate_pct":null,"current_max_drawdown_pct":null,"favorited_at":null,)"
    R"("lab_list_id":null})";

// Metrics and lab_list_id in a favourite are read leniently: "12.5" becomes 12.5, while "abc",
// "inf" and 1e400 become null. Ids and the period are strict, so "7" fails, and a null period
// fails though a missing one gives 0. Inside params, keys are sorted and a repeated key keeps its
// last value, but repeating a declared key fails. Arrays are read by position: "[]" makes an empty
// page because its fields have defaults, and "[7]" is too short for a favourite. One bad favourite
// fails its whole page.
INSTANTIATE_TEST_SUITE_P(
    Favourites, Records,
    testing::Values(
        Case{"favorite_minimal_gets_all_sixteen_keys", through<cabinet::Favorite>,
             R"({"favorite_id":7,"symbol":"BTCUSDT"})", minimal_favorite_out},
        Case{"favorite_text_metrics_and_list_become_numbers", through<cabinet::Favorite>,
             R"({"favorite_id":7,"symbol":"S","current_net_profit":"12.5",)"
             R"("current_win_rate_pct":"abc","snapshotted_net_profit":"inf","lab_list_id":"3",)"
             R"("owner":{"x":1}})",
             R"({"favorite_id":7,"symbol":"S","strategy_id":null,"candle_type":null,)"
             R"("timeframe":null,"optimization_period_days":0,"params":null,"params_hash":null,)"
             R"("snapshotted_net_profit":null,"snapshotted_win_rate_pct":null,)"
             R"("snapshotted_max_drawdown_pct":null,"current_net_profit":12.5,)"
             R"("current_win_rate_pct":null,"current_max_drawdown_pct":null,"favorited_at":null,)"
             R"("lab_list_id":3})"},
        Case{"favorite_list_id_not_an_integer_is_null", through<cabinet::Favorite>,
             R"({"favorite_id":7,"symbol":"BTCUSDT","lab_list_id":"three"})", minimal_favorite_out},
        Case{"favorite_period_null_fails", through<cabinet::Favorite>,
             R"({"favorite_id":7,"symbol":"S","optimization_period_days":null})",
             "error: invalid type: null, expected i64"},
        Case{"favorite_id_as_text_fails", through<cabinet::Favorite>,
             R"({"favorite_id":"7","symbol":"S"})",
             R"(error: invalid type: string "7", expected i64)"},
        Case{"favorite_repeated_declared_key_fails", through<cabinet::Favorite>,
             R"({"favorite_id":7,"symbol":"A","symbol":"B"})", "error: duplicate field `symbol`"},
        Case{"favorite_array_one_short", through<cabinet::Favorite>, "[7]",
             "error: invalid length 1, expected struct Favorite with 16 elements"},
        Case{"favorite_null_is_not_a_record", through<cabinet::Favorite>, "null",
             "error: invalid type: null, expected struct Favorite"},
        Case{"page_params_sorted_repeats_keep_last_extra_keys_dropped",
             through<cabinet::FavoritesPage>,
             R"({"links":{},"data":[{"favorite_id":1,"symbol":"S","params":)"
             R"({"z":1,"a":{"d":2,"c":1e2},"z":3},"extra":true}],"meta":{"total":1,"page":1}})",
             R"({"data":[{"favorite_id":1,"symbol":"S","strategy_id":null,"candle_type":null,)"
             R"("timeframe":null,"optimization_period_days":0,"params":{"a":{"c":100.0,"d":2},)"
             R"("z":3},"params_hash":null,"snapshotted_net_profit":null,)"
             R"("snapshotted_win_rate_pct":null,"snapshotted_max_drawdown_pct":null,)"
             R"("current_net_profit":null,"current_win_rate_pct":null,)"
             R"("current_max_drawdown_pct":null,"favorited_at":null,"lab_list_id":null}],)"
             R"("meta":{"page":1,"total":1}})"},
        Case{"page_numbers_beyond_the_float_range_fail_nothing", through<cabinet::FavoritesPage>,
             R"({"data":[{"favorite_id":1,"symbol":"S","score":1e400,)"
             R"("params":{"x":1e400,"y":[-1e400,1]},"current_net_profit":1e400,)"
             R"("current_win_rate_pct":-1e400,"lab_list_id":1e400}],"meta":{"total":1e400}})",
             R"({"data":[{"favorite_id":1,"symbol":"S","strategy_id":null,"candle_type":null,)"
             R"("timeframe":null,"optimization_period_days":0,"params":{"x":null,"y":[null,1]},)"
             R"("params_hash":null,"snapshotted_net_profit":null,)"
             R"("snapshotted_win_rate_pct":null,"snapshotted_max_drawdown_pct":null,)"
             R"("current_net_profit":null,"current_win_rate_pct":null,)"
             R"("current_max_drawdown_pct":null,"favorited_at":null,"lab_list_id":null}],)"
             R"("meta":{"total":null}})"},
        Case{"page_fails_with_one_bad_favourite", through<cabinet::FavoritesPage>,
             R"({"data":[{"favorite_id":1,"symbol":"S"},{"favorite_id":2}]})",
             "error: missing field `symbol`"},
        Case{"page_empty_object", through<cabinet::FavoritesPage>, "{}",
             R"({"data":[],"meta":null})"},
        Case{"page_empty_array", through<cabinet::FavoritesPage>, "[]",
             R"({"data":[],"meta":null})"},
        Case{"page_empty_reply_fails", through<cabinet::FavoritesPage>, "null",
             "error: invalid type: null, expected struct FavoritesPage"},
        Case{"lab_lists_empty_object", through<cabinet::LabListsPage>, "{}",
             R"({"data":[],"total":0,"unlisted":0,"max":0})"},
        Case{"lab_list_position_and_count_default", through<cabinet::LabList>,
             R"({"id":4,"name":"Тест","color":"red","created_at":"x"})",
             R"({"id":4,"name":"Тест","color":"red","position":0,"count":0})"},
        Case{"lab_list_without_color_fails", through<cabinet::LabList>, R"({"id":4,"name":"n"})",
             "error: missing field `color`"},
        Case{"envelope_null_fails", through<cabinet::LabListEnvelope>, "null",
             "error: invalid type: null, expected struct LabListEnvelope"},
        Case{"envelope_array_empty", through<cabinet::LabListEnvelope>, "[]",
             "error: invalid length 0, expected struct LabListEnvelope with 1 element"},
        Case{"lookup_only_hash", through<cabinet::LookupResult>, R"({"params_hash":"ab"})",
             R"({"favorite_id":null,"params_hash":"ab"})"},
        Case{"lookup_only_id_fails", through<cabinet::LookupResult>, R"({"favorite_id":3})",
             "error: missing field `params_hash`"},
        Case{"lookup_array_needs_both", through<cabinet::LookupResult>, "[null]",
             "error: invalid length 1, expected struct LookupResult with 2 elements"},
        Case{"save_result_without_report", through<cabinet::SaveResult>, R"({"favorite_id":3})",
             R"({"favorite_id":3,"report_id":null})"},
        Case{"list_set_reads_list_id_strictly", through<cabinet::FavoriteListSet>,
             R"({"favorite_id":3,"lab_list_id":"3"})",
             R"(error: invalid type: string "3", expected i64)"},
        Case{"list_set_null_list", through<cabinet::FavoriteListSet>,
             R"({"favorite_id":3,"lab_list_id":null})", R"({"favorite_id":3,"lab_list_id":null})"},
        Case{"report_only_id", through<cabinet::FavoriteReport>, R"({"favorite_id":9})",
             R"({"favorite_id":9,"candle_range":{"interval":null,"start_ms":null,"end_ms":null},)"
             R"("report":null})"},
        Case{"report_start_ms_as_digits", through<cabinet::FavoriteReport>,
             R"({"favorite_id":9,"candle_range":{"interval":"60","start_ms":"1700000000000",)"
             R"("end_ms":1.5},"report":{"b":[1],"a":null}})",
             R"({"favorite_id":9,"candle_range":{"interval":"60","start_ms":1700000000000,)"
             R"("end_ms":null},"report":{"a":null,"b":[1]}})"},
        Case{"identity_params_null_reads", through_tree<cabinet::FavoriteIdentity>,
             R"({"strategy_id":"rsi_mr","symbol":"S","candle_type":"perp",)"
             R"("optimization_period_days":30,"timeframe":"60","params":null})",
             R"({"strategy_id":"rsi_mr","symbol":"S","candle_type":"perp",)"
             R"("optimization_period_days":30,"timeframe":"60","params":null})"},
        Case{"identity_without_params_fails", through_tree<cabinet::FavoriteIdentity>,
             R"({"strategy_id":"rsi_mr","symbol":"S","candle_type":"perp",)"
             R"("optimization_period_days":30,"timeframe":"60"})",
             "error: missing field `params`"},
        Case{
            "combo_candles_sent_as_null_snapshot_as_floats", through_tree<cabinet::FavoriteCombo>,
            R"({"strategy_id":"rsi_mr","symbol":"S","candle_type":"perp",)"
            R"("optimization_period_days":30,"timeframe":"60","params":{"b":1,"a":2},)"
            R"("snapshot":{"net_profit":5,"win_rate_pct":50.5,"max_drawdown_pct":1},)"
            R"("report":null})",
            R"({"strategy_id":"rsi_mr","symbol":"S","candle_type":"perp",)"
            R"("optimization_period_days":30,"timeframe":"60","params":{"a":2,"b":1},)"
            R"("snapshot":{"net_profit":5.0,"win_rate_pct":50.5,"max_drawdown_pct":1.0},)"
            R"("report":null,"candle_interval":null,"candle_start_ms":null,"candle_end_ms":null})"},
        Case{"combo_without_report_fails", through_tree<cabinet::FavoriteCombo>,
             R"({"strategy_id":"rsi_mr","symbol":"S","candle_type":"perp",)"
             R"("optimization_period_days":30,"timeframe":"60","params":{},)"
             R"("snapshot":{"net_profit":5,"win_rate_pct":50,"max_drawdown_pct":1}})",
             "error: missing field `report`"},
        Case{"snapshot_array_one_short", through<cabinet::FavoriteSnapshot>, "[1,2]",
             "error: invalid length 2, expected struct FavoriteSnapshot with 3 elements"}));

// The library's metrics follow the same lenient rule: "12.5" gives 12.5, while an empty text, "x",
// true and "1e999" give null. saved_count is strict: missing means 0, null fails. A shared setting
// may have params of null but must have the key, and its sim needs a margin while deposit may be
// absent. An object and an array can differ in what they require: {"id":5} is a complete profile,
// yet [5] fails for its length. Missing release downloads are written as four null links, but a
// text in their place is an error.
INSTANTIATE_TEST_SUITE_P(
    LibraryShareProfileRelease, Records,
    testing::Values(
        Case{"library_empty_page", through<cabinet::LibraryPage>, R"({"links":[]})",
             R"({"data":[],"meta":null})"},
        Case{"library_entry_defaults_and_lenient_metrics", through<cabinet::LibraryPage>,
             R"({"data":[{"favorite_id":1,"symbol":"S","net_profit":"12.5","profit_per_month":"",)"
             R"("return_pct":"x","return_pct_per_month":true,"win_rate_pct":"1e999",)"
             R"("max_drawdown_pct":3,"author":"a"}]})",
             R"({"data":[{"favorite_id":1,"symbol":"S","timeframe":null,)"
             R"("optimization_period_days":0,"params":null,"saved_count":0,"net_profit":12.5,)"
             R"("profit_per_month":null,"return_pct":null,"return_pct_per_month":null,)"
             R"("win_rate_pct":null,"max_drawdown_pct":3.0,"is_mine":false}],"meta":null})"},
        Case{"library_numbers_beyond_the_float_range_fail_nothing", through<cabinet::LibraryPage>,
             R"({"data":[{"favorite_id":1,"symbol":"S","net_profit":-1e400,"params":[1e400],)"
             R"("rank":1e400}],"meta":{"last_page":1e400}})",
             R"({"data":[{"favorite_id":1,"symbol":"S","timeframe":null,)"
             R"("optimization_period_days":0,"params":[null],"saved_count":0,"net_profit":null,)"
             R"("profit_per_month":null,"return_pct":null,"return_pct_per_month":null,)"
             R"("win_rate_pct":null,"max_drawdown_pct":null,"is_mine":false}],)"
             R"("meta":{"last_page":null}})"},
        Case{"library_entry_without_symbol_fails_page", through<cabinet::LibraryPage>,
             R"({"data":[{"favorite_id":1}]})", "error: missing field `symbol`"},
        Case{"library_entry_without_id_fails_page", through<cabinet::LibraryPage>,
             R"({"data":[{"symbol":"S"}]})", "error: missing field `favorite_id`"},
        Case{"library_saved_count_null_fails", through<cabinet::LibraryEntry>,
             R"({"favorite_id":1,"symbol":"S","saved_count":null})",
             "error: invalid type: null, expected i64"},
        Case{"library_entry_array_short", through<cabinet::LibraryEntry>, R"([1])",
             "error: invalid length 1, expected struct LibraryEntry with 13 elements"},
        Case{"add_without_added_is_false", through<cabinet::AddToLibrary>, R"({"favorite_id":2})",
             R"({"added":false,"favorite_id":2})"},
        Case{"add_without_id_fails", through<cabinet::AddToLibrary>, R"({"added":true})",
             "error: missing field `favorite_id`"},
        Case{"share_link", through<cabinet::ShareLink>, R"({"url":"u","code":"C","x":1})",
             R"({"code":"C","url":"u"})"},
        Case{"share_link_wrong_type", through<cabinet::ShareLink>, "true",
             "error: invalid type: boolean `true`, expected struct ShareLink"},
        Case{"shared_setting_params_null_no_deposit", through<cabinet::SharedSetting>,
             R"({"code":"C","strategy_id":"k","symbol":"S","candle_type":"spot","timeframe":"D",)"
             R"("optimization_period_days":7,"params":null,"window":{"from_ms":1,"to_ms":2},)"
             R"("sim":{"margin":100,"leverage":3},"views":1})",
             R"({"code":"C","strategy_id":"k","symbol":"S","candle_type":"spot","timeframe":"D",)"
             R"("optimization_period_days":7,"params":null,"window":{"from_ms":1,"to_ms":2},)"
             R"("sim":{"margin":100.0,"leverage":3.0,"deposit":null}})"},
        Case{"shared_setting_without_params_fails", through<cabinet::SharedSetting>,
             R"({"code":"C","strategy_id":"k","symbol":"S","candle_type":"spot","timeframe":"D",)"
             R"("optimization_period_days":7,"window":{"from_ms":1,"to_ms":2},)"
             R"("sim":{"margin":100,"leverage":3}})",
             "error: missing field `params`"},
        Case{"shared_setting_sim_without_margin_fails", through<cabinet::SharedSetting>,
             R"({"code":"C","strategy_id":"k","symbol":"S","candle_type":"spot","timeframe":"D",)"
             R"("optimization_period_days":7,"params":{},"window":{"from_ms":1,"to_ms":2},)"
             R"("sim":{"leverage":3}})",
             "error: missing field `margin`"},
        Case{"share_window_short_array", through<cabinet::ShareWindow>, "[1]",
             "error: invalid length 1, expected struct ShareWindow with 2 elements"},
        Case{"release_defaults", through<cabinet::TerminalRelease>, R"({"version":"1.7.0"})",
             R"({"version":"1.7.0","notes":"","pub_date":null,"downloads":{"macos_arm":null,)"
             R"("macos_intel":null,"windows":null,"linux":null}})"},
        Case{"release_without_version_fails", through<cabinet::TerminalRelease>, R"({"notes":"n"})",
             "error: missing field `version`"},
        Case{"release_downloads_wrong_type", through<cabinet::TerminalRelease>,
             R"({"version":"1","downloads":"x"})",
             R"(error: invalid type: string "x", expected struct ReleaseDownloads)"},
        Case{"profile_only_id", through<cabinet::UserInfo>, R"({"id":5})",
             R"({"id":5,"name":null,"email":null,"locale":null})"},
        Case{"profile_array_needs_name_and_email", through<cabinet::UserInfo>, "[5]",
             "error: invalid length 1, expected struct UserInfo with 4 elements"}));

// Interval and expiry are unsigned, so -5 is refused and not wrapped round. When device_code has
// the wrong type the error names the key and leaves out the value, unlike the favourites' message
// that quotes "7", because the code is a secret. Written as JSON, though, the code comes out in
// full. The reader takes "v" and "vc" as links: the demand for https addresses belongs to
// start_device_flow and isn't part of reading the record.
INSTANTIATE_TEST_SUITE_P(
    SignIn, Records,
    testing::Values(Case{"device_code_complete", through<cabinet::DeviceCodeResponse>,
                         R"({"device_code":"d","user_code":"U","verification_uri":"v",)"
                         R"("verification_uri_complete":"vc","interval":5,"expires_in":900,"x":1})",
                         R"({"device_code":"d","user_code":"U","verification_uri":"v",)"
                         R"("verification_uri_complete":"vc","interval":5,"expires_in":900})"},
                    Case{"device_code_negative_interval_fails",
                         through<cabinet::DeviceCodeResponse>,
                         R"({"device_code":"d","user_code":"U","verification_uri":"v",)"
                         R"("verification_uri_complete":"vc","interval":-5,"expires_in":900})",
                         "error: invalid value: integer `-5`, expected u64"},
                    Case{"device_code_wrong_type_names_the_key_not_the_value",
                         through<cabinet::DeviceCodeResponse>,
                         R"({"device_code":918273645,"user_code":"U","verification_uri":"v",)"
                         R"("verification_uri_complete":"vc","interval":5,"expires_in":900})",
                         "error: invalid type: number, expected a string in field `device_code`"},
                    Case{"device_summary_without_last_seen", through<cabinet::DeviceSummary>,
                         R"({"id":1,"name":"mac"})",
                         R"({"id":1,"name":"mac","last_seen_at":null})"},
                    Case{"device_limit_body", through<cabinet::DeviceLimitErrorBody>,
                         R"({"error":"device_limit","limit":3,"active_devices":[]})",
                         R"({"error":"device_limit","limit":3,"active_devices":[]})"}));

// Stands apart from the Records tables because it looks at single fields and at how a token
// prints, which a comparison of written JSON wouldn't show.
TEST(TokenPair, TypeDefaultsToBearerAndTokensPrintMasked) {
  // Leaves out token_type and scope, the two keys a reply may omit, and gives the three that the
  // record is read from here.
  const auto pair = json::from_text<cabinet::TokenPair>(
      R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":60})");
  // Fatal, because the lines below read through pair, which holds no record if reading failed.
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->token_type, "Bearer");
  // The text of a token has to be asked for by name through reveal(); the masked form checked
  // below is what an ordinary stream gets.
  EXPECT_EQ(pair->access_token.reveal(), "at-1");
  // A missing scope stays an empty optional and gets no default text, unlike token_type, which is
  // filled in with Bearer.
  EXPECT_FALSE(pair->scope.has_value());
  std::ostringstream printed;
  // Two tokens with different text go into one stream, so equal output for both shows that the
  // mask gives nothing of either away.
  printed << pair->access_token << " " << pair->refresh_token;
  EXPECT_EQ(printed.str(), "*** ***");

  // The expiry has no default, so a pair without it is refused even though both tokens are there.
  // The refresh_without_expires_in case in the OAuth tests meets the same message with "refresh
  // body: " in front of it.
  const auto no_expiry =
      json::from_text<cabinet::TokenPair>(R"({"access_token":"a","refresh_token":"r"})");
  ASSERT_FALSE(no_expiry.has_value());
  // The pair was read from text, so the position is cut off before comparing, as through() does
  // for the tables.
  EXPECT_EQ(without_position(no_expiry.error().message), "missing field `expires_in`");
}

}  // namespace
