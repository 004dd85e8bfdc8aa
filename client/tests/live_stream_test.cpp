// The live-stream task against the stand-in's /v1/ws over real TLS on
// loopback, with its timing rules run a hundred times faster.

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <mutex>
#include <string>

#include "case_name.hpp"
#include "live_stream_fixture.hpp"
#include "talvor/client/api_lab.hpp"
#include "talvor/client/daemon_client.hpp"
#include "talvor/client/pinning.hpp"

namespace {

using talvor::client::StreamConnected;
using talvor::client::StreamDisconnected;
using talvor::client::StreamEvent;
using talvor::client::StreamServerEvent;
using talvor::standin::WsBehaviour;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kMarketUp = R"({"type":"market","connected":true})";
const std::string kKline =
    R"({"type":"kline","symbol":"BTCUSDT","interval":"60","candle":{"start_ts_ms":1700000000000,)"
    R"("open":1,"high":2,"low":0.5,"close":1.5,"volume":10,"turnover":15},"confirm":false})";

talvor::proto::WsClientOp watch(std::string symbol) {
  return talvor::proto::WatchChart{std::move(symbol), talvor::engine::Timeframe::H1, std::nullopt};
}
std::string watch_text(const std::string& symbol) {
  return R"({"op":"watch_chart","symbol":")" + symbol + R"(","interval":"60"})";
}

std::string reason_of(const StreamEvent& event) {
  if (const auto* d = std::get_if<StreamDisconnected>(&event)) return d->reason;
  ADD_FAILURE() << "expected Disconnected, got variant " << event.index();
  return {};
}

void expect_connected(const StreamEvent& event) {
  EXPECT_TRUE(std::holds_alternative<StreamConnected>(event)) << "got variant " << event.index();
}

const talvor::proto::WsServerEvent& server_event(const StreamEvent& event) {
  const auto* e = std::get_if<StreamServerEvent>(&event);
  if (e == nullptr || !*e) throw std::runtime_error("expected a server event");
  return **e;
}

// Waits until the stand-in has received `count` frames from the client.
std::vector<std::string> received_at_least(talvor::standin::WsStandin& server, std::size_t count) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (server.received().size() < count && Clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  return server.received();
}

TEST(LiveStream, ConnectsWithTheTokenReceivesEventsAndSendsTheWatch) {
  for (const StreamAt at : {StreamAt::OwnPort, StreamAt::ApiPort}) {
    SCOPED_TRACE(at == StreamAt::OwnPort ? "own port" : "API port");
    LiveStreamHarness h(at);
    h.spawn();
    expect_connected(h.next());
    h.send(watch("BTCUSDT")).get();
    EXPECT_EQ(received_at_least(h.server(), 1), std::vector{watch_text("BTCUSDT")});

    h.server().broadcast(kKline);
    const auto event = h.next();
    const auto* kline = std::get_if<talvor::proto::KlineEvent>(&server_event(event));
    ASSERT_NE(kline, nullptr);
    EXPECT_EQ(kline->symbol, "BTCUSDT");
    EXPECT_EQ(kline->candle.close, 1.5);
  }
}

// One server at one address: the stream and the requests share the API port,
// and the stream checks the token there as well.
TEST(LiveStream, ApiPortServesRequestsBesideTheStreamAndRefusesAWrongToken) {
  LiveStreamHarness h(StreamAt::ApiPort);
  h.spawn();
  expect_connected(h.next());
  auto client = talvor::client::DaemonClient::create(h.endpoint());
  ASSERT_TRUE(client);
  boost::asio::io_context io;
  auto listed = boost::asio::co_spawn(io, client->get<talvor::json::Value>("/v1/connections"),
                                      boost::asio::use_future);
  io.run();
  EXPECT_TRUE(listed.get());
  h.server().broadcast(kMarketUp);
  EXPECT_TRUE(std::holds_alternative<talvor::proto::MarketEvent>(server_event(h.next())));
  h.drop_stream();

  auto wrong = h.endpoint();
  wrong.token = talvor::json::Secret("tok-wrong");
  h.spawn(wrong);
  EXPECT_NE(reason_of(h.next()).find("HTTP 401"), std::string::npos);
}

// The stand-in's lab tells the stream of every stage a job passes, as the
// server does: queued, loading the history, simulating with its count, done.
TEST(LiveStream, LabJobsSendTheirStagesAsJobEvents) {
  LiveStreamHarness h(StreamAt::ApiPort);
  h.spawn();
  expect_connected(h.next());
  auto client = talvor::client::DaemonClient::create(h.endpoint());
  ASSERT_TRUE(client);
  talvor::proto::SweepRequest request;
  request.symbol = "BTCUSDT";
  request.interval = talvor::engine::Timeframe::H1;
  request.to_ms = 400 * 3'600'000;
  request.axes.rsi_period = {14, 14, 1};
  request.axes.rsi_entry = {30, 30, 1};
  request.axes.tp_pct = {0.5, 5, 0.5};
  request.axes.orders = {5, 5, 1};
  request.axes.coverage_pct = {20, 20, 1};
  request.axes.multiplier_pct = {10, 10, 1};
  request.axes.log_coef = {1, 1, 1};
  request.margin = 100;
  boost::asio::io_context io;
  auto started = boost::asio::co_spawn(io, talvor::client::sweep_start(*client, request),
                                       boost::asio::use_future);
  io.run();
  const auto created = started.get();
  ASSERT_TRUE(created);
  h.api().finish_lab();
  std::vector<std::string> seen;
  std::string last_params;
  while (true) {
    const auto event = server_event(h.next());
    const auto* job = std::get_if<talvor::proto::JobEvent>(&event);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->id, created->id);
    seen.push_back(job->status + "/" + job->stage_code.value_or(""));
    if (job->stage_params) last_params = talvor::json::to_text(*job->stage_params);
    if (job->status == "done") break;
  }
  std::vector<std::string> expected = {"queued/queued", "running/loading_candles"};
  expected.insert(expected.end(), 9, "running/simulating");
  expected.push_back("done/done");
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(last_params, R"({"done":9,"total":10})");
}

// Every way a connection fails or ends: the reason, and a reconnect after it.
struct EndCase {
  std::string name;
  WsBehaviour behaviour = WsBehaviour::Stream;
  bool connects = true;      // Connected comes before Disconnected
  std::string reason_holds;  // a piece of the Disconnected reason
  bool wrong_pin = false;
  std::string token;  // empty: the right one
  std::vector<std::string> greeting;
  std::size_t message_limit = std::size_t{1} << 20;
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class ConnectionEnds : public testing::TestWithParam<EndCase> {};

TEST_P(ConnectionEnds, ReportsTheReasonAndReconnects) {
  const EndCase& c = GetParam();
  LiveStreamHarness h;
  h.server().set_behaviour(c.behaviour);
  h.server().set_greeting(c.greeting);
  auto at = h.endpoint();
  if (c.wrong_pin) at.pin = make_identity().pin;
  if (!c.token.empty()) at.token = talvor::json::Secret(c.token);
  auto settings = fast_settings();
  settings.message_limit = c.message_limit;
  h.spawn(at, settings);

  for (int round = 0; round < 2; ++round) {  // the second round is the reconnect
    if (c.connects) expect_connected(h.next());
    const std::string reason = reason_of(h.next());
    EXPECT_NE(reason.find(c.reason_holds), std::string::npos)
        << "round " << round << ": " << reason;
    // The bearer token never reaches a reason, which the shell shows and logs.
    const std::string token = c.token.empty() ? LiveStreamHarness::kToken : c.token;
    EXPECT_EQ(reason.find(token), std::string::npos) << reason;
  }
  // A server that does not hold the pinned key never sees the upgrade request,
  // so it never sees the bearer token either.
  if (c.wrong_pin) {
    EXPECT_EQ(h.server().upgrade_requests(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LiveStream, ConnectionEnds,
    testing::Values(EndCase{.name = "wrong_pin",
                            .connects = false,
                            .reason_holds = std::string(talvor::client::kPinMismatchPhrase),
                            .wrong_pin = true},
                    EndCase{.name = "token_refused",
                            .connects = false,
                            .reason_holds = "HTTP 401",
                            .token = "tok-wrong"},
                    EndCase{.name = "server_refuses_upgrade",
                            .behaviour = WsBehaviour::Refuse,
                            .connects = false,
                            .reason_holds = "HTTP 401"},
                    EndCase{.name = "token_with_a_line_break_is_never_sent",
                            .connects = false,
                            .reason_holds = "invalid HTTP header value",
                            .token = "tok\r\nX-Injected: 1"},
                    EndCase{.name = "stalled_tls_handshake_times_out",
                            .behaviour = WsBehaviour::StallTls,
                            .connects = false,
                            .reason_holds = "timeout"},
                    EndCase{.name = "silent_server",
                            .behaviour = WsBehaviour::Silent,
                            .reason_holds = "сервер не отвечает"},
                    // Its pings prove nothing: it never reads, so it never
                    // answers the stream's own.
                    EndCase{.name = "server_floods_pings_and_never_reads",
                            .behaviour = WsBehaviour::PingFlood,
                            .reason_holds = "сервер не"},
                    EndCase{.name = "server_closes",
                            .behaviour = WsBehaviour::CloseAtOnce,
                            .reason_holds = "сервер закрыл соединение"},
                    EndCase{.name = "server_drops_tcp",
                            .behaviour = WsBehaviour::DropAtOnce,
                            .reason_holds = "сервер закрыл соединение"},
                    // The frame never arrives as an event; the reason is worded by
                    // the TLS layer during Beast's close after the refusal.
                    EndCase{.name = "oversized_message",
                            .greeting = {R"({"type":"market","connected":true,"pad":")" +
                                         std::string(4096, 'x') + "\"}"},
                            .message_limit = 1024}),
    CaseName{});

TEST(LiveStream, QuietServerThatAnswersPingsKeepsTheConnection) {
  LiveStreamHarness h;
  h.spawn();
  expect_connected(h.next());
  std::this_thread::sleep_for(milliseconds(3000));  // three idle limits
  StreamEvent none;
  EXPECT_FALSE(h.events()->try_receive([&](auto, StreamEvent e) { none = std::move(e); }))
      << "variant " << none.index();
  h.server().broadcast(kMarketUp);
  EXPECT_EQ(std::get<talvor::proto::MarketEvent>(server_event(h.next())).connected, true);
}

TEST(LiveStream, UnreadableFrameIsLoggedAndSkipped) {
  std::mutex mutex;
  std::vector<std::string> lines;
  auto settings = fast_settings();
  settings.log = [&](const talvor::client::StreamLogLine& line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::string(line.level) + "|" + std::string(line.target) + "|" +
                    std::string(line.message) + "|" + std::string(line.error));
  };
  LiveStreamHarness h;
  h.server().set_greeting({R"({"type":"trade"})", "not json", kMarketUp});
  h.spawn(settings);
  expect_connected(h.next());
  EXPECT_TRUE(std::holds_alternative<talvor::proto::MarketEvent>(server_event(h.next())));
  std::lock_guard lock(mutex);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.rfind("debug|talvor_client::ws|ws: unknown frame|", 0), 0u) << line;
    EXPECT_GT(line.size(), std::string("debug|talvor_client::ws|ws: unknown frame|").size());
  }
}

// A port with nothing listening: every connect is refused at once.
std::uint16_t closed_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(
      io, {boost::asio::ip::make_address("127.0.0.1"), std::uint16_t{0}});
  return acceptor.local_endpoint().port();
}

TEST(LiveStream, BacksOffOneTwoFourEightFifteenFifteen) {
  LiveStreamHarness h;
  auto at = h.endpoint();
  at.port = closed_port();
  // The real pauses of 1, 2, 4, 8 and 15 s, ten times faster: long enough that a
  // late wake-up on a loaded machine cannot pass for a wrong pause.
  auto settings = fast_settings();
  settings.first_backoff = milliseconds(100);
  settings.longest_backoff = milliseconds(1500);
  h.spawn(at, settings);
  std::vector<Clock::time_point> times;
  for (int i = 0; i < 7; ++i) {
    const auto event = h.next();
    EXPECT_FALSE(reason_of(event).empty());
    times.push_back(Clock::now());
  }
  const std::vector<long> pauses_ms = {100, 200, 400, 800, 1500, 1500};
  // Times are taken where the test receives the events, so one late wake-up
  // shortens the next gap: the lower bound is checked on the running sum of the
  // pauses, which a late wake-up cannot shrink by more than its own lateness.
  long expected_total = 0;
  for (std::size_t i = 0; i < pauses_ms.size(); ++i) {
    expected_total += pauses_ms[i];
    const auto total = std::chrono::duration_cast<milliseconds>(times[i + 1] - times[0]).count();
    EXPECT_GE(total, expected_total - 25) << "after pause " << i;
    EXPECT_LT(total, expected_total + 600) << "after pause " << i;
    const auto gap = std::chrono::duration_cast<milliseconds>(times[i + 1] - times[i]).count();
    EXPECT_LT(gap, pauses_ms[i] + 600) << "pause " << i;
  }
}

TEST(LiveStream, GoodConnectPutsThePauseBackToTheFirst) {
  LiveStreamHarness h;
  auto settings = fast_settings();
  settings.first_backoff = milliseconds(400);
  settings.longest_backoff = milliseconds(12800);
  h.server().set_behaviour(WsBehaviour::CloseAtOnce);
  h.spawn(settings);
  std::vector<Clock::time_point> connects;
  for (int i = 0; i < 5; ++i) {
    expect_connected(h.next());
    connects.push_back(Clock::now());
    EXPECT_EQ(reason_of(h.next()), "сервер закрыл соединение");
  }
  // Without the reset the fifth connect would come 400+800+1600+3200 ms after the first.
  const auto span = std::chrono::duration_cast<milliseconds>(connects.back() - connects.front());
  // Generous below: the first connect may be seen late by the test, never early.
  EXPECT_GE(span.count(), 4 * 400 - 40);
  EXPECT_LT(span.count(), 5000);
}

TEST(LiveStream, LastWatchIsSentAgainFirstAfterAReconnect) {
  LiveStreamHarness h;
  h.spawn();
  expect_connected(h.next());
  h.send(watch("BTCUSDT")).get();
  received_at_least(h.server(), 1);
  h.server().close_all();
  EXPECT_EQ(reason_of(h.next()), "сервер закрыл соединение");
  h.send(watch("ETHUSDT")).get();  // queued while no connection stands
  expect_connected(h.next());
  EXPECT_EQ(received_at_least(h.server(), 3),
            (std::vector{watch_text("BTCUSDT"), watch_text("BTCUSDT"), watch_text("ETHUSDT")}));

  h.server().close_all();
  EXPECT_EQ(reason_of(h.next()), "сервер закрыл соединение");
  expect_connected(h.next());
  EXPECT_EQ(received_at_least(h.server(), 4).back(), watch_text("ETHUSDT"));
}

TEST(LiveStream, ThirtyThirdOpWaitsUntilThePumpTakesOne) {
  LiveStreamHarness h;
  h.server().set_behaviour(WsBehaviour::Refuse);
  h.spawn();
  EXPECT_NE(reason_of(h.next()).find("HTTP 401"), std::string::npos);
  for (int i = 0; i < 32; ++i) h.send(watch("S" + std::to_string(i))).get();
  auto thirty_third = h.send(watch("S32"));
  EXPECT_EQ(thirty_third.wait_for(milliseconds(200)), std::future_status::timeout);

  h.server().set_behaviour(WsBehaviour::Stream);
  thirty_third.get();
  const auto received = received_at_least(h.server(), 33);
  ASSERT_EQ(received.size(), 33u);
  for (int i = 0; i < 33; ++i)
    EXPECT_EQ(received[static_cast<std::size_t>(i)], watch_text("S" + std::to_string(i)));
}

TEST(LiveStream, FullEventChannelMakesTheTaskWaitNotDrop) {
  LiveStreamHarness h(4);
  std::vector<std::string> burst;
  for (int i = 0; i < 40; ++i) {
    burst.push_back(R"({"type":"job","id":)" + std::to_string(i) +
                    R"(,"status":"running","progress":1,"stage":""})");
  }
  h.server().set_greeting(burst);
  h.spawn();
  std::this_thread::sleep_for(milliseconds(150));  // the channel fills and the task waits
  expect_connected(h.next());
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(std::get<talvor::proto::JobEvent>(server_event(h.next())).id, i);
  }
}

TEST(LiveStream, DroppingTheHandleEndsTheTask) {
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "while connected" : "while backing off");
    LiveStreamHarness h;
    auto at = h.endpoint();
    if (!connected) at.port = closed_port();
    auto settings = fast_settings();
    settings.first_backoff = milliseconds(300);
    h.spawn(at, settings);
    const auto first = h.next();
    EXPECT_EQ(std::holds_alternative<StreamConnected>(first), connected);
    h.drop_stream();
    // The task lets go of its sender once it has ended.
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (h.events().use_count() > 1 && Clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_EQ(h.events().use_count(), 1);
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_FALSE(h.events()->try_receive([](auto, StreamEvent) {}));
  }
}

}  // namespace
