// The exchange connections against a stand-in server with the demo's two:
// 0, the primary (Bybit), and 1 (Hyperliquid), where HYPEUSDT runs.
#include <gtest/gtest.h>

#include "server_rows.hpp"

namespace {

using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;
namespace proto = talvor::proto;

const Expected the_connections =
    resolves_with([](const DaemonState& s) { return proto::ConnectionsResponse{s.connections}; });

const Expected connection_not_found =
    rejected_with(R"({"code":"connection_not_found","message":"подключение не найдено"})");

// The body of an added connection: every key text always written.
std::string add_body(const std::string& keys, const std::string& label_piece = "") {
  // The label piece is pasted straight after the keys object, so it has to bring its own comma, as
  // in ,"label":"". The empty default leaves the label key out of the body, which is how a row
  // tells an absent label from an empty one.
  return R"({"keys":)" + keys + label_piece + "}";
}

// The keys as they go to the server: all six in this fixed order, whatever order the arguments
// had. The empty-label row gives only api_key, mode and api_secret, in that order, and still
// expects this text, with "" for the two missing keys and bybit for the missing exchange.
const std::string bybit_keys =
    R"({"api_key":"BYBITKEYA1b2C3d4E5","api_secret":"BYBITSECRETz9Y8x7W6v5U4t3S2",)"
    R"("private_key":"","account_address":"","mode":"demo","exchange":"bybit"})";

// TEST_P and INSTANTIATE_TEST_SUITE_P bind to the class name, so an empty subclass keeps these
// rows apart from other suites built on ServerRows.
class ConnectionRows : public ServerRows {};

// A row reads as its name, the command and its arguments, then the method, path and body the
// server must receive, and last the answer the interface must get. A body of nullopt stands for a
// request sent without one.
TEST_P(ConnectionRows, SendTheirRequestAndAnswerWithTheServersReply) {
  check_row();
}

// These commands act on the whole list, so a connection argument changes neither path nor query. A
// null label is left out of an add, but a rename without a label sends null, because there null
// clears it. Unknown keys such as colour are dropped. Ids go into the path as given, even -2, and
// missing API keys are forwarded as empty texts: both refusals are the server's to make.
INSTANTIATE_TEST_SUITE_P(
    Connections, ConnectionRows,
    testing::Values(
        ServerRow{"list", "daemon_connections", "{}", "GET", "/v1/connections", std::nullopt,
                  the_connections},
        ServerRow{"list_ignores_a_connection", "daemon_connections", R"({"connection":1})", "GET",
                  "/v1/connections", std::nullopt, the_connections},
        ServerRow{"add_with_an_empty_label", "daemon_connection_add",
                  R"({"keys":{"api_key":"BYBITKEYA1b2C3d4E5","mode":"demo",)"
                  R"("api_secret":"BYBITSECRETz9Y8x7W6v5U4t3S2"},"label":""})",
                  "POST", "/v1/connections", add_body(bybit_keys, R"(,"label":"")"),
                  the_connections},
        ServerRow{"add_without_a_label_ignores_a_connection", "daemon_connection_add",
                  R"({"connection":1,"label":null,"keys":{"exchange":"hyperliquid",)"
                  R"("private_key":"0xAGENTKEY","account_address":"0xabc","mode":"testnet",)"
                  R"("colour":"red"}})",
                  "POST", "/v1/connections",
                  add_body(R"({"api_key":"","api_secret":"","private_key":"0xAGENTKEY",)"
                           R"("account_address":"0xabc","mode":"testnet",)"
                           R"("exchange":"hyperliquid"})"),
                  the_connections},
        ServerRow{"add_with_mode_alone_is_the_servers_to_refuse", "daemon_connection_add",
                  R"({"keys":{"mode":"demo"}})", "POST", "/v1/connections",
                  add_body(R"({"api_key":"","api_secret":"","private_key":"",)"
                           R"("account_address":"","mode":"demo","exchange":"bybit"})"),
                  rejected_with(R"({"code":"keys_required","message":"нужны API-ключ и )"
                                R"(секрет"})")},
        ServerRow{"rename", "daemon_connection_rename", R"({"id":1,"label":"HL"})", "PATCH",
                  "/v1/connections/1", R"({"label":"HL"})", the_connections},
        ServerRow{"rename_without_a_label_clears_it", "daemon_connection_rename",
                  R"({"id":0,"connection":1})", "PATCH", "/v1/connections/0", R"({"label":null})",
                  the_connections},
        ServerRow{"rename_of_a_negative_id_passes_the_404_unchanged", "daemon_connection_rename",
                  R"({"id":-2,"label":"x"})", "PATCH", "/v1/connections/-2", R"({"label":"x"})",
                  connection_not_found},
        ServerRow{"delete_of_the_primary_is_refused", "daemon_connection_delete", R"({"id":0})",
                  "DELETE", "/v1/connections/0", std::nullopt,
                  rejected_with(R"({"code":"connection_primary","message":"основное )"
                                R"(подключение убирается только отключением биржи"})")},
        ServerRow{"delete_with_coins_running_is_refused", "daemon_connection_delete", R"({"id":1})",
                  "DELETE", "/v1/connections/1", std::nullopt,
                  rejected_with(R"({"code":"refused","params":{"detail":"на подключении )"
                                R"(работают монеты — сначала остановите их"},"message":"на )"
                                R"(подключении работают монеты — сначала остановите их"})")},
        ServerRow{"delete_of_an_unknown_one", "daemon_connection_delete", R"({"id":9})", "DELETE",
                  "/v1/connections/9", std::nullopt, connection_not_found}),
    row_name<ServerRow>);

// A suite of its own for calls that must fail on the desktop's side, before there is a request to
// compare.
class ConnectionArguments : public ArgumentRows {};

// The last field of a row is the argument the rejection must name. For anything wrong inside the
// keys object that is keys as a whole, not the inner key.
TEST_P(ConnectionArguments, AreRefusedBeforeAnythingIsSent) {
  check_row();
}

// Inside keys only mode is required, but an absent key and a null one differ: without api_key the
// add goes out with "", with null it is refused here. The exchange must match exactly, so Bybit in
// capitals fails. The id 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Connections, ConnectionArguments,
    testing::Values(
        ArgumentRow{"add_without_keys", "daemon_connection_add", R"({"label":"x"})", "keys"},
        ArgumentRow{"add_keys_without_mode", "daemon_connection_add",
                    R"({"keys":{"api_key":"a","api_secret":"b"}})", "keys"},
        ArgumentRow{"add_key_null", "daemon_connection_add",
                    R"({"keys":{"api_key":null,"mode":"demo"}})", "keys"},
        ArgumentRow{"add_another_exchange", "daemon_connection_add",
                    R"({"keys":{"mode":"demo","exchange":"binance"}})", "keys"},
        ArgumentRow{"add_exchange_in_capitals", "daemon_connection_add",
                    R"({"keys":{"mode":"demo","exchange":"Bybit"}})", "keys"},
        ArgumentRow{"add_keys_as_text", "daemon_connection_add", R"({"keys":"k"})", "keys"},
        ArgumentRow{"add_label_as_number", "daemon_connection_add",
                    R"({"keys":{"mode":"demo"},"label":1})", "label"},
        ArgumentRow{"rename_without_id", "daemon_connection_rename", R"({"label":"x"})", "id"},
        ArgumentRow{"rename_fractional_id", "daemon_connection_rename", R"({"id":2.5})", "id"},
        ArgumentRow{"rename_id_as_text", "daemon_connection_rename", R"({"id":"2"})", "id"},
        ArgumentRow{"rename_label_as_boolean", "daemon_connection_rename",
                    R"({"id":1,"label":true})", "label"},
        ArgumentRow{"delete_id_beyond_i64", "daemon_connection_delete",
                    R"({"id":9223372036854775808})", "id"},
        ArgumentRow{"delete_id_null", "daemon_connection_delete", R"({"id":null})", "id"}),
    row_name<ArgumentRow>);

// A connection added and then removed: each answer is the list as the server
// holds it after the change; the account cannot be added twice, and the
// server's limit comes with its number.
TEST_F(ServerCommandTest, AddedConnectionsCanBeRenamedAndRemoved) {
  // The same argument text is used twice below, so the second add differs from the first in
  // nothing but the server's state.
  const std::string add = R"({"keys":)" + bybit_keys + R"(,"label":"второй"})";
  const Answer added = call("daemon_connection_add", add);
  ASSERT_TRUE(added.resolved) << added.json;
  // The answer is parsed into its type because later steps need the new connection's id, which the
  // server chooses.
  const auto list = talvor::json::from_text<proto::ConnectionsResponse>(added.json);
  ASSERT_TRUE(list);
  // The demo's two and the new one. A fatal check, as back() on an empty list would be undefined.
  ASSERT_EQ(list->connections.size(), 3u);
  // A new connection is expected at the end of the list. This refers into list, which therefore
  // has to live until the id is read below.
  const proto::ConnectionView& fresh = list->connections.back();
  EXPECT_EQ(fresh.label, "второй");
  EXPECT_FALSE(fresh.primary);
  // Only the start of the secret is searched for, so an answer that showed just its first letters
  // would fail too.
  EXPECT_EQ(added.json.find("BYBITSECRET"), std::string::npos);

  // The refused add must leave three connections, or the limit step below would start from another
  // count.
  EXPECT_EQ(call("daemon_connection_add", add),
            (Answer{false, R"({"code":"connection_account_taken","message":"этот аккаунт уже )"
                           R"(подключён"})"}));

  // The limit is lowered to the number already held, so the next add is one too many. That add
  // uses another API key, otherwise the refusal could be for the taken account instead.
  change_state([](DaemonState& s) { s.max_connections = 3; });
  EXPECT_EQ(call("daemon_connection_add",
                 R"({"keys":{"api_key":"OTHERKEY1234","api_secret":"s","mode":"demo"}})"),
            (Answer{false, R"({"code":"connection_limit","params":{"max":3},"message":)"
                           R"("подключений больше нельзя"})"}));

  const std::string id = std::to_string(fresh.id);
  // With no label the request carries null, so the old label must be gone from the whole answer.
  const Answer renamed = call("daemon_connection_rename", R"({"id":)" + id + "}");
  ASSERT_TRUE(renamed.resolved) << renamed.json;
  EXPECT_EQ(renamed.json.find("второй"), std::string::npos);

  const Answer removed = call("daemon_connection_delete", R"({"id":)" + id + "}");
  // The state is read after the delete has been answered, so the reply is compared with what the
  // server holds now, not with the list from before.
  EXPECT_EQ(removed, (Answer{true, talvor::json::to_text(read_state([](const DaemonState& s) {
                               return proto::ConnectionsResponse{s.connections};
                             }))}));
  // Back to the two connections of the start. The comparison above would also pass if the delete
  // had changed nothing.
  EXPECT_EQ(read_state([](const DaemonState& s) { return s.connections.size(); }), 2u);
}

}  // namespace
