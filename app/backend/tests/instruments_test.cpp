// Instruments, the balance and the margin switch against a stand-in server
// with the demo's markets (BTCUSDT, ETHUSDT, SOLUSDT, XRPUSDT, DOGEUSDT,
// BNBUSDT, HYPEUSDT) and keys on connections 0 and 1.
#include <gtest/gtest.h>

#include "server_rows.hpp"

namespace {

using namespace talvor::backend::test_support;
using talvor::standin::DaemonState;
namespace proto = talvor::proto;

// Drives the instrument, balance and margin commands through tables. A ServerRow gives a command
// with its JSON arguments, then the method, target and body the server has to receive, and last
// the answer the interface has to get. An ArgumentRow gives arguments that must be refused and the
// one to be blamed. The rows share two test bodies that hand over to check_row, and a single test
// at the end follows the margin switch into the server's state.
const Expected instruments_as_sent = resolves_as_sent<proto::InstrumentsResponse>();
const Expected instrument_as_sent = resolves_as_sent<proto::InstrumentView>();

// Expects this exact text whatever the server's state is. The lambda keeps the pointer and not a
// copy, so json has to outlive the tests, as a string literal does.
Expected resolves_to(const char* json) {
  return [json](const DaemonState&, const std::string&) { return Answer{true, json}; };
}

// The symbol is pasted unescaped into both the params and the message, so it must hold no quote or
// backslash. It is the symbol after shaping: for " eth usdt " the refusal speaks of "ETH USDT".
Expected not_listed(const std::string& symbol) {
  return rejected_with(R"({"code":"symbol_not_listed","params":{"symbol":")" + symbol +
                       R"("},"message":"биржа не торгует )" + symbol + R"("})");
}

class InstrumentRows : public ServerRows {};

TEST_P(InstrumentRows, SendTheirRequestAndAnswerWithTheServersReply) {
  check_row();
}

// A search query is reduced, not just trimmed: " btc-usdt " loses its blanks and its hyphen, while
// a colon stays. The limit of 32 counts what is kept: 40 blanks cost nothing, and of the 36
// characters after them the 26 letters and the digits 0 to 5 remain. Letters outside ASCII are
// dropped, so the Russian word leaves an empty query, which is still sent. The connection follows
// the query even when the JSON names it first.
INSTANTIATE_TEST_SUITE_P(
    Search, InstrumentRows,
    testing::Values(
        ServerRow{"query_reduced_to_letters_and_digits", "daemon_instruments",
                  R"({"query":" btc-usdt "})", "GET", "/v1/instruments?query=BTCUSDT", std::nullopt,
                  instruments_as_sent},
        ServerRow{"colon_kept", "daemon_instruments", R"({"query":"xyz:tsla"})", "GET",
                  "/v1/instruments?query=XYZ:TSLA", std::nullopt, instruments_as_sent},
        ServerRow{"first_32_kept_letters", "daemon_instruments",
                  R"({"query":")" + std::string(40, ' ') + "abcdefghijklmnopqrstuvwxyz0123456789" +
                      R"("})",
                  "GET", "/v1/instruments?query=ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", std::nullopt,
                  instruments_as_sent},
        ServerRow{"nothing_left_still_asks", "daemon_instruments", R"({"query":"биткоин ! éè"})",
                  "GET", "/v1/instruments?query=", std::nullopt, instruments_as_sent},
        ServerRow{"connection_after_the_query", "daemon_instruments",
                  R"({"connection":1,"query":"hype"})", "GET",
                  "/v1/instruments?query=HYPE&connection=1", std::nullopt, instruments_as_sent},
        ServerRow{"a_connection_the_server_has_not_passes_unchanged", "daemon_instruments",
                  R"({"connection":4,"query":"btc"})", "GET",
                  "/v1/instruments?query=BTC&connection=4", std::nullopt,
                  rejected_with(R"({"code":"connection_not_found","message":"подключение не )"
                                R"(найдено"})")}),
    row_name<ServerRow>);

INSTANTIATE_TEST_SUITE_P(
    OneInstrument, InstrumentRows,
    testing::Values(
        ServerRow{"symbol_trimmed_and_upper_cased", "daemon_instrument",
                  "{\"symbol\":\" \\tethusdt\u3000\"}", "GET", "/v1/instrument?symbol=ETHUSDT",
                  std::nullopt, instrument_as_sent},
        ServerRow{"blank_inside_stays_one_value", "daemon_instrument", R"({"symbol":" eth usdt "})",
                  "GET", "/v1/instrument?symbol=ETH%20USDT", std::nullopt, not_listed("ETH USDT")},
        ServerRow{"full_upper_case_mapping", "daemon_instrument", R"({"symbol":"straße"})", "GET",
                  "/v1/instrument?symbol=STRASSE", std::nullopt, not_listed("STRASSE")},
        ServerRow{"blank_symbol_still_asks", "daemon_instrument", R"({"symbol":"   "})", "GET",
                  "/v1/instrument?symbol=", std::nullopt,
                  rejected_with(R"({"code":"symbol_required","message":"символ не указан"})")},
        ServerRow{"on_a_connection", "daemon_instrument", R"({"symbol":"hypeusdt","connection":1})",
                  "GET", "/v1/instrument?symbol=HYPEUSDT&connection=1", std::nullopt,
                  instrument_as_sent},
        ServerRow{"for_config_answers_with_the_symbol_alone", "daemon_instrument_for_config",
                  R"({"symbol":"btcusdt"})", "GET", "/v1/instrument/for-config?symbol=BTCUSDT",
                  std::nullopt, resolves_to(R"({"symbol":"BTCUSDT"})")},
        ServerRow{"for_config_on_a_connection", "daemon_instrument_for_config",
                  R"({"symbol":" solusdt","connection":-2})", "GET",
                  "/v1/instrument/for-config?symbol=SOLUSDT&connection=-2", std::nullopt,
                  rejected_with(R"({"code":"connection_not_found","message":"подключение не )"
                                R"(найдено"})")}),
    row_name<ServerRow>);

// Connection 0 is the primary one and is left out of the target, so the first two rows expect the
// same path; connection 1 is added to it. The margin switch differs from the GET rows in its body,
// the JSON text null, where they expect none.
INSTANTIATE_TEST_SUITE_P(
    Account, InstrumentRows,
    testing::Values(ServerRow{"balance_of_the_primary_connection", "daemon_account_balance", "{}",
                              "GET", "/v1/account/balance", std::nullopt,
                              resolves_to(R"({"configured":true,"mode":"unified","equity":1000.0,)"
                                          R"("available":800.0,"wallet":1000.0,"error":null})")},
                    ServerRow{"balance_with_connection_0_is_unbound", "daemon_account_balance",
                              R"({"connection":0})", "GET", "/v1/account/balance", std::nullopt,
                              resolves_as_sent<proto::AccountBalance>()},
                    ServerRow{"balance_of_a_connection", "daemon_account_balance",
                              R"({"connection":1})", "GET", "/v1/account/balance?connection=1",
                              std::nullopt,
                              resolves_to(R"({"configured":true,"mode":"unified","equity":1250.0,)"
                                          R"("available":1000.0,"wallet":1250.0,"error":null})")},
                    ServerRow{"margin_to_cross_sends_null", "daemon_margin_to_cross",
                              R"({"connection":1})", "POST",
                              "/v1/account/margin/cross?connection=1", "null",
                              resolves_with([](const DaemonState& s) { return s.keys.at(1); })}),
    row_name<ServerRow>);

class InstrumentArguments : public ArgumentRows {};

TEST_P(InstrumentArguments, AreRefusedBeforeAnythingIsSent) {
  check_row();
}

// A required argument given as null is refused like a missing one, and 1.5 is refused, not
// rounded. The for-config row has two faults, a connection given as text and no symbol; blaming
// the connection shows that it is read first.
INSTANTIATE_TEST_SUITE_P(
    Instruments, InstrumentArguments,
    testing::Values(
        ArgumentRow{"search_without_query", "daemon_instruments", "{}", "query"},
        ArgumentRow{"search_query_null", "daemon_instruments", R"({"query":null})", "query"},
        ArgumentRow{"search_query_number", "daemon_instruments", R"({"query":5})", "query"},
        ArgumentRow{"instrument_without_symbol", "daemon_instrument", "{}", "symbol"},
        ArgumentRow{"instrument_symbol_null", "daemon_instrument", R"({"symbol":null})", "symbol"},
        ArgumentRow{"for_config_symbol_array", "daemon_instrument_for_config",
                    R"({"symbol":["BTCUSDT"]})", "symbol"},
        ArgumentRow{"for_config_connection_before_symbol", "daemon_instrument_for_config",
                    R"({"connection":"1"})", "connection"},
        ArgumentRow{"balance_connection_as_text", "daemon_account_balance", R"({"connection":"1"})",
                    "connection"},
        ArgumentRow{"margin_connection_fraction", "daemon_margin_to_cross", R"({"connection":1.5})",
                    "connection"}),
    row_name<ArgumentRow>);

// Called without arguments, the command works on the primary connection, whose keys are entry 0 of
// the state.
TEST_F(ServerCommandTest, MarginToCrossAnswersWithTheKeysAfterTheSwitch) {
  // Starting from isolated margin makes the false found afterwards the work of the command.
  change_state([](DaemonState& s) { s.keys.at(0).margin_isolated = true; });
  const Answer answer = call("daemon_margin_to_cross");
  EXPECT_TRUE(answer.resolved) << answer.json;
  EXPECT_NE(answer.json.find(R"("margin_isolated":false)"), std::string::npos) << answer.json;
  // The answer could say false while nothing had changed, so the server's own state is read as
  // well.
  EXPECT_FALSE(read_state([](const DaemonState& s) { return s.keys.at(0).margin_isolated; }));
}

}  // namespace
