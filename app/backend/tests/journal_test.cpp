// The archive and the trade journal against a stand-in server with the demo's
// records: archived DOGEUSDT (entry 1) and BNBUSDT (2) on the primary
// connection and ETHUSDT (3) on connection 1, and weeks of trades on both.
#include <gtest/gtest.h>

#include <set>

#include "server_rows.hpp"

namespace {

using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;
namespace proto = talvor::proto;

Expected archive_of(std::int64_t connection) {
  return resolves_with([connection](const DaemonState& s) {
    proto::ArchiveResponse out;
    for (const auto& entry : s.archive) {
      // Entries are taken in the order of the state, so the expected answer lists them in that
      // order too.
      if (entry.connection == connection) out.coins.push_back(entry);
    }
    return out;
  });
}

const Expected page_as_sent = resolves_as_sent<proto::TradesResponse>();

class JournalRows : public ServerRows {};

TEST_P(JournalRows, SendTheirRequestAndAnswerWithTheServersReply) {
  check_row();
}

// The id is part of the path and the connection a query key, hence
// "/v1/coins/archive/3?connection=1". Deleting id -1 matches no entry, yet it is sent and answered
// with the archive as it stands, not with a refusal.
INSTANTIATE_TEST_SUITE_P(
    Archive, JournalRows,
    testing::Values(
        ServerRow{"archive_of_the_primary_connection", "daemon_archive", "{}", "GET",
                  "/v1/coins/archive", std::nullopt, archive_of(0)},
        ServerRow{"archive_of_a_connection", "daemon_archive", R"({"connection":1})", "GET",
                  "/v1/coins/archive?connection=1", std::nullopt, archive_of(1)},
        ServerRow{"delete_answers_with_the_archive_left", "daemon_archive_delete", R"({"id":1})",
                  "DELETE", "/v1/coins/archive/1", std::nullopt, archive_of(0)},
        ServerRow{"delete_on_a_connection", "daemon_archive_delete", R"({"id":3,"connection":1})",
                  "DELETE", "/v1/coins/archive/3?connection=1", std::nullopt, archive_of(1)},
        ServerRow{"delete_of_a_negative_id", "daemon_archive_delete", R"({"id":-1})", "DELETE",
                  "/v1/coins/archive/-1", std::nullopt, archive_of(0)},
        ServerRow{"archive_of_a_connection_the_server_has_not", "daemon_archive",
                  R"({"connection":7})", "GET", "/v1/coins/archive?connection=7", std::nullopt,
                  rejected_with(R"({"code":"connection_not_found","message":"подключение не )"
                                R"(найдено"})")}),
    row_name<ServerRow>);

INSTANTIATE_TEST_SUITE_P(
    Trades, JournalRows,
    testing::Values(
        ServerRow{"a_page_of_200_without_arguments", "daemon_trades", "{}", "GET",
                  "/v1/trades?limit=200", std::nullopt, page_as_sent},
        ServerRow{"limit_0_is_sent", "daemon_trades", R"({"limit":0})", "GET", "/v1/trades?limit=0",
                  std::nullopt, page_as_sent},
        ServerRow{"largest_limit_is_sent", "daemon_trades", R"({"limit":4294967295})", "GET",
                  "/v1/trades?limit=4294967295", std::nullopt, page_as_sent},
        ServerRow{"null_limit_is_200", "daemon_trades", R"({"limit":null,"symbol":null})", "GET",
                  "/v1/trades?limit=200", std::nullopt, page_as_sent},
        ServerRow{"every_piece_in_its_fixed_order", "daemon_trades",
                  R"({"beforeId":99999,"beforeTs":9000000000000,"sinceMs":0,"symbol":"HYPEUSDT",)"
                  R"("limit":5,"connection":1})",
                  "GET",
                  "/v1/trades?limit=5&symbol=HYPEUSDT&since_ms=0&before_ts=9000000000000&"
                  "before_id=99999&connection=1",
                  std::nullopt, page_as_sent},
        ServerRow{"half_a_cursor_ts_is_not_sent", "daemon_trades", R"({"beforeTs":1})", "GET",
                  "/v1/trades?limit=200", std::nullopt, page_as_sent},
        ServerRow{"half_a_cursor_id_is_not_sent", "daemon_trades",
                  R"({"beforeId":1,"beforeTs":null})", "GET", "/v1/trades?limit=200", std::nullopt,
                  page_as_sent},
        ServerRow{"negative_since_is_sent", "daemon_trades", R"({"sinceMs":-5})", "GET",
                  "/v1/trades?limit=200&since_ms=-5", std::nullopt, page_as_sent},
        ServerRow{"empty_symbol_counts_as_given", "daemon_trades", R"({"symbol":""})", "GET",
                  "/v1/trades?limit=200&symbol=", std::nullopt, page_as_sent},
        // The symbol stays one query value: its "&" and "=" cannot add a key.
        ServerRow{"symbol_cannot_add_a_query_key", "daemon_trades", R"({"symbol":"btc&limit=1"})",
                  "GET", "/v1/trades?limit=200&symbol=btc%26limit%3D1", std::nullopt, page_as_sent},
        ServerRow{"symbols_of_the_primary_connection", "daemon_trade_symbols", "{}", "GET",
                  "/v1/trades/symbols", std::nullopt,
                  resolves_as_sent<proto::TradeSymbolsResponse>()},
        ServerRow{"symbols_of_a_connection", "daemon_trade_symbols", R"({"connection":1})", "GET",
                  "/v1/trades/symbols?connection=1", std::nullopt,
                  resolves_as_sent<proto::TradeSymbolsResponse>()},
        ServerRow{"reset_is_never_bound", "reset_trades", R"({"connection":2})", "POST",
                  "/v1/reset/trades", std::nullopt, resolves_null()},
        ServerRow{"reset_answered_with_an_object", "reset_trades", "{}", "POST", "/v1/reset/trades",
                  std::nullopt, resolves_null(), R"({"cleared":120})"},
        ServerRow{"reset_answered_with_null", "reset_trades", "{}", "POST", "/v1/reset/trades",
                  std::nullopt, resolves_null(), "null"}),
    row_name<ServerRow>);

class JournalArguments : public ArgumentRows {};

TEST_P(JournalArguments, AreRefusedBeforeAnythingIsSent) {
  check_row();
}

// The numbers sit just past their ranges: 4294967296 is one more than an unsigned 32-bit limit can
// hold, and 9223372036854775808 one more than a signed 64-bit id. A cursor half of the wrong type
// is refused and named, unlike a missing half, which merely drops the other one.
INSTANTIATE_TEST_SUITE_P(
    Journal, JournalArguments,
    testing::Values(
        ArgumentRow{"archive_connection_as_text", "daemon_archive", R"({"connection":"1"})",
                    "connection"},
        ArgumentRow{"delete_without_id", "daemon_archive_delete", "{}", "id"},
        ArgumentRow{"delete_id_null", "daemon_archive_delete", R"({"id":null})", "id"},
        ArgumentRow{"delete_id_as_text", "daemon_archive_delete", R"({"id":"2"})", "id"},
        ArgumentRow{"delete_id_fraction", "daemon_archive_delete", R"({"id":2.5})", "id"},
        ArgumentRow{"delete_id_beyond_i64", "daemon_archive_delete",
                    R"({"id":9223372036854775808})", "id"},
        ArgumentRow{"trades_negative_limit", "daemon_trades", R"({"limit":-1})", "limit"},
        ArgumentRow{"trades_limit_beyond_u32", "daemon_trades", R"({"limit":4294967296})", "limit"},
        ArgumentRow{"trades_fractional_limit", "daemon_trades", R"({"limit":1.5})", "limit"},
        ArgumentRow{"trades_limit_as_text", "daemon_trades", R"({"limit":"10"})", "limit"},
        ArgumentRow{"trades_symbol_as_number", "daemon_trades", R"({"symbol":5})", "symbol"},
        ArgumentRow{"trades_since_fraction", "daemon_trades", R"({"sinceMs":1.5})", "sinceMs"},
        ArgumentRow{"trades_cursor_ts_as_text", "daemon_trades", R"({"beforeTs":"1","beforeId":1})",
                    "beforeTs"},
        ArgumentRow{"trades_cursor_id_beyond_i64", "daemon_trades",
                    R"({"beforeTs":1,"beforeId":9223372036854775808})", "beforeId"},
        ArgumentRow{"symbols_connection_fraction", "daemon_trade_symbols", R"({"connection":0.5})",
                    "connection"}),
    row_name<ArgumentRow>);

// Paging with the cursor of each page's last trade walks the whole journal of
// a connection, newest first, each trade once.
TEST_F(ServerCommandTest, TheCursorWalksTheWholeJournal) {
  // The ids to compare with come straight from the state. Just connection 0 counts, because the
  // calls below name no connection and so read the primary one.
  const auto all = read_state([](const DaemonState& s) {
    std::vector<std::int64_t> ids;
    for (const auto& t : s.trades) {
      if (t.connection == 0) ids.push_back(t.id);
    }
    return ids;
  });
  // At 7 trades a page, 21 or more need at least three pages, so the cursor is used at least
  // twice.
  ASSERT_GT(all.size(), 20u);
  std::vector<std::int64_t> walked;
  // Empty for the first call, which sends {"limit":7}. Later it holds both cursor arguments with a
  // leading comma, so that it fits in before the closing brace.
  std::string cursor;
  for (bool more = true; more;) {
    const Answer answer = call("daemon_trades", R"({"limit":7)" + cursor + "}");
    ASSERT_TRUE(answer.resolved) << answer.json;
    const auto page = talvor::json::from_text<proto::TradesResponse>(answer.json);
    ASSERT_TRUE(page) << answer.json;
    ASSERT_LE(page->trades.size(), 7u);
    for (const auto& t : page->trades) walked.push_back(t.id);
    // The server's flag ends the walk; a page shorter than 7 does not.
    more = page->has_more;
    if (more) {
      const auto& last = page->trades.back();
      // Both values are needed. With beforeTs alone the command would send no cursor, and the
      // first page would come back again.
      cursor = R"(,"beforeTs":)" + std::to_string(last.ts_ms) + R"(,"beforeId":)" +
               std::to_string(last.id);
    }
    // Keeps a cursor that stands still from looping for ever. With 21 trades the bound is 28, so a
    // repeated full page fails the test on the fourth round.
    ASSERT_LT(walked.size(), all.size() + 7) << "the cursor does not move on";
  }
  // A set drops duplicates, so equal sizes mean that no trade came twice.
  EXPECT_EQ(std::set<std::int64_t>(walked.begin(), walked.end()).size(), walked.size());
  // Equal sets mean that no trade was skipped and none came from another connection.
  EXPECT_EQ(std::set<std::int64_t>(walked.begin(), walked.end()),
            std::set<std::int64_t>(all.begin(), all.end()));
}

// The refusal comes first, while there are trades to lose; the same journal is then cleared once
// the connection is back in demo mode.
TEST_F(ServerCommandTest, ResetClearsTheJournalUnlessAnAccountTradesForReal) {
  change_state([](DaemonState& s) { s.connections.at(0).mode = "mainnet"; });
  EXPECT_EQ(call("reset_trades"),
            (Answer{false, R"({"code":"journal_reset_forbidden","message":"журнал боевого )"
                           R"(счёта не очищается"})"}));
  // A refused reset must leave the trades where they were.
  EXPECT_FALSE(read_state([](const DaemonState& s) { return s.trades.empty(); }));

  change_state([](DaemonState& s) { s.connections.at(0).mode = "demo"; });
  EXPECT_EQ(call("reset_trades"), (Answer{true, "null"}));
  // Reading the journal back shows that it is empty, which the null answer alone does not.
  EXPECT_EQ(call("daemon_trades"), (Answer{true, R"({"trades":[],"has_more":false})"}));
}

// A success with nothing to read is not taken for a cleared journal.
TEST_F(ServerCommandTest, ResetAnsweredWithAnEmptyOrUnreadableBodyIsTransport184) {
  // An empty body and one that is not JSON, both under status 200. They differ from the text null
  // in the table above, which is JSON and is accepted.
  for (const char* body : {"", "cleared"}) {
    standin_.script("POST", "/v1/reset/trades",
                    talvor::standin::Fault{.status = 200, .body = body});
    const Answer answer = call("reset_trades");
    EXPECT_FALSE(answer.resolved) << body;
    // Just the start is compared, since the detail goes on with the parser's own wording.
    EXPECT_TRUE(answer.json.starts_with(R"({"code":"transport","params":{"detail":")"
                                        R"(не удалось разобрать ответ демона)"))
        << answer.json;
  }
  // The scripted reply stands in for the real reset, so the trades are still there; a resolved
  // call would have told the user otherwise.
  EXPECT_FALSE(read_state([](const DaemonState& s) { return s.trades.empty(); }));
}

}  // namespace
