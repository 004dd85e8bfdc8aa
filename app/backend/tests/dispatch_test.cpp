// The invoke handler without a window: which names it knows, where each runs,
// and the exact texts of the three kinds of rejection.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "talvor/backend/invoke.hpp"
#include "talvor/backend/test_support/bare_host.hpp"

using namespace talvor::backend;

namespace {

// Runs commands through the real handler with a bare host in place of a window. The members are
// declared in order of dependence: the handler is built from the host and the runtime's executor,
// so it comes last and is destroyed first.
class Dispatch : public testing::Test {
 protected:
  // Without a managed state every call here would be rejected as not ready, even app_version, as
  // DispatchBeforeSetup shows.
  Dispatch() { handler_.manage(AppState{}); }

  // The JSON the call resolves with, or its rejection as the interface gets it.
  std::pair<bool, std::string> call(std::string name, std::string_view args_json = "{}") {
    // A command may answer on this thread or on a runtime worker. The promise covers both, and
    // setting it a second time would throw, so a double answer does not pass as one.
    std::promise<Reply> answer;
    auto future = answer.get_future();
    // The parse result is dereferenced unchecked, so a case must pass valid JSON. The text null is
    // valid and stands for a call with no arguments at all.
    auto args = talvor::json::to_tree(*talvor::json::parse_text(args_json));
    // The callback holds a reference to the local promise. That is sound only because the wait
    // below does not return before the callback has set it.
    invoke(handler_, std::move(name), std::move(args),
           [&answer](Reply reply) { answer.set_value(std::move(reply)); });
    Reply reply = future.get();
    // A reply converts to true when the command resolved and then holds the result as JSON text.
    // Otherwise its error is turned into the JSON the interface would receive.
    if (reply) return {true, *reply};
    return {false, reply.error().to_json()};
  }

  test_support::BareHost host_;
  // Two workers, so that tasks of different calls can overlap in ManyCallsAnswerEachOnce.
  Runtime runtime_{2};
  InvokeHandler handler_{host_, runtime_.executor()};
};

// The answer is compared as exact text, so key order, number format and escaping are all part of
// what a case fixes.
struct CallCase {
  const char* name;
  const char* command;
  std::string args;  // JSON
  bool resolved;
  const char* answer;  // JSON
  // GoogleTest finds this by argument lookup and prints the case by name. Without it a failure
  // would show the raw bytes of the struct.
  friend void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }
};

class Calls : public Dispatch, public testing::WithParamInterface<CallCase> {};

TEST_P(Calls, AnswerExactly) {
  const auto& c = GetParam();
  const auto [resolved, answer] = call(c.command, c.args);
  EXPECT_EQ(resolved, c.resolved);
  EXPECT_EQ(answer, c.answer);
}

// One key of an argument object and its JSON value; none leaves the key out.
using ArgChange = std::pair<std::string_view, std::optional<std::string_view>>;

// A valid grid_preview argument object with the given keys replaced, left out
// or added at the end, so that each case shows only what it changes.
std::string grid_args(std::initializer_list<ArgChange> changes = {}) {
  // The values are JSON pieces, not plain texts: a string has to bring its own quotes, as "zigzag"
  // does. The views refer to literals, so nothing here has to own them.
  std::vector<ArgChange> keys = {{"margin", "100"},     {"leverage", "10"},     {"orders", "3"},
                                 {"coveragePct", "10"}, {"multiplierPct", "0"}, {"logCoef", "1"}};
  for (const ArgChange& change : changes) {
    // A replaced key keeps its place and a new one goes to the end, so the order of the arguments
    // stays predictable.
    auto same = std::ranges::find(keys, change.first, &ArgChange::first);
    if (same == keys.end()) {
      keys.push_back(change);
    } else {
      same->second = change.second;
    }
  }
  std::string json = "{";
  for (const auto& [key, value] : keys) {
    // No value leaves the key out entirely, which is another case than the value null: without
    // margin the error is a missing key, with null it is a wrong type.
    if (!value) continue;
    // Anything beyond the opening brace means a key has been written before. Counting text instead
    // of keys keeps this right when the first key is left out: without margin the object starts
    // with leverage and no stray comma.
    if (json.size() > 1) json += ',';
    json += '"';
    json += key;
    json += "\":";
    json += *value;
  }
  return json + "}";
}

// Three orders counts (2, 3, 4) and one value on every other axis.
constexpr std::string_view sweep_axes =
    R"({"rsi_period":[14,14,1],"rsi_entry":[30,30,1],"tp_pct":[1,1,1],"orders":[2,4,1],)"
    R"("coverage_pct":[10,10,1],"multiplier_pct":[10,10,1],"log_coef":[1,1,1]})";

// The gap is pasted as raw JSON too. With these axes a gap of -1 keeps all three combinations,
// while 5 keeps two and drops one, so total counts them before the gap is applied.
std::string sweep_args(std::string_view min_gap_pct) {
  return R"({"axes":)" + std::string(sweep_axes) + R"(,"minGapPct":)" + std::string(min_gap_pct) +
         "}";
}

// Names match byte for byte: a capital, a trailing space or a hyphen makes another name, which is
// quoted back as it came. This rejection is a bare JSON string, so a quote in the name is escaped
// while the angle brackets and slash stay. The version is written out and has to follow the
// application's own.
INSTANTIATE_TEST_SUITE_P(
    Names, Calls,
    testing::Values(
        CallCase{"version", "app_version", "{}", true, R"("1.6.1")"},
        CallCase{"version_ignores_arguments", "app_version", R"({"x":[1,2],"y":null})", true,
                 R"("1.6.1")"},
        CallCase{"platform_is_this_build", "app_platform", "{}", true, R"("linux")"},
        CallCase{"case_differs", "App_version", "{}", false, R"("Command App_version not found")"},
        CallCase{"trailing_space", "app_version ", "{}", false,
                 R"("Command app_version  not found")"},
        CallCase{"hyphen", "app-version", "{}", false, R"("Command app-version not found")"},
        CallCase{"empty_name", "", "{}", false, R"("Command  not found")"},
        CallCase{"quote_in_name", "x\"</script>", "{}", false,
                 R"("Command x\"</script> not found")"}),
    [](const auto& c) { return std::string(c.param.name); });

// A rejection names the argument and the reason, and the kinds differ: 2.5 for a u32 is an invalid
// type, -1 and 4294967296 (2^32) are invalid values. 4000000000 fits a u32 and so reaches the
// grid's own limit of 10000. Optional arguments accept null. In the null run total and reserve add
// up to the margin of 100; with spot true the reserve is 0.0. The doubles are written out in full,
// so a change in the order of the arithmetic can show here.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Calls,
    testing::Values(
        CallCase{"missing_margin", "grid_preview", grid_args({{"margin", std::nullopt}}), false,
                 R"("invalid args `margin` for command `grid_preview`: command grid_preview )"
                 R"(missing required key margin")"},
        CallCase{"no_arguments_at_all", "grid_preview", "null", false,
                 R"("invalid args `margin` for command `grid_preview`: command grid_preview )"
                 R"(missing required key margin")"},
        CallCase{"margin_is_text", "grid_preview", grid_args({{"margin", R"("100")"}}), false,
                 R"("invalid args `margin` for command `grid_preview`: invalid type: )"
                 R"(string \"100\", expected f64")"},
        CallCase{"margin_is_null", "grid_preview", grid_args({{"margin", "null"}}), false,
                 R"("invalid args `margin` for command `grid_preview`: invalid type: )"
                 R"(null, expected f64")"},
        CallCase{"orders_fraction", "grid_preview", grid_args({{"orders", "2.5"}}), false,
                 R"("invalid args `orders` for command `grid_preview`: invalid type: )"
                 R"(floating point `2.5`, expected u32")"},
        CallCase{"orders_negative", "grid_preview", grid_args({{"orders", "-1"}}), false,
                 R"("invalid args `orders` for command `grid_preview`: invalid value: )"
                 R"(integer `-1`, expected u32")"},
        CallCase{"orders_beyond_u32", "grid_preview", grid_args({{"orders", "4294967296"}}), false,
                 R"("invalid args `orders` for command `grid_preview`: invalid value: )"
                 R"(integer `4294967296`, expected u32")"},
        CallCase{"orders_beyond_what_a_grid_may_hold", "grid_preview",
                 grid_args({{"orders", "4000000000"}}), false,
                 R"("invalid args `orders` for command `grid_preview`: слишком много )"
                 R"(ордеров в сетке: 4000000000, не больше 10000")"},
        CallCase{"unknown_shape", "grid_preview", grid_args({{"gridShape", R"("zigzag")"}}), false,
                 R"("invalid args `gridShape` for command `grid_preview`: unknown variant )"
                 R"(`zigzag`, expected `offset` or `power`")"},
        CallCase{"rules_array_too_short", "grid_preview", grid_args({{"rules", "[1,2,3,4]"}}),
                 false,
                 R"("invalid args `rules` for command `grid_preview`: invalid length 4, )"
                 R"(expected struct LotRules with 5 elements")"},
        CallCase{"optionals_null_run", "grid_preview",
                 grid_args({{"leverage", "1"},
                            {"orders", "1"},
                            {"gridShape", "null"},
                            {"powerCoef", "null"},
                            {"rules", "null"},
                            {"spot", "null"}}),
                 true,
                 R"({"base_cost":99.94503023337164,"base_qty":null,"base_placeable":true,)"
                 R"("levels":[],"total":99.94503023337164,"reserve":0.05496976662836062,)"
                 R"("effective":99.94503023337164})"},
        CallCase{"shape_as_object", "grid_preview",
                 grid_args({{"leverage", "1"},
                            {"orders", "2"},
                            {"gridShape", R"({"power":null})"},
                            {"spot", "true"}}),
                 true,
                 R"({"base_cost":50.0,"base_qty":null,"base_placeable":true,"levels":[],)"
                 R"("total":50.0,"reserve":0.0,"effective":50.0})"},
        CallCase{"sweep_count_without_gap", "sweep_combinations", sweep_args("-1"), true,
                 R"({"total":3,"kept":3,"dropped":0})"},
        CallCase{"sweep_count_with_gap", "sweep_combinations", sweep_args("5"), true,
                 R"({"total":3,"kept":2,"dropped":1})"},
        CallCase{"sweep_count_without_axes", "sweep_combinations", R"({"minGapPct":1})", false,
                 R"("invalid args `axes` for command `sweep_combinations`: command )"
                 R"(sweep_combinations missing required key axes")"},
        CallCase{"sweep_count_gap_is_text", "sweep_combinations",
                 R"({"axes":[[14,14,1],[30,30,1],[1,1,1],[2,4,1],[10,10,1],[10,10,1],[1,1,1]],)"
                 R"("minGapPct":"1"})",
                 false,
                 R"("invalid args `minGapPct` for command `sweep_combinations`: invalid type: )"
                 R"(string \"1\", expected f64")"}),
    [](const auto& c) { return std::string(c.param.name); });

// Adding, removing or moving a command means changing this test on purpose: it fixes both the
// count and the list of commands that run in the handler.
TEST(CommandTable, HoldsNinetyFiveDistinctNamesSevenInTheHandler) {
  std::set<std::string_view> names;
  std::set<std::string_view> in_handler;
  for (const Command& c : command_table()) {
    names.insert(c.name);
    if (c.runs_in == RunsIn::Handler) in_handler.insert(c.name);
  }
  // The set drops duplicates, so equal sizes mean that no name occurs twice in the table.
  EXPECT_EQ(names.size(), command_table().size());
  EXPECT_EQ(names.size(), 95u);
  EXPECT_EQ(in_handler, (std::set<std::string_view>{"export_csv", "share_link_take", "grid_preview",
                                                    "pairing_code", "pairing_has_maintenance_key",
                                                    "app_version", "app_platform"}));
  // A command's function has to sit in the field that matches where it runs, and the other field
  // has to be null. This goes over the table once more so that a failure can name the row.
  for (const Command& c : command_table()) {
    EXPECT_EQ(c.handler != nullptr, c.runs_in == RunsIn::Handler) << c.name;
    EXPECT_EQ(c.task != nullptr, c.runs_in == RunsIn::Task) << c.name;
  }
}

// The handler is never given a state here. Even app_version, whose answer needs none, is rejected,
// so the check comes before any command's own code.
TEST(DispatchBeforeSetup, AnswersWithoutRunningTheBody) {
  test_support::BareHost host;
  Runtime runtime(1);
  InvokeHandler handler(host, runtime.executor());
  // A plain optional without a wait: the rejection has to arrive before invoke returns, on the
  // calling thread.
  std::optional<Reply> answer;
  invoke(handler, "app_version", talvor::json::Value(nullptr),
         [&](Reply r) { answer = std::move(r); });
  // First that an answer came at all, then that it is a rejection. Reading the error of a resolved
  // reply would be undefined.
  ASSERT_TRUE(answer && !*answer);
  EXPECT_EQ(answer->error().to_json(),
            R"({"code":"client_internal","params":{"detail":"application state is not ready"},)"
            R"("message":"application state is not ready"})");
}

// A task still queued when the handler goes (the window closing with a call
// in flight) runs later against the state it was started with, not freed memory.
TEST(DispatchTeardown, AQueuedTaskOutlivesTheHandlerThatStartedIt) {
  test_support::BareHost host;
  Runtime runtime(1);
  // Two signals in opposite directions: holding tells the test that the worker is busy, release
  // lets the worker go on.
  std::promise<void> release;
  std::promise<void> holding;
  // The runtime's only worker is held, so the call below waits in its queue.
  boost::asio::post(runtime.executor(), [&] {
    // Set from inside the posted work, so the wait below ends only once the single worker is
    // really occupied.
    holding.set_value();
    release.get_future().wait();
  });
  holding.get_future().wait();
  std::promise<Reply> answer;
  {
    // The inner scope is the point of the test: it destroys the handler while the call is still
    // queued. The host and the runtime live outside it, as the task still needs them to run.
    InvokeHandler handler(host, runtime.executor());
    handler.manage(AppState{});
    // This has to be a command that runs as a task. One of the seven handler commands would answer
    // at once and leave nothing in the queue.
    invoke(
        handler, "live_watch_chart",
        talvor::json::to_tree(*talvor::json::parse_text(R"({"symbol":"BTCUSDT","interval":"1"})")),
        [&answer](Reply r) { answer.set_value(std::move(r)); });
  }
  // Released only after the handler is gone. A handler whose destructor waited for its tasks would
  // hang here, since the worker cannot get to them before this line.
  release.set_value();
  Reply reply = answer.get_future().get();
  ASSERT_FALSE(reply);
  // The code comes from the command itself and not from the not-ready check, so the body did run,
  // with the state managed above.
  EXPECT_NE(reply.error().to_json().find("stream_not_connected"), std::string::npos)
      << reply.error().to_json();
}

// A name of megabytes with control bytes comes back cut and printable, not
// as a rejection as large as the call.
TEST_F(Dispatch, UnknownHugeNameIsQuotedShortAndEscaped) {
  // The length is given explicitly because a literal would end at its first zero byte. The text
  // after the zeros would show up in the answer if the name were not cut.
  const auto [resolved, answer] = call(std::string(5'000'000, '\0') + "tail");
  EXPECT_FALSE(resolved);
  std::string zeros;
  // Each zero byte takes three characters of the answer, two backslashes and a 0, so 200 of them
  // make 600.
  for (int i = 0; i < 200; ++i) zeros += "\\\\0";  // \0 in the text, \\0 in its JSON
  // The ellipsis follows directly after the 200th escaped byte, and the tail is nowhere in the
  // answer.
  EXPECT_EQ(answer, "\"Command " + zeros + "… not found\"");
}

// Taking the code also clears it: null before one is stored, the code once, then null again. An
// interface that asks twice does not open the same link twice.
TEST_F(Dispatch, ShareLinkTakeAnswersThePendingCodeOnce) {
  EXPECT_EQ(call("share_link_take"), std::make_pair(true, std::string("null")));
  handler_.share_links().store("ABCDE12345");
  EXPECT_EQ(call("share_link_take"), std::make_pair(true, std::string("\"ABCDE12345\"")));
  EXPECT_EQ(call("share_link_take"), std::make_pair(true, std::string("null")));
}

// Calls from 32 threads share one handler and mix both kinds: app_version answers in the handler,
// sweep_combinations as a task on the runtime.
TEST_F(Dispatch, ManyCallsAnswerEachOnce) {
  std::vector<std::future<std::pair<bool, std::string>>> calls;
  for (int i = 0; i < 32; ++i) {
    // The async policy forces a thread for each call. By default the library may defer the work
    // and run the calls one after another inside get().
    calls.push_back(std::async(std::launch::async, [this, i] {
      return call(i % 2 ? "app_version" : "sweep_combinations");
    }));
  }
  // The parity tells whether an answer went to its own caller: odd calls resolve, while even ones
  // are rejected because they pass no axes.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(calls[i].get().first, i % 2 == 1) << i;
}

}  // namespace
