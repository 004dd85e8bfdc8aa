// The stand-in server refuses what the server program's API refuses, with the
// refusal it gives: a body that is not declared JSON or is not the record the
// route reads, a query number that is no number, a symbol or period the
// server does not take. A client or test that sends such a request fails here
// as it would against the real server.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server_fixture.hpp"
#include "talvor/client/daemon_client.hpp"
#include "talvor/testing/run_to_end.hpp"

namespace {

namespace client = talvor::client;
namespace json = talvor::json;
using talvor::test_support::run_to_end;

// How a request is sent: no body at all, or a JSON body.
struct StrictCase {
  // Becomes part of the test's name through the lambda at the end of the table, so it must be
  // unique there and hold only letters, digits and underscores.
  const char* name;
  client::Method method;
  // Includes the query string, which is where the cases with a bad number, symbol or period put
  // their fault.
  std::string path;
  // No value and the text "null" are different requests: the first sends no body and is refused by
  // the pause route, the second sends a JSON null and is accepted.
  std::optional<std::string> body;  // JSON text, sent as application/json
  std::string outcome;              // "ok", or the refusal's "code: message"
  // gtest finds this by argument lookup and prints the case's name on a failure; without it the
  // struct would be shown as raw bytes.
  friend void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }
};

class StrictStandin : public talvor::backend::test_support::ServerCommandTest,
                      public testing::WithParamInterface<StrictCase> {
 protected:
  // Reduces success and refusal to one string, so a single comparison covers both kinds of case
  // and a mismatch shows the text that came back.
  std::string outcome_of(const StrictCase& c) {
    auto made = client::DaemonClient::create(
        client::DaemonEndpoint{"127.0.0.1", json::Secret(kToken), standin_.pin(), standin_.port()});
    // A client that cannot be made ends here with its full error text, which then shows in the
    // failed comparison.
    if (!made) return made.error().full_text();
    // Generic so that it takes the result of either request call below, whatever value type that
    // result carries.
    const auto shown = [](const auto& result) {
      if (result) return std::string("ok");
      const auto body = result.error().to_body();
      return body.code + ": " + body.message;
    };
    if (!c.body) return shown(run_to_end(made->request_any(c.method, c.path)));
    // The parsed value is dereferenced without a check, so each body in the table must be valid
    // JSON; a malformed one belongs in another kind of test.
    const auto body = json::parse_text(*c.body);
    // Sending a plain JSON value rather than a typed record lets an incomplete body such as {}
    // leave the client unchanged, so the server is the one to miss `price`. The body goes by
    // pointer and stays alive because run_to_end returns before this scope ends.
    return shown(run_to_end(made->request<json::Value, json::Value>(c.method, c.path, &*body)));
  }
};

TEST_P(StrictStandin, RefusesWhatTheServerRefuses) {
  EXPECT_EQ(outcome_of(GetParam()), GetParam().outcome);
}

const std::string not_json = "refused: Expected request with `Content-Type: application/json`";
// Has no trailing separator, so each case appends its own part starting with "&symbol=". The
// shared part keeps the candle cases different in symbol or period alone.
const std::string candles = "/v1/backtest/candles?interval=60&display=60";

// Several refusals sit beside a near twin that passes, so a failure points at one rule:
// spot:BTCUSDT is taken and btcusdt is not; 0 to 3600000 is taken and the same two numbers swapped
// are not; the same null price is taken for BTCUSDT and refused for SOLUSDT, which has no
// position. A limit of -1 gets the same text as abc, because the sign already counts as an invalid
// digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictStandin,
    testing::Values(
        StrictCase{"pause_with_null", client::Method::Post, "/v1/coins/BTCUSDT/pause", "null",
                   "ok"},
        StrictCase{"pause_without_a_body", client::Method::Post, "/v1/coins/BTCUSDT/pause",
                   std::nullopt, not_json},
        StrictCase{"pause_with_an_object", client::Method::Post, "/v1/coins/BTCUSDT/pause", "{}",
                   "refused: Failed to deserialize the JSON body into the target type: expected "
                   "null"},
        StrictCase{"margin_to_cross_without_a_body", client::Method::Post,
                   "/v1/account/margin/cross", std::nullopt, not_json},
        StrictCase{"record_without_a_body", client::Method::Post, "/v1/coins/BTCUSDT/close-part",
                   std::nullopt, not_json},
        StrictCase{"take_back_to_the_settings", client::Method::Post, "/v1/coins/BTCUSDT/take",
                   R"({"price":null})", "ok"},
        StrictCase{"take_without_its_price_key", client::Method::Post, "/v1/coins/BTCUSDT/take",
                   "{}",
                   "refused: Failed to deserialize the JSON body into the target type: missing "
                   "field `price`"},
        StrictCase{"take_without_a_position", client::Method::Post, "/v1/coins/SOLUSDT/take",
                   R"({"price":null})",
                   "take_not_in_position: нет позиции — тейк-профит не выставлен"},
        StrictCase{"jobs_limit_no_number", client::Method::Get, "/v1/jobs?limit=abc", std::nullopt,
                   "refused: Failed to deserialize query string: limit: invalid digit found in "
                   "string"},
        StrictCase{"jobs_limit_negative", client::Method::Get, "/v1/jobs?limit=-1", std::nullopt,
                   "refused: Failed to deserialize query string: limit: invalid digit found in "
                   "string"},
        StrictCase{"connection_no_number", client::Method::Get, "/v1/coins/archive?connection=abc",
                   std::nullopt,
                   "refused: Failed to deserialize query string: connection: invalid digit "
                   "found in string"},
        StrictCase{"all_connections", client::Method::Get, "/v1/coins?connection=all", std::nullopt,
                   "ok"},
        StrictCase{"candles", client::Method::Get,
                   candles + "&symbol=BTCUSDT&from_ms=0&to_ms=3600000", std::nullopt, "ok"},
        StrictCase{"candles_of_a_spot_symbol", client::Method::Get,
                   candles + "&symbol=spot:BTCUSDT&from_ms=0&to_ms=3600000", std::nullopt, "ok"},
        StrictCase{"candles_of_a_lower_case_symbol", client::Method::Get,
                   candles + "&symbol=btcusdt&from_ms=0&to_ms=3600000", std::nullopt,
                   "symbol_invalid: неверный символ btcusdt"},
        StrictCase{"candles_of_a_reversed_period", client::Method::Get,
                   candles + "&symbol=BTCUSDT&from_ms=3600000&to_ms=0", std::nullopt,
                   "period_reversed: конец периода раньше начала"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
