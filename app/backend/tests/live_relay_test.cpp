// The live stream from live_connect to the interface's events, and the chart
// watch the other way, against the stand-in's /v1/ws over real TLS.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "live_fixture.hpp"
#include "market_feed.hpp"
#include "talvor/backend/live_state.hpp"
#include "talvor/proto/klines.hpp"
#include "talvor/proto/live_stream.hpp"

namespace {

using namespace talvor::backend;
using namespace talvor::backend::test_support;
using namespace std::chrono_literals;

TEST(LiveEvents, EachStreamEventBecomesItsInterfaceEvent) {
  using talvor::client::StreamEvent;
  auto server = [](std::string_view frame) -> StreamEvent {
    auto event = talvor::json::from_text<talvor::proto::WsServerEvent>(frame);
    if (!event) throw std::runtime_error(event.error().message);
    return std::make_shared<const talvor::proto::WsServerEvent>(*event);
  };
  const struct {
    const char* name;
    StreamEvent event;
    InterfaceEvent expected;
  } cases[] = {
      {"connected",
       talvor::client::StreamConnected{},
       {"live://status", R"({"connected":true,"reason":null})"}},
      {"disconnected",
       talvor::client::StreamDisconnected{"сервер закрыл соединение"},
       {"live://status", R"({"connected":false,"reason":"сервер закрыл соединение"})"}},
      {"kline_keeps_type_first_and_drops_keys_it_does_not_declare",
       server(R"({"candle":{"start_ts_ms":60000,"open":1.5,"high":2,"low":1,"close":1.75,)"
              R"("volume":3,"turnover":4.5},"confirm":true,"extra":1,"type":"kline",)"
              R"("symbol":"BTCUSDT","interval":"60"})"),
       {"live://kline",
        R"({"type":"kline","symbol":"BTCUSDT","interval":"60","candle":{"start_ts_ms":60000,)"
        R"("open":1.5,"high":2.0,"low":1.0,"close":1.75,"volume":3.0,"turnover":4.5},)"
        R"("confirm":true})"}},
      {"job",
       server(R"({"type":"job","id":7,"status":"running","progress":12.5,"stage":"sim"})"),
       {"live://job", R"({"type":"job","id":7,"status":"running","progress":12.5,"stage":"sim"})"}},
      {"ticker",
       server(R"({"type":"ticker","symbol":"ETHUSDT","last_price":3000.5})"),
       {"live://ticker",
        R"({"type":"ticker","symbol":"ETHUSDT","last_price":3000.5,"price_24h_pcnt":null})"}},
      {"market",
       server(R"({"type":"market","connected":false})"),
       {"live://market", R"({"type":"market","connected":false})"}},
      {"backfilled",
       server(R"({"type":"backfilled","symbol":"SOLUSDT","interval":"D"})"),
       {"live://backfilled", R"({"type":"backfilled","symbol":"SOLUSDT","interval":"D"})"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(interface_event(c.event), c.expected) << c.name;
  }
}

using LiveRelay = LiveTest;

TEST_F(LiveRelay, StatusAndServerEventsReachTheInterfaceInOrder) {
  EXPECT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  EXPECT_EQ(payloads("live://status")[0], kConnected);
  ASSERT_TRUE(wait_upgrades(1));

  standin_.live().broadcast(R"({"type":"market","connected":false})");
  standin_.live().broadcast(
      R"({"type":"ticker","symbol":"BTCUSDT","last_price":64000.5,"price_24h_pcnt":0.01})");
  ASSERT_TRUE(wait_events("live://ticker", 1));
  const auto events = host_.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[1].first, "live://market");
  EXPECT_EQ(events[2].first, "live://ticker");

  // A dropped stream is reported with its reason, then the stream comes back.
  standin_.live().close_all();
  ASSERT_TRUE(wait_events("live://status", 3));
  const auto status = payloads("live://status");
  EXPECT_TRUE(status[1].starts_with(R"({"connected":false,"reason":")")) << status[1];
  EXPECT_EQ(status[2], kConnected);
}

TEST_F(LiveRelay, TheWatchIsSentUpperCasedAndAgainAfterAReconnect) {
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  ASSERT_EQ(call("live_watch_chart", R"({"symbol":"ethusdt","interval":"D","connection":0})"),
            (Answer{true, "null"}));
  const std::string sent =
      R"({"op":"watch_chart","symbol":"ETHUSDT","interval":"D","connection":0})";
  ASSERT_TRUE(wait_received(1));
  EXPECT_EQ(standin_.live().received()[0], sent);

  standin_.live().close_all();
  ASSERT_TRUE(wait_events("live://status", 3));
  ASSERT_TRUE(wait_received(2));
  EXPECT_EQ(standin_.live().received()[1], sent);
}

// The stand-in's market, as the demo's chart shows it: the live candle goes
// on with the candle the history left open, and history fetched in two pages
// fits together candle for candle.
TEST_F(LiveRelay, TheStandInsLiveCandleContinuesItsHistory) {
  using talvor::json::from_text;
  talvor::standin::MarketFeed market(standin_.state(), standin_.live(), {.events_per_second = 200});
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  {
    std::lock_guard lock(standin_.state().mutex);
    standin_.state().now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  }
  const Answer loaded = call("daemon_klines", R"({"symbol":"BTCUSDT","interval":"D","limit":40})");
  ASSERT_TRUE(loaded.resolved) << loaded.json;
  const auto history = from_text<talvor::proto::KlinesResponse>(loaded.json);
  ASSERT_TRUE(history && history->klines.size() == 40) << loaded.json;
  ASSERT_EQ(call("live_watch_chart", R"({"symbol":"BTCUSDT","interval":"D"})"),
            (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://kline", 1));
  const auto first = from_text<talvor::proto::WsServerEvent>(payloads("live://kline")[0]);
  ASSERT_TRUE(first);
  const auto& live = std::get<talvor::proto::KlineEvent>(*first);
  // The history reaches the candle open now, which the live one goes on with.
  EXPECT_EQ(live.candle.start_ts_ms, history->klines.back().start_ts_ms);
  EXPECT_EQ(live.candle.open, history->klines.back().open);

  const std::int64_t split = history->klines[20].start_ts_ms;
  const Answer older = call("daemon_klines", R"({"symbol":"BTCUSDT","interval":"D","limit":20,)"
                                             R"("endMs":)" +
                                                 std::to_string(split) + "}");
  const auto page = from_text<talvor::proto::KlinesResponse>(older.json);
  ASSERT_TRUE(page) << older.json;
  const std::vector<talvor::proto::WireKline> front(history->klines.begin(),
                                                    history->klines.begin() + 20);
  EXPECT_EQ(page->klines, front);
}

// The watch list's price and the chart's live candle are one market: a ticker
// of the charted symbol is the close of its live candle at that moment (the
// market moves well under 0.2 % between two events a few milliseconds apart).
TEST_F(LiveRelay, TheStandInsTickerIsItsLiveCandlesPrice) {
  using talvor::proto::KlineEvent;
  using talvor::proto::TickerEvent;
  {
    // The stand-in's clock at an hour when the market stands well away from
    // the instrument's listed price, so a price that starts from the wrong
    // one of the two shows.
    auto& state = standin_.state();
    std::lock_guard lock(state.mutex);
    const double listed = state.find_instrument("BTCUSDT")->last_price.value_or(100.0);
    std::int64_t at = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    while (std::abs(state.market_of("BTCUSDT").price_at(at) / listed - 1) < 0.01) at -= 3'600'000;
    state.now_ms = at;
  }
  talvor::standin::MarketFeed market(standin_.state(), standin_.live(), {.events_per_second = 200});
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  ASSERT_EQ(call("live_watch_chart", R"({"symbol":"BTCUSDT","interval":"1"})"),
            (Answer{true, "null"}));
  // Each BTCUSDT ticker beside the live candle sent just before it.
  std::vector<std::pair<double, double>> pairs;
  const auto pair_up = [&](const std::vector<BareHost::Event>& events) {
    pairs.clear();
    std::optional<double> close;
    for (const auto& [name, payload] : events) {
      const auto event = talvor::json::from_text<talvor::proto::WsServerEvent>(payload);
      if (!event) continue;
      if (const auto* kline = std::get_if<KlineEvent>(&*event); kline != nullptr) {
        close = kline->candle.close;
      } else if (const auto* ticker = std::get_if<TickerEvent>(&*event);
                 ticker != nullptr && ticker->symbol == "BTCUSDT" && close) {
        pairs.emplace_back(ticker->last_price.value_or(0), *close);
      }
    }
    return pairs.size() >= 3;
  };
  ASSERT_TRUE(host_.wait_for(pair_up, std::chrono::seconds(30)));
  for (const auto& [ticker, close] : pairs) EXPECT_NEAR(ticker / close, 1.0, 0.002);
}

// The symbol by Unicode's full upper-case mapping; the connection as given.
TEST_F(LiveRelay, SymbolsAreUpperCasedByFullCaseMapping) {
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  const struct {
    const char* args;
    const char* sent;
  } cases[] = {
      {R"({"symbol":"btcusdt","interval":"60"})",
       R"({"op":"watch_chart","symbol":"BTCUSDT","interval":"60"})"},
      {R"({"symbol":"straße","interval":"1","connection":null})",
       R"({"op":"watch_chart","symbol":"STRASSE","interval":"1"})"},
      {R"({"symbol":"ŉusdt","interval":"240","connection":-2})",
       R"({"op":"watch_chart","symbol":"ʼNUSDT","interval":"240","connection":-2})"},
      {R"({"symbol":"istanbul","interval":"5"})",
       R"({"op":"watch_chart","symbol":"ISTANBUL","interval":"5"})"},
      {R"({"symbol":"","interval":"15","connection":3})",
       R"({"op":"watch_chart","symbol":"","interval":"15","connection":3})"},
  };
  std::size_t count = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(call("live_watch_chart", c.args), (Answer{true, "null"})) << c.args;
    ASSERT_TRUE(wait_received(++count)) << c.args;
    EXPECT_EQ(standin_.live().received().back(), c.sent) << c.args;
  }
}

TEST_F(LiveRelay, RefusalsComeInTheirOrderAndSendNothing) {
  const std::string no_stream =
      R"({"code":"stream_not_connected","message":"поток данных не подключён"})";
  auto unknown = [](const std::string& interval, const std::string& json_text) {
    return R"({"code":"timeframe_unknown","params":{"interval":)" + json_text +
           R"(},"message":"неизвестный таймфрейм )" + interval + R"("})";
  };
  const struct {
    const char* name;
    const char* args;
    std::string error;
  } cases[] = {
      {"lower_case_day", R"({"symbol":"BTCUSDT","interval":"d"})", unknown("d", R"("d")")},
      {"hour_word", R"({"symbol":"BTCUSDT","interval":"1h"})", unknown("1h", R"("1h")")},
      {"trailing_blank", R"({"symbol":"BTCUSDT","interval":"60 "})", unknown("60 ", R"("60 ")")},
      {"known_interval_without_a_stream", R"({"symbol":"BTCUSDT","interval":"60"})", no_stream},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("live_watch_chart", c.args), (Answer{false, c.error})) << c.name;
  }
  EXPECT_EQ(standin_.live().upgrade_requests(), 0);
}

TEST_F(LiveRelay, ConnectingAgainLeavesOneStream) {
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(host_.wait_for([](const auto& events) {
    std::size_t connected = 0;
    for (const auto& [name, payload] : events) connected += payload == kConnected ? 1 : 0;
    return connected >= 2;
  }));
  ASSERT_TRUE(wait_upgrades(2));
  standin_.live().broadcast(R"({"type":"market","connected":true})");
  ASSERT_TRUE(wait_events("live://market", 1));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(payloads("live://market").size(), 1u);
}

TEST_F(LiveRelay, WithoutAServerRecordConnectRefusesAndKeepsTheStream) {
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(store_->save(Settings{}));
  EXPECT_EQ(call("live_connect"),
            (Answer{false, R"({"code":"vps_not_connected","message":"сервер ещё не подключён )"
                           R"(— запустите мастер установки"})"}));
  EXPECT_TRUE(live_->is_active());
  live_->stop();
  EXPECT_FALSE(live_->is_active());
  live_->stop();  // nothing held: nothing happens
}

// With the server out of reach the stream takes no watch, so its channel of
// 32 fills; a further watch then waits, and neither a connect nor a stop may
// wait behind it. Stopping the stream ends the waiting watch.
TEST_F(LiveRelay, AWaitingWatchHoldsUpNeitherConnectNorStop) {
  Settings settings = store_->load();
  settings.vps->daemon_port = 1;  // nothing listens there
  ASSERT_TRUE(store_->save(settings));
  ASSERT_EQ(call("live_connect"), (Answer{true, "null"}));
  ASSERT_TRUE(wait_events("live://status", 1));
  EXPECT_EQ(payloads("live://status")[0].find(R"("connected":false)"), 1u);
  EXPECT_TRUE(live_->is_active());  // unreachable, still held

  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(call("live_watch_chart", R"({"symbol":"BTCUSDT","interval":"1"})"),
              (Answer{true, "null"}));
  }
  auto waiting = start("live_watch_chart", R"({"symbol":"ETHUSDT","interval":"1"})");
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);

  auto connected = start("live_connect");
  ASSERT_EQ(connected.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(connected.get(), (Answer{true, "null"}));
  // The replaced stream ended, and with it the watch waiting for its channel.
  ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
  const Answer ended = waiting.get();
  EXPECT_FALSE(ended.resolved);
  EXPECT_NE(ended.json.find("поток данных остановлен"), std::string::npos) << ended.json;

  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(call("live_watch_chart", R"({"symbol":"BTCUSDT","interval":"1"})"),
              (Answer{true, "null"}));
  }
  auto again = start("live_watch_chart", R"({"symbol":"ETHUSDT","interval":"1"})");
  EXPECT_EQ(again.wait_for(200ms), std::future_status::timeout);
  live_->stop();
  EXPECT_FALSE(live_->is_active());
  ASSERT_EQ(again.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(again.get().resolved);
}

// The window closing while a watch waits for room in the stream's channel:
// the handler and then the runtime go with the call still open, and the
// stream it waits on goes with the last task that holds the state.
TEST_F(LiveRelay, AWatchStillWaitingWhenTheApplicationClosesEndsWithIt) {
  Settings settings = store_->load();
  settings.vps->daemon_port = 1;  // nothing listens there
  ASSERT_TRUE(store_->save(settings));
  auto runtime = std::make_unique<Runtime>(2);
  auto handler = std::make_unique<InvokeHandler>(host_, runtime->executor());
  handler->manage(
      AppState{.store = store_, .live = std::make_shared<LiveState>(fast_live_settings())});
  ASSERT_EQ(call_through(*handler, "live_connect"), (Answer{true, "null"}));
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(call_through(*handler, "live_watch_chart", R"({"symbol":"BTCUSDT","interval":"1"})"),
              (Answer{true, "null"}));
  }
  std::promise<void> answered;
  invoke(*handler, "live_watch_chart",
         talvor::json::to_tree(*talvor::json::parse_text(R"({"symbol":"ETHUSDT","interval":"1"})")),
         [&answered](Reply) { answered.set_value(); });
  std::this_thread::sleep_for(50ms);
  handler.reset();
  runtime.reset();
}

}  // namespace
