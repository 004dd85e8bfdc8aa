// Connecting to the server and looking at it, against the stand-in over TLS:
// the protocol comparison, the host's figures with their round trip, the log.
#include <gtest/gtest.h>

#include "server_rows.hpp"
#include "talvor/backend/commands/server_status.hpp"

namespace {

using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;
using talvor::standin::Fault;

auto sync_of(std::uint32_t protocol) {
  return [protocol](const DaemonState& s) {
    // Equality is the test, so a newer server fails it just as an older one does. For 56 or 58 the
    // asset, exchange and connections come back empty, yet the version and the free disk space are
    // still reported.
    const bool ok = protocol == 57;
    const std::string connections = ok ? talvor::json::to_text(s.connections) : "[]";
    return Answer{true, R"({"version":"1.6.1-standin","protocol_ok":)" +
                            std::string(ok ? "true" : "false") + R"(,"daemon_protocol":)" +
                            std::to_string(protocol) + R"(,"client_protocol":57,"quote_asset":")" +
                            (ok ? "USDT" : "") + R"(","exchange":")" + (ok ? "bybit" : "") +
                            R"(","disk_free_bytes":40000000000,"connections":)" + connections +
                            "}"};
  };
}

class SyncRows : public ServerCommandTest, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(SyncRows, ReportTheProtocolComparisonWithoutFailing) {
  const std::uint32_t protocol = GetParam();
  change_state([protocol](DaemonState& s) { s.protocol_version = protocol; });
  EXPECT_EQ(call("daemon_sync"), read_state(sync_of(protocol)));
  const auto requests = standin_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/v1/info");
}

INSTANTIATE_TEST_SUITE_P(Protocol, SyncRows, testing::Values(56u, 57u, 58u), [](const auto& row) {
  return row.param == 57  ? std::string("equal")
         : row.param < 57 ? std::string("server_older")
                          : std::string("server_newer");
});

class StatusRows : public ServerRows {};

TEST_P(StatusRows, SendTheirRequestAndAnswerWithTheServersReply) {
  check_row();
}

// The log record does not declare pid, so it must be missing from the answer log_lines() expects.
const std::string kLogLines =
    R"({"lines":[{"ts_ms":5,"level":"WARN","target":"zudiziv::ws","message":"slow","pid":9}]})";

Expected log_lines() {
  return [](const DaemonState&) {
    return Answer{true, R"({"lines":[{"ts_ms":5,"level":"WARN","target":"zudiziv::ws",)"
                        R"("message":"slow"}]})"};
  };
}

INSTANTIATE_TEST_SUITE_P(
    Status, StatusRows,
    testing::Values(
        ServerRow{"sync_without_disk_figure", "daemon_sync", "{}", "GET", "/v1/info", std::nullopt,
                  [](const DaemonState&) {
                    // The scripted reply has neither a disk figure nor connections; they come out
                    // as null and an empty list.
                    return Answer{true, R"({"version":"2.0","protocol_ok":true,)"
                                        R"("daemon_protocol":57,"client_protocol":57,)"
                                        R"("quote_asset":"USDC","exchange":"hyperliquid",)"
                                        R"("disk_free_bytes":null,"connections":[]})"};
                  },
                  R"({"service":"zudiziv","version":"2.0","protocol_version":57,)"
                  R"("quote_asset":"USDC","exchange":"hyperliquid"})"},
        ServerRow{"newer_protocol_keeps_the_disk_figure_as_absent", "daemon_sync", "{}", "GET",
                  "/v1/info", std::nullopt,
                  [](const DaemonState&) {
                    // The reply names USDC, but with protocol 58 against the client's 57 the asset
                    // is blanked.
                    return Answer{true, R"({"version":"3.0","protocol_ok":false,)"
                                        R"("daemon_protocol":58,"client_protocol":57,)"
                                        R"("quote_asset":"","exchange":"",)"
                                        R"("disk_free_bytes":null,"connections":[]})"};
                  },
                  R"({"service":"zudiziv","version":"3.0","protocol_version":58,)"
                  R"("quote_asset":"USDC"})"},
        ServerRow{"logs_with_null_level", "daemon_logs", R"({"limit":500,"level":null})", "GET",
                  "/v1/logs?limit=500", std::nullopt, log_lines(), kLogLines},
        ServerRow{"logs_with_level", "daemon_logs", R"({"level":"warn","limit":500})", "GET",
                  "/v1/logs?limit=500&level=warn", std::nullopt, log_lines(), kLogLines},
        ServerRow{"logs_with_empty_level", "daemon_logs", R"({"limit":1,"level":""})", "GET",
                  "/v1/logs?limit=1&level=", std::nullopt, log_lines(), kLogLines},
        ServerRow{"logs_of_the_server", "daemon_logs", R"({"limit":1000})", "GET",
                  "/v1/logs?limit=1000", std::nullopt, resolves_with([](const DaemonState& s) {
                    return talvor::proto::LogsResponse{s.logs};
                  })},
        ServerRow{"logs_cleared", "daemon_logs_clear", "{}", "DELETE", "/v1/logs", std::nullopt,
                  [](const DaemonState& s) {
                    // check_row evaluates this after the call and under the state's lock, so it
                    // sees whether the server's own lines are gone.
                    EXPECT_TRUE(s.logs.empty());
                    return Answer{true, "null"};
                  }},
        ServerRow{"clear_answered_with_no_body_fails", "daemon_logs_clear", "{}", "DELETE",
                  "/v1/logs", std::nullopt,
                  [](const DaemonState&) {
                    // The command resolves with null, yet it still has to read a JSON value from
                    // the reply, so a 200 with an empty body is a transport error.
                    return Answer{false, R"({"code":"transport","params":{"detail":"не )"
                                         R"(удалось разобрать ответ демона: EOF while parsing )"
                                         R"(a value at line 1 column 0"},"message":"не удалось )"
                                         R"(разобрать ответ демона: EOF while parsing a value )"
                                         R"(at line 1 column 0"})"};
                  },
                  ""}),
    row_name<ServerRow>);

class StatusArguments : public ArgumentRows {};

TEST_P(StatusArguments, AreRefusedBeforeAnythingIsSent) {
  check_row();
}

// The last row gives a valid limit of 5, so the refusal can fall on level alone: null is accepted
// there, a number is not.
INSTANTIATE_TEST_SUITE_P(
    Refused, StatusArguments,
    testing::Values(ArgumentRow{"logs_without_limit", "daemon_logs", "{}", "limit"},
                    ArgumentRow{"logs_negative_limit", "daemon_logs", R"({"limit":-1})", "limit"},
                    ArgumentRow{"logs_level_as_number", "daemon_logs", R"({"limit":5,"level":3})",
                                "level"}),
    row_name<ArgumentRow>);

using DaemonSystem = ServerCommandTest;

TEST_F(DaemonSystem, TimesTheIdentityRequestThenReadsTheHost) {
  standin_.script("GET", "/v1/info", Fault{.delay = std::chrono::milliseconds(300)});
  // Scripted with a delay only, the identity is still the server's own answer.
  const Answer answer = call("daemon_system");
  ASSERT_TRUE(answer.resolved) << answer.json;
  auto read = talvor::json::parse_text(answer.json);
  ASSERT_TRUE(read);
  const auto& object = read->as_object();
  // Must stop the test on another size, since the lines below index both entries.
  ASSERT_EQ(object.size(), 2u);
  EXPECT_EQ(object[0].key, "info");
  EXPECT_EQ(object[1].key, "rtt_ms");
  const double rtt_ms = object[1].value.as_number().as_double();
  // The bounds also pin the unit: the 300 ms delay would read 0.3 in seconds and 300,000 in
  // microseconds, and both fall outside.
  EXPECT_GE(rtt_ms, 300);
  EXPECT_LT(rtt_ms, 30'000);
  // The host's figures as the stand-in gives them, written by their own writer.
  EXPECT_EQ(talvor::json::to_text(object[0].value),
            R"({"disk_total_bytes":80000000000,"disk_free_bytes":40000000000,"db_bytes":null,)"
            R"("backtest_bytes":null,"logs_bytes":null,"mem_total_bytes":4000000000,)"
            R"("mem_available_bytes":2500000000,"cpu_cores":2,"load_avg":[0.1,0.2,0.3],)"
            R"("boot_ms":null,"daemon_started_ms":null,"market_connected":true,)"
            R"("exchange_ping_ms":12,"connections":[{"id":0,"market_connected":true,)"
            R"("exchange_ping_ms":12},{"id":1,"market_connected":true,"exchange_ping_ms":12}]})");
  const auto requests = standin_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The identity request has to come first, as it is the one that was delayed and timed.
  EXPECT_EQ(requests[0].target, "/v1/info");
  EXPECT_EQ(requests[1].target, "/v1/system");
}

TEST_F(DaemonSystem, AFailedIdentityRequestEndsItBeforeTheHostIsAsked) {
  standin_.script("GET", "/v1/info",
                  Fault{.status = 503, .body = R"({"code":"refused","message":"перезапуск"})"});
  const Answer answer = call("daemon_system");
  EXPECT_FALSE(answer.resolved);
  EXPECT_NE(answer.json.find("перезапуск"), std::string::npos) << answer.json;
  // A second request would mean that /v1/system was asked despite the failure.
  EXPECT_EQ(standin_.requests().size(), 1u);
}

}  // namespace
