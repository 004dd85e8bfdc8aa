// Exchange connections and the exchange keys, with the rule that no error text
// or debug print ever holds a credential.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cases.hpp"
#include "talvor/proto/connections.hpp"
#include "talvor/proto/exchange_keys.hpp"

namespace json = talvor::json;
namespace proto = talvor::proto;
using cases::Case;
using json::Secret;

namespace {

// Input is looser than output here. An exchange may come as a bare string or as a one-key map with
// a null value, and an unknown key such as `x` is dropped, but the text written back has one form.
// An account or label that is absent or null is left out of it, not written as null.
TEST(ConnectionsResponse, Reading) {
  // A row holds a name, the input and the text expected back; a refused row leaves that text empty
  // and adds the exact message. In the array form position stands for the key:
  // `[1,"bybit","mainnet",null,"Main",true,"USDT"]` fills id, exchange, mode, account, label,
  // primary and quote_asset, so the null is the account. Six elements are refused, although the
  // object form may omit account and label.
  const Case table[] = {
      {"without_account_and_label",
       R"({"connections":[{"id":0,"exchange":"bybit","mode":"demo","primary":true,)"
       R"("quote_asset":"USDT"}]})",
       R"({"connections":[{"id":0,"exchange":"bybit","mode":"demo","primary":true,)"
       R"("quote_asset":"USDT"}]})"},
      {"null_label_not_written_back",
       R"({"connections":[{"id":2,"exchange":{"hyperliquid":null},"mode":"testnet",)"
       R"("account":"0xabc","label":null,"primary":false,"quote_asset":"USDC","x":[1]}]})",
       R"({"connections":[{"id":2,"exchange":"hyperliquid","mode":"testnet","account":"0xabc",)"
       R"("primary":false,"quote_asset":"USDC"}]})"},
      {"array_form_of_seven", R"({"connections":[[1,"bybit","mainnet",null,"Main",true,"USDT"]]})",
       R"({"connections":[{"id":1,"exchange":"bybit","mode":"mainnet","label":"Main",)"
       R"("primary":true,"quote_asset":"USDT"}]})"},
      {"empty_list", R"({"connections":[]})", R"({"connections":[]})"},
      {"empty_object", "{}", "", "missing field `connections`"},
      {"exchange_capitalised",
       R"({"connections":[{"id":0,"exchange":"Bybit","mode":"m","primary":true,"quote_asset":"U"}]})",
       "", "unknown variant `Bybit`, expected `bybit` or `hyperliquid`"},
      {"exchange_other",
       R"({"connections":[{"id":0,"exchange":"binance","mode":"m","primary":true,"quote_asset":"U"}]})",
       "", "unknown variant `binance`, expected `bybit` or `hyperliquid`"},
      {"exchange_number", R"({"connections":[{"id":0,"exchange":0}]})", "",
       "invalid type: integer `0`, expected string or map"},
      {"without_primary",
       R"({"connections":[{"id":0,"exchange":"bybit","mode":"m","quote_asset":"U"}]})", "",
       "missing field `primary`"},
      {"without_id_and_mode_names_id",
       R"({"connections":[{"exchange":"bybit","primary":true,"quote_asset":"U"}]})", "",
       "missing field `id`"},
      {"array_form_of_six", R"({"connections":[[1,"bybit","mainnet",null,null,true]]})", "",
       "invalid length 6, expected struct ConnectionView with 7 elements"},
      {"id_beyond_i64", R"({"connections":[{"id":9223372036854775808}]})", "",
       "invalid value: integer `9223372036854775808`, expected i64"},
  };
  // Rows with several faults fix which one is reported: with `id` and `mode` both absent the error
  // names `id`, and a numeric exchange fails on its value although later keys are absent too. The
  // id 9223372036854775808 is one above the greatest i64 and must be refused, not wrapped to a
  // negative number.
  cases::check_all<proto::ConnectionsResponse>(table);
}

// This type writes an unset option as null, where the connection list leaves the key out. For the
// ping, absent and null mean the same; for `market_connected` they differ, since leaving it out
// gives false and null is an error.
TEST(ConnectionLink, Reading) {
  // The array form may stop early once the id is there: `[2]` reads the same as `{"id":2}`. `[]`
  // is refused, and its message still counts all 3 elements. A ping is a whole number from 0 to
  // 4294967295, so 12.5, -1 and 4294967296 each fail, the last by one.
  const Case table[] = {
      {"id_only", R"({"id":2})", R"({"id":2,"market_connected":false,"exchange_ping_ms":null})"},
      {"ping_null", R"({"id":2,"exchange_ping_ms":null})",
       R"({"id":2,"market_connected":false,"exchange_ping_ms":null})"},
      {"array_of_one", "[2]", R"({"id":2,"market_connected":false,"exchange_ping_ms":null})"},
      {"array_of_three", "[2,true,15]",
       R"({"id":2,"market_connected":true,"exchange_ping_ms":15})"},
      {"empty_array", "[]", "", "invalid length 0, expected struct ConnectionLink with 3 elements"},
      {"ping_fraction", R"({"id":2,"exchange_ping_ms":12.5})", "",
       "invalid type: floating point `12.5`, expected u32"},
      {"ping_negative", R"({"id":2,"exchange_ping_ms":-1})", "",
       "invalid value: integer `-1`, expected u32"},
      {"ping_beyond_u32", R"({"id":2,"exchange_ping_ms":4294967296})", "",
       "invalid value: integer `4294967296`, expected u32"},
      {"market_connected_null", R"({"id":2,"market_connected":null})", "",
       "invalid type: null, expected a boolean"},
  };
  cases::check_all<proto::ConnectionLink>(table);
}

// An unset label is still sent, as null, so the key is present in both bodies.
// ConnectionAddRequest, tested below, does the opposite and leaves the key out.
TEST(ConnectionRenameRequest, EmptyNameIsNull) {
  EXPECT_EQ(json::to_text(proto::ConnectionRenameRequest{}), R"({"label":null})");
  EXPECT_EQ(json::to_text(proto::ConnectionRenameRequest{"Main"}), R"({"label":"Main"})");
}

// Writing to JSON puts the real credentials in the body; only the debug print masks them. Keys
// that an exchange has no use for go out as empty strings, so all six are present whichever
// exchange is chosen.
TEST(ExchangeKeysPush, WritesEveryKey) {
  proto::ExchangeKeysPush hyperliquid{.private_key = Secret("0xpk"),
                                      .account_address = "0xacc",
                                      .mode = "testnet",
                                      .exchange = proto::ExchangeId::Hyperliquid};
  EXPECT_EQ(json::to_text(hyperliquid),
            R"({"api_key":"","api_secret":"","private_key":"0xpk","account_address":"0xacc",)"
            R"("mode":"testnet","exchange":"hyperliquid"})");
  // `exchange` is not set here, yet the expected text ends in `bybit`: this pins the default of
  // the field as well.
  proto::ExchangeKeysPush bybit{
      .api_key = Secret("KEY"), .api_secret = Secret("SEC"), .mode = "demo"};
  EXPECT_EQ(json::to_text(bybit),
            R"({"api_key":"KEY","api_secret":"SEC","private_key":"","account_address":"",)"
            R"("mode":"demo","exchange":"bybit"})");
  // The expected text is built from the push's own text, which has just been checked, so these two
  // cases test only the wrapper: `keys` nested whole, and `label` written when set and left out
  // otherwise.
  EXPECT_EQ(json::to_text(proto::ConnectionAddRequest{bybit, std::nullopt}),
            R"({"keys":)" + json::to_text(bybit) + "}");
  EXPECT_EQ(json::to_text(proto::ConnectionAddRequest{bybit, "Second"}),
            R"({"keys":)" + json::to_text(bybit) + R"(,"label":"Second"})");
  EXPECT_EQ(json::to_text(proto::BybitKeyPush{Secret("K"), Secret("S")}),
            R"({"api_key":"K","api_secret":"S"})");
  EXPECT_EQ(json::to_text(proto::AgentKeyPush{Secret("P")}), R"({"private_key":"P"})");
}

TEST(ExchangeKeysPush, ReadFromTheCommandArgument) {
  // `mode` is the only required key. Comparing with a value that sets nothing else checks the
  // defaults of the other five at once, `exchange` among them.
  const auto only_mode = cases::from_argument<proto::ExchangeKeysPush>(R"({"mode":"mainnet"})");
  ASSERT_TRUE(only_mode.has_value()) << only_mode.error().message;
  EXPECT_EQ(*only_mode, (proto::ExchangeKeysPush{.mode = "mainnet"}));

  // The unknown `label` is ignored, not refused. It belongs to ConnectionAddRequest, beside the
  // keys and not among them.
  const auto full = cases::from_argument<proto::ExchangeKeysPush>(
      R"({"api_key":"K","api_secret":"S","mode":"demo","exchange":"bybit","label":"x"})");
  ASSERT_TRUE(full.has_value()) << full.error().message;
  EXPECT_EQ(full->api_key.reveal(), "K");
  EXPECT_EQ(full->api_secret.reveal(), "S");

  // A credential may be left out but may not be null, and its message ends with the field name,
  // which the one for `mode` does not. Exchange words are case sensitive. The array form follows
  // the written order, so four elements end at `account_address`, before the required `mode`.
  const struct {
    const char* json;
    const char* error;
  } refused[] = {
      {"{}", "missing field `mode`"},
      {R"({"mode":"demo","api_key":null})",
       "invalid type: null, expected a string in field `api_key`"},
      {R"({"mode":"demo","exchange":"Bybit"})",
       "unknown variant `Bybit`, expected `bybit` or `hyperliquid`"},
      {R"({"mode":7})", "invalid type: integer `7`, expected a string"},
      {R"(["k","s","p","a"])",
       "invalid length 4, expected struct ExchangeKeysPush with 6 elements"},
  };
  for (const auto& c : refused) {
    const auto r = cases::from_argument<proto::ExchangeKeysPush>(c.json);
    // The assertion ends the test before error() is read from a result that holds a value.
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error().message, c.error) << c.json;
  }
}

// A credential given in the wrong form, on either reading path, yields an error
// that names its key; neither the error nor a debug print shows the value.
TEST(ExchangeKeysPush, SecretsNeverInErrorsOrDebugPrints) {
  const std::string secret = "73617461";  // digits: would print whole if read as a number
  for (const char* key : {"api_key", "api_secret", "private_key"}) {
    // Three wrong forms are tried for each key: a bare number, a one-element array and a map with
    // the digits as its key. Type errors elsewhere quote the number they met, as in "integer `7`",
    // which is how a credential could get into a message.
    for (const std::string& value : {secret, "[\"" + secret + "\"]", "{\"" + secret + "\":1}"}) {
      // For `api_key` and the bare digits this gives `{"mode":"demo","api_key":73617461}`. `mode`
      // is there so that the credential is the only fault; without it the error could be about the
      // missing field and the test would prove nothing.
      const std::string text = std::string(R"({"mode":"demo",")") + key + "\":" + value + "}";
      SCOPED_TRACE(text);
      const auto from_text = json::from_text<proto::ExchangeKeysPush>(text);
      const auto from_tree = cases::from_argument<proto::ExchangeKeysPush>(text);
      ASSERT_FALSE(from_text.has_value());
      ASSERT_FALSE(from_tree.has_value());
      // Absence of the digits is not enough, since an empty message would pass that check. The
      // second one demands the part that tells the user which key to correct.
      for (const auto& message : {from_text.error().message, from_tree.error().message}) {
        EXPECT_EQ(message.find(secret), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("in field `") + key + "`"), std::string::npos)
            << message;
      }
    }
  }
  // The three values differ by prefix but share the digits, so one search finds a leak of any of
  // them. The address is not a Secret and is expected to show in the print.
  const proto::ExchangeKeysPush keys{.api_key = Secret("KEY-" + secret),
                                     .api_secret = Secret("SEC-" + secret),
                                     .private_key = Secret("PK-" + secret),
                                     .account_address = "0xpublic",
                                     .mode = "mainnet"};
  std::ostringstream debug;
  // The push is printed alone and nested in a request, because an outer print could bypass the
  // mask of an inner one. The last item goes through googletest's own printer, which a failed
  // comparison of two Secrets would use.
  debug << keys << '\n'
        << proto::ConnectionAddRequest{keys, "L"} << '\n'
        << proto::BybitKeyPush{keys.api_key, keys.api_secret} << '\n'
        << proto::AgentKeyPush{keys.private_key} << '\n'
        << testing::PrintToString(keys.api_key);
  // The search comes first and holds whatever the layout. The exact text then fixes the mask at
  // three asterisks for values of 12 and 11 characters alike, so a print does not give the length
  // away either.
  EXPECT_EQ(debug.str().find(secret), std::string::npos) << debug.str();
  EXPECT_EQ(debug.str(),
            "ExchangeKeysPush { api_key: ***, api_secret: ***, private_key: ***, "
            "account_address: \"0xpublic\", mode: \"mainnet\", exchange: bybit }\n"
            "ConnectionAddRequest { keys: ExchangeKeysPush { api_key: ***, api_secret: ***, "
            "private_key: ***, account_address: \"0xpublic\", mode: \"mainnet\", exchange: bybit "
            "}, label: \"L\" }\n"
            "BybitKeyPush { api_key: ***, api_secret: *** }\n"
            "AgentKeyPush { private_key: *** }\n"
            "***");
}

// Only `configured` is required. Unset options are written as null and unset flags as false, so
// the output has the same twelve keys for a one-key input as for a full one.
TEST(ExchangeKeysStatus, Reading) {
  // `key_ip_bound` has three states: false comes back as false in `every_key`, and null comes back
  // as null in the row after it, so the two must not be merged. The plain flags have two states,
  // and null for `restarting` is an error.
  const Case table[] = {
      {"configured_only", R"({"configured":true})",
       R"({"configured":true,"restarting":false,"api_key_masked":null,)"
       R"("agent_valid_until_ms":null,"agent_rejected":false,"key_rejected_reason":null,)"
       R"("key_ip_bound":null,"key_replace":false,"margin_isolated":false,)"
       R"("keys_unreadable":false,"mode":null,"exchange":null})"},
      {"every_key",
       R"({"configured":true,"restarting":true,"api_key_masked":"ab***yz",)"
       R"("agent_valid_until_ms":1700000000000,"agent_rejected":true,"key_rejected_reason":"ip",)"
       R"("key_ip_bound":false,"key_replace":true,"margin_isolated":true,"keys_unreadable":true,)"
       R"("mode":"mainnet","exchange":"hyperliquid"})",
       R"({"configured":true,"restarting":true,"api_key_masked":"ab***yz",)"
       R"("agent_valid_until_ms":1700000000000,"agent_rejected":true,"key_rejected_reason":"ip",)"
       R"("key_ip_bound":false,"key_replace":true,"margin_isolated":true,"keys_unreadable":true,)"
       R"("mode":"mainnet","exchange":"hyperliquid"})"},
      {"ip_bound_null_stays_null", R"({"configured":false,"key_ip_bound":null})",
       R"({"configured":false,"restarting":false,"api_key_masked":null,)"
       R"("agent_valid_until_ms":null,"agent_rejected":false,"key_rejected_reason":null,)"
       R"("key_ip_bound":null,"key_replace":false,"margin_isolated":false,)"
       R"("keys_unreadable":false,"mode":null,"exchange":null})"},
      {"no_configured", R"({"restarting":true})", "", "missing field `configured`"},
      {"unknown_exchange", R"({"configured":true,"exchange":"okx"})", "",
       "unknown variant `okx`, expected `bybit` or `hyperliquid`"},
      {"expiry_fraction", R"({"configured":true,"agent_valid_until_ms":1.5})", "",
       "invalid type: floating point `1.5`, expected i64"},
      {"restarting_null", R"({"configured":true,"restarting":null})", "",
       "invalid type: null, expected a boolean"},
  };
  // The expiry is an i64 because milliseconds such as 1700000000000 do not fit in 32 bits. A
  // fraction such as 1.5 is refused, not rounded.
  cases::check_all<proto::ExchangeKeysStatus>(table);
}

}  // namespace
