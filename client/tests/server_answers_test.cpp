// What the stand-in answers as the server program would, read through the
// client over TLS on loopback: its refusals with their codes and params, its
// journal pages and resets, coins that did not resume, connections with keys
// of their own, and the demo's state read back by the client's records.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "demo_state.hpp"
#include "standin_fixture.hpp"
#include "talvor/client/api_coins.hpp"
#include "talvor/client/api_exchange.hpp"
#include "talvor/client/api_market.hpp"

namespace client = talvor::client;
namespace json = talvor::json;
namespace proto = talvor::proto;
using client::DaemonClient;
using proto::ExchangeId;

namespace {

// "code {params}" of a failed request, or "ok".
template <class T>
std::string refusal(client::Reply<T> request) {
  // The answer of a successful request is dropped. Params are written even when there are none, as
  // in "connection_primary {}", so a refusal always has a space in it and cannot be taken for
  // "ok".
  const auto body = failure_of(std::move(request));
  return body ? body->code + " " + json::to_text(body->params) : "ok";
}

// The record is filled by position, so the order must follow its declaration: API key, secret,
// agent key, account, mode, exchange. Agent key and account stay blank for Bybit.
proto::ExchangeKeysPush bybit(std::string key, std::string secret, std::string mode = "demo") {
  return {json::Secret(std::move(key)),
          json::Secret(std::move(secret)),
          json::Secret(""),
          "",
          std::move(mode),
          ExchangeId::Bybit};
}
// The mirror of bybit(): API key and secret are blank, while the agent key and the account are
// filled.
proto::ExchangeKeysPush hyperliquid(std::string agent, std::string account,
                                    std::string mode = "testnet") {
  return {json::Secret(""),   json::Secret(""), json::Secret(std::move(agent)),
          std::move(account), std::move(mode),  ExchangeId::Hyperliquid};
}

// One set of settings for whatever symbol is asked. Later checks lean on its numbers: 5 orders
// give a grid of 5 prices, 10 percent of coverage puts the lowest about a tenth below the entry,
// and M15 is what the timeframe case changes.
proto::CoinConfig config_of(std::string symbol) {
  proto::CoinConfig config;
  config.symbol = std::move(symbol);
  config.interval = talvor::engine::Timeframe::M15;
  config.margin = 100;
  config.leverage = 3;
  config.orders = 5;
  config.coverage_pct = 10;
  config.multiplier_pct = 40;
  config.log_coef = 1;
  config.tp_pct = 1.5;
  return config;
}

// The state each refusal case starts from: the primary Bybit connection 0,
// a Hyperliquid connection 1, and on connection 0 BTCUSDT in position,
// SOLUSDT waiting for an entry and stopping after its cycle, and ETHUSDT that
// did not resume after a restart.
class Refusals : public StandinTest {
 protected:
  void SetUp() override {
    add_connection(1, ExchangeId::Hyperliquid);
    change_state([](auto& state) {
      proto::CoinStatusView btc{.symbol = "BTCUSDT", .state = "running"};
      btc.config = config_of("BTCUSDT");
      // Pushed before the position is opened, because open_position has to work on the coin the
      // state holds; btc is a separate copy by then.
      state.coins.push_back(btc);
      state.open_position(state.coins.back());
      proto::CoinStatusView sol{.symbol = "SOLUSDT", .state = "stopping"};
      sol.config = config_of("SOLUSDT");
      sol.stop_after_cycle = true;
      state.coins.push_back(sol);
      // Coins that did not resume live in a list of their own, apart from coins. That is why
      // ETHUSDT is answered with coin_not_resumed below, while XRPUSDT, which is in neither list,
      // gets coin_not_found.
      state.not_resumed.push_back({.symbol = "ETHUSDT",
                                   .config = config_of("ETHUSDT"),
                                   .state = "error",
                                   .reason = proto::ErrorBody::plain("нет связи с биржей")});
    });
  }
};

// The request is kept as a function, so it is made when its turn comes and not while the table is
// built. The expected text is a std::string because one of them is put together at run time.
struct RefusalCase {
  const char* name;
  std::function<std::string(const DaemonClient&)> call;
  std::string expected;  // "code {params}"
};

TEST_F(Refusals, CarryTheServersCodeAndParams) {
  const auto daemon = client();
  // A stop refusal names the market's price at the stand-in's moment.
  double btc_price = 0;
  // Read before the table, whose expected text for the long stop is built from it; to_text writes
  // it the way refusal() writes params. The case also needs this price to be below its stop of
  // 99000.
  change_state([&](auto& state) { btc_price = state.price_of("BTCUSDT"); });
  const RefusalCase cases[] = {
      // Connections.
      {"removing the primary connection",
       [](auto& c) { return refusal(client::connection_delete(c, 0)); }, "connection_primary {}"},
      {"removing a connection the server has not",
       [](auto& c) { return refusal(client::connection_delete(c, 7)); }, "connection_not_found {}"},
      {"renaming a connection the server has not",
       [](auto& c) { return refusal(client::connection_rename(c, -2, {"x"})); },
       "connection_not_found {}"},
      {"a request bound to a connection the server has not",
       [](auto& c) { return refusal(client::watchlist(c, 7)); }, "connection_not_found {}"},
      {"the same Bybit account twice",
       [](auto& c) {
         (void)refusal(client::connection_add(c, {bybit("key-0001", "s"), std::nullopt}));
         // The same key with another secret is still the same account. The add before it has to go
         // through for this one to collide, and its own answer does not matter.
         return refusal(client::connection_add(c, {bybit("key-0001", "t"), std::nullopt}));
       },
       "connection_account_taken {}"},
      {"Bybit keys without the secret",
       [](auto& c) {
         // The key is given, so the blank secret is what is missing.
         return refusal(client::connection_add(c, {bybit("k", ""), std::nullopt}));
       },
       "keys_required {}"},
      {"a Bybit mode Bybit has not",
       [](auto& c) {
         // "testnet" is a mode that hyperliquid() uses by default, so the word itself is known; it
         // is refused for this exchange.
         return refusal(client::connection_add(c, {bybit("k", "s", "testnet"), std::nullopt}));
       },
       "keys_mode_bybit {}"},
      {"a Hyperliquid agent without the account",
       [](auto& c) {
         // The agent key is given and the account left blank, the reverse of which the Bybit
         // helper never sends.
         return refusal(client::connection_add(c, {hyperliquid("0xab", ""), std::nullopt}));
       },
       "keys_account_required {}"},
      {"an agent key for a Bybit connection",
       [](auto& c) { return refusal(client::replace_agent_key(c, 0, {json::Secret("0x1")})); },
       "agent_replace_not_hl {}"},
      {"an API key for a Hyperliquid connection",
       [](auto& c) {
         // Both fields are filled, so the refusal comes from connection 1 being a Hyperliquid one
         // and not from a blank key.
         return refusal(client::replace_bybit_key(c, 1, {json::Secret("k"), json::Secret("s")}));
       },
       "key_replace_not_bybit {}"},
      {"forgetting keys while a position is open",
       [](auto& c) { return refusal(client::reset_exchange_keys(c, 0)); },
       R"(position_open {"symbols":"BTCUSDT"})"},
      // Coins.
      {"starting a symbol the exchange does not trade",
       [](auto& c) {
         // The same settings start SOLUSDT in AStartedCoinFillsItsEntryAtTheMarket, so the symbol
         // is what is refused.
         return refusal(client::coin_start(c, 0, config_of("NOPEUSDT"), client::Adopt::No));
       },
       R"(symbol_not_listed {"symbol":"NOPEUSDT"})"},
      {"starting a coin that runs",
       [](auto& c) {
         return refusal(client::coin_start(c, 0, config_of("BTCUSDT"), client::Adopt::No));
       },
       "coin_already_running {}"},
      {"pausing a coin that stops after its cycle",
       [](auto& c) { return refusal(client::coin_pause(c, 0, "SOLUSDT")); }, "coin_stopping {}"},
      {"pausing a coin that did not resume",
       [](auto& c) { return refusal(client::coin_pause(c, 0, "ETHUSDT")); },
       R"(coin_not_resumed {"symbol":"ETHUSDT"})"},
      {"closing a coin that did not resume otherwise than keeping its position",
       [](auto& c) {
         // The kind of stop decides here: KeepPosition is accepted for such a coin, as
         // CoinThatDidNotResumeIsRetriedOrFiledAway shows.
         return refusal(client::coin_stop(c, 0, "ETHUSDT", {proto::StopKind::CloseAndStop}));
       },
       R"(coin_not_resumed {"symbol":"ETHUSDT"})"},
      {"pausing a coin that does not run",
       [](auto& c) { return refusal(client::coin_pause(c, 0, "XRPUSDT")); }, "coin_not_found {}"},
      {"adopting while in position",
       [](auto& c) { return refusal(client::coin_adopt(c, 0, "BTCUSDT")); }, "coin_in_position {}"},
      {"moving the stop without a position",
       [](auto& c) { return refusal(client::coin_move_stop(c, 0, "SOLUSDT", {90.0})); },
       "no_position_to_move {}"},
      {"a stop at zero",
       [](auto& c) { return refusal(client::coin_move_stop(c, 0, "BTCUSDT", {0})); },
       "stop_price_zero {}"},
      {"a long stop above the price",
       [](auto& c) { return refusal(client::coin_move_stop(c, 0, "BTCUSDT", {99000.0})); },
       "stop_long_above_price {\"price\":" + json::to_text(btc_price) + "}"},
      {"closing more than the whole position",
       [](auto& c) { return refusal(client::coin_close_part(c, 0, "BTCUSDT", {150.0})); },
       "close_share_range {}"},
      {"closing without a position",
       [](auto& c) { return refusal(client::coin_close_part(c, 0, "SOLUSDT", {50.0})); },
       "no_position_to_close {}"},
      {"dropping settings that are not waiting",
       [](auto& c) { return refusal(client::coin_drop_pending(c, 0, "BTCUSDT")); },
       "no_pending_config {}"},
      {"another timeframe for a running coin",
       [](auto& c) {
         // The settings the coin already runs with, M15 among them, so the timeframe is the one
         // difference.
         auto config = config_of("BTCUSDT");
         config.interval = talvor::engine::Timeframe::H4;
         return refusal(client::coin_reconfigure(c, 0, "BTCUSDT", config));
       },
       "interval_change_unsupported {}"},
      // The journal.
      {"a cursor of one key",
       [](auto& c) {
         // Written as a raw path to send half of a cursor: before_ts without before_id. The type
         // of c is deduced, so the call needs the word template.
         return refusal(c.template get<proto::TradesResponse>("/v1/trades?before_ts=1"));
       },
       "trades_cursor_pair {}"},
      // A body that is not the route's record: a plain refusal that says why.
      {"a body that is not the record",
       [](auto& c) {
         // kNoRecord goes out as the JSON null, four characters long, which is why the parser's
         // complaint points at column 4.
         return refusal(
             c.template post<proto::WatchlistResponse>("/v1/watchlist", client::kNoRecord));
       },
       R"(refused {"detail":"invalid type: null, expected struct WatchlistAdd at line 1 column 4"})"},
  };
  // A failed expectation does not end the loop, so one run reports every case that differs, by
  // name.
  for (const auto& rc : cases) {
    EXPECT_EQ(rc.call(daemon), rc.expected) << rc.name;
  }
}

TEST_F(Refusals, ConnectionLimitNamesItsMax) {
  const auto c = client();
  // SetUp leaves two connections, so with a limit of 3 the first add takes the last place and the
  // second is one too many. The keys differ, so neither add is a duplicate account.
  change_state([](auto& state) { state.max_connections = 3; });
  EXPECT_EQ(refusal(client::connection_add(c, {bybit("key-a", "s"), "третий"})), "ok");
  EXPECT_EQ(refusal(client::connection_add(c, {bybit("key-b", "s"), std::nullopt})),
            R"(connection_limit {"max":3})");
}

TEST_F(Refusals, ALiveAccountsJournalIsNeverCleared) {
  const auto c = client();
  // The mode is changed in the state itself, with the same connection and journal kept, so the
  // mode alone decides between the two answers.
  change_state([](auto& state) { state.connections[0].mode = "mainnet"; });
  EXPECT_EQ(refusal(client::reset_trades(c)), "journal_reset_forbidden {}");
  change_state([](auto& state) { state.connections[0].mode = "demo"; });
  // The server answers the reset with no content; the journal is empty after it.
  EXPECT_EQ(refusal(client::reset_trades(c)), "ok");
  // Has to come before the journal is read again, since that request would then be the last one
  // recorded.
  EXPECT_EQ(standin_.requests().back().target, "/v1/reset/trades");
  // This says something because the fixture's journal starts with trades:
  // JournalPagesWalkItNewestFirst counts six.
  EXPECT_TRUE(run(client::trades(c, std::nullopt, {}))->trades.empty());
}

TEST_F(Refusals, CoinThatDidNotResumeIsRetriedOrFiledAway) {
  const auto c = client();
  // A retry that works moves the coin from not_resumed to the end of coins, which is where it is
  // looked for below.
  const auto retried = run(client::coin_retry(c, 0, "ETHUSDT"));
  ASSERT_TRUE(retried) << retried.error().display();
  EXPECT_TRUE(retried->not_resumed.empty());
  EXPECT_EQ(retried->coins.back().symbol, "ETHUSDT");
  EXPECT_EQ(retried->coins.back().state, "running");

  // Put in after the retry has emptied the list, so that an empty list after the stop can be due
  // to XRPUSDT alone.
  change_state([](auto& state) {
    state.not_resumed.push_back({.symbol = "XRPUSDT",
                                 .config = config_of("XRPUSDT"),
                                 .state = "error",
                                 .reason = proto::ErrorBody::plain("нет связи"),
                                 .realized_pnl = 4.5});
  });
  const auto filed = run(client::coin_stop(c, 0, "XRPUSDT", {proto::StopKind::KeepPosition}));
  ASSERT_TRUE(filed) << filed.error().display();
  EXPECT_TRUE(filed->not_resumed.empty());
  const auto archive = run(client::archive(c, 0));
  ASSERT_TRUE(archive);
  // Nothing else has been stopped on connection 0, so the archive holds just this coin.
  ASSERT_EQ(archive->coins.size(), 1u);
  EXPECT_EQ(archive->coins[0].symbol, "XRPUSDT");
  // The archive has a word of its own for a stop that leaves the position open, and the result so
  // far, 4.5, goes over unchanged.
  EXPECT_EQ(archive->coins[0].stop_kind, "manual_kept");
  EXPECT_EQ(archive->coins[0].realized_pnl, 4.5);
}

TEST_F(Refusals, EachConnectionHasKeysAndABalanceOfItsOwn) {
  const auto c = client();
  const auto added =
      run(client::connection_add(c, {hyperliquid("0xagent", "0xA11CE0000000000000000000"), "HL"}));
  ASSERT_TRUE(added) << added.error().display();
  // Refers into added, which is kept to the end of the test, so the id is still readable after the
  // connection itself has been deleted.
  const auto& fresh = added->connections.back();
  EXPECT_EQ(fresh.exchange, ExchangeId::Hyperliquid);
  EXPECT_EQ(fresh.account, "0xA11CE0000000000000000000");
  // The request names no currency; it follows from the exchange.
  EXPECT_EQ(fresh.quote_asset, "USDC");
  // on() gives a client bound to one connection. The unbound c is answered for the Bybit
  // connection, as the last check of this group shows.
  const auto keys = run(client::exchange_keys_status(c.on(fresh.id)));
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->exchange, ExchangeId::Hyperliquid);
  EXPECT_TRUE(keys->agent_valid_until_ms.has_value());
  // The stand-in keeps a masked form only, as the server shows it.
  EXPECT_EQ(json::to_text(*keys).find("0xA11CE0000000000000000000"), std::string::npos);
  EXPECT_EQ(run(client::exchange_keys_status(c))->exchange, ExchangeId::Bybit);

  // Forgetting keys is not deleting: the connection still answers, as not configured, and the
  // other one keeps its keys and balance. Only after the delete below does the same request get
  // connection_not_found.
  ASSERT_TRUE(run(client::reset_exchange_keys(c, fresh.id)));
  EXPECT_FALSE(run(client::exchange_keys_status(c.on(fresh.id)))->configured);
  EXPECT_FALSE(run(client::account_balance(c.on(fresh.id)))->configured);
  EXPECT_TRUE(run(client::account_balance(c))->configured);

  const auto removed = run(client::connection_delete(c, fresh.id));
  ASSERT_TRUE(removed);
  // Two from SetUp and the one added make three; one is gone.
  EXPECT_EQ(removed->connections.size(), 2u);
  EXPECT_EQ(refusal(client::exchange_keys_status(c.on(fresh.id))), "connection_not_found {}");
}

// Pages of the journal, newest first, each going on after the cursor of the
// page before: every trade once, in order, and no more after the last page.
TEST_F(StandinTest, JournalPagesWalkItNewestFirst) {
  const auto c = client();
  std::vector<std::int64_t> seen;
  // Six trades with a limit of 4 make two pages, 4 and 2, so the cursor is used once.
  client::TradesQuery query{.limit = 4};
  while (true) {
    const auto page = run(client::trades(c, std::nullopt, query));
    ASSERT_TRUE(page) << page.error().display();
    ASSERT_LE(page->trades.size(), 4u);
    for (const auto& trade : page->trades) seen.push_back(trade.ts_ms);
    // Leaves before the cursor is set, so back() is not asked of a last page that might be empty.
    if (!page->has_more) break;
    // Time and id go together: one without the other is refused with trades_cursor_pair.
    query.before_ts = page->trades.back().ts_ms;
    query.before_id = page->trades.back().id;
  }
  ASSERT_EQ(seen.size(), 6u);
  // Equal neighbours would pass this check; the set below rules them out, so the two together mean
  // strictly falling times.
  EXPECT_TRUE(std::ranges::is_sorted(seen, std::greater<>()));
  EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), seen.size());
}

// A coin started without adopting fills its entry at the market at once, as
// the server's does when its entry fires: a position at the price of the
// market, the rest of its grid resting below it, the take above, and the
// entry booked in the journal, so a chart of it has its lines.
TEST_F(StandinTest, AStartedCoinFillsItsEntryAtTheMarket) {
  const auto c = client();
  const auto started = run(client::coin_start(c, 0, config_of("SOLUSDT"), client::Adopt::No));
  ASSERT_TRUE(started) << started.error().display();
  const auto coin = std::ranges::find(started->coins, "SOLUSDT", &proto::CoinStatusView::symbol);
  // The iterator is dereferenced from here on, so a missing coin must end the test.
  ASSERT_NE(coin, started->coins.end());
  // The close of the one-minute candle under way stands for the market price. It is asked for
  // after the start and compared as equal to the entry, so the market must not move between the
  // two requests.
  const auto candle = run(client::klines(c, 0, {.symbol = "SOLUSDT", .interval = "1", .limit = 1}));
  ASSERT_TRUE(candle && !candle->klines.empty());
  const double market = candle->klines.back().close;

  // Fatal, because the average entry, quantity and take are optional and read without a check
  // below.
  ASSERT_TRUE(coin->in_position);
  EXPECT_DOUBLE_EQ(*coin->avg_entry, market);
  EXPECT_GT(*coin->qty, 0);
  EXPECT_GT(*coin->tp_price, market);
  EXPECT_EQ(coin->grid_filled, 1u);
  EXPECT_EQ(coin->grid_total, 5u);
  ASSERT_EQ(coin->grid_prices.size(), 5u);
  // The entry is the first price of the grid, which is why one order of five counts as filled
  // already.
  EXPECT_DOUBLE_EQ(coin->grid_prices.front(), market);
  EXPECT_TRUE(std::ranges::is_sorted(coin->grid_prices, std::greater<>()));
  // With a market of 100 the lowest order is near 90; comparing with 91 leaves room for rounding.
  EXPECT_LT(coin->grid_prices.back(), market * 0.91);  // the grid covers 10% below the entry

  // The limit is well above one, so a second booking for the coin would show up in the count.
  const auto journal = run(client::trades(c, 0, {.limit = 10, .symbol = "SOLUSDT"}));
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->trades.size(), 1u);
  EXPECT_EQ(journal->trades[0].kind, "entry");
  EXPECT_DOUBLE_EQ(journal->trades[0].price, market);
  EXPECT_DOUBLE_EQ(journal->trades[0].qty, *coin->qty);
}

// The demo's state as the application will read it: every record the
// client reads, and figures that agree with each other.
TEST_F(StandinTest, DemoStateReadsBackAndAddsUp) {
  // A whole number of days since the epoch, 20454 of 86'400'000 ms, and so midnight UTC. A fixed
  // moment keeps the seeded state the same from run to run.
  constexpr std::int64_t now = 1'767'225'600'000;
  change_state([&](auto& state) { talvor::standin::seed_demo(state, now); });
  const auto c = client();

  const auto connections = run(client::connections(c));
  ASSERT_TRUE(connections);
  ASSERT_EQ(connections->connections.size(), 2u);
  EXPECT_EQ(connections->connections[1].exchange, ExchangeId::Hyperliquid);

  const auto coins = run(client::coins(c, client::CoinsOf::AllConnections));
  ASSERT_TRUE(coins) << coins.error().display();
  int in_position = 0;
  for (const auto& coin : coins->coins) {
    EXPECT_EQ(coin.grid_total, coin.config.orders) << coin.symbol;
    // The total holds for a coin that waits as well; the prices and the take are looked at only
    // with a position.
    if (!coin.in_position) continue;
    ++in_position;
    EXPECT_EQ(coin.grid_prices.size(), coin.config.orders) << coin.symbol;
    EXPECT_GE(coin.grid_filled, 1u);
    EXPECT_LT(*coin.avg_entry, *coin.tp_price) << coin.symbol;
  }
  // Without this a demo with no open positions would pass the loop above with nothing checked.
  EXPECT_GE(in_position, 3);
  EXPECT_LE(*coins->last_entry_ms, now);

  for (const std::int64_t connection : {0, 1}) {
    // Adds the connection's number to failures inside the loop, which otherwise look the same for
    // both.
    SCOPED_TRACE(connection);
    const auto archive = run(client::archive(c, connection));
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->coins.empty());
    ASSERT_TRUE(run(client::account_balance(c.on(connection)))->configured);

    // The whole journal, page by page; each archived coin's result is what
    // the journal booked for it until it stopped.
    std::vector<proto::TradeView> journal;
    client::TradesQuery query{.limit = 50};
    // Here the flag ends the loop instead of a break, so the cursor is set after the last page too
    // and simply not used.
    for (bool more = true; more;) {
      const auto page = run(client::trades(c, connection, query));
      ASSERT_TRUE(page) << page.error().display();
      journal.insert(journal.end(), page->trades.begin(), page->trades.end());
      more = page->has_more;
      query.before_ts = journal.back().ts_ms;
      query.before_id = journal.back().id;
    }
    // Makes sure there is a journal to sum, and one worth comparing with the archive.
    EXPECT_GT(journal.size(), 20u);
    for (const auto& entry : archive->coins) {
      double booked = 0;
      for (const auto& t : journal) {
        // Trades without a result, such as entries, are passed over. Those after the stop are left
        // out because the same symbol may have been started again and booked more since.
        if (t.symbol == entry.symbol && t.ts_ms <= entry.stopped_at_ms && t.pnl) booked += *t.pnl;
      }
      // The sum is made newest first, and adding doubles in another order can differ in the last
      // digits.
      EXPECT_NEAR(entry.realized_pnl, booked, 1e-6) << entry.symbol;
    }
  }
}

// The demo's market holds together as a trader checks it: every timeframe's
// candle under way closes at the same price, a day's candle is made of its
// hours, the coins in position sit around that price, and the charted coin
// has closed cycles in the history a chart shows first.
TEST_F(StandinTest, DemoMarketAndCoinsHoldTogether) {
  constexpr std::int64_t kHour = 3'600'000;
  // Mid-day, mid-minute.
  constexpr std::int64_t now = 1'767'225'600'000 + 13 * kHour + 17 * 60'000 + 23'000;
  change_state([&](auto& state) { talvor::standin::seed_demo(state, now); });
  const auto c = client();

  // EXPECT and not ASSERT, since a fatal assertion needs a function that returns nothing. Candles
  // come oldest first, so the last of the three is the one under way.
  const auto last_of = [&](const char* interval) {
    const auto page =
        run(client::klines(c, 0, {.symbol = "BTCUSDT", .interval = interval, .limit = 3}));
    EXPECT_TRUE(page && !page->klines.empty()) << interval;
    return page->klines.back();
  };
  const double price = last_of("1").close;
  for (const char* interval : {"5", "15", "60", "240", "D"}) {
    const auto live = last_of(interval);
    EXPECT_LE(live.start_ts_ms, now) << interval;
    // The tolerance is relative: at a price of 60000 it is 0.00000006, enough for rounding and
    // nothing more.
    EXPECT_NEAR(live.close, price, price * 1e-12) << interval;
    EXPECT_GE(live.high, price) << interval;
    EXPECT_LE(live.low, price) << interval;
  }

  // The integer division drops the time of day, and one day is taken off, so this is yesterday's
  // midnight: a day that is over and has all of its 24 hours.
  const std::int64_t day_start = now / (24 * kHour) * (24 * kHour) - 24 * kHour;
  // A candle that starts exactly at end_ms must not be counted. Otherwise this would return
  // today's, while the hours below would run from 01:00 to 00:00 and not line up with it.
  const auto day = run(client::klines(
      c, 0, {.symbol = "BTCUSDT", .interval = "D", .limit = 1, .end_ms = day_start + 24 * kHour}));
  const auto hours = run(client::klines(
      c, 0,
      {.symbol = "BTCUSDT", .interval = "60", .limit = 24, .end_ms = day_start + 24 * kHour}));
  ASSERT_TRUE(day && hours);
  ASSERT_EQ(day->klines.size(), 1u);
  ASSERT_EQ(hours->klines.size(), 24u);
  const auto& d = day->klines.front();
  EXPECT_EQ(d.start_ts_ms, hours->klines.front().start_ts_ms);
  EXPECT_DOUBLE_EQ(d.open, hours->klines.front().open);
  EXPECT_DOUBLE_EQ(d.close, hours->klines.back().close);
  // Starting values that the first hour replaces: zero is below any price, and ten times the open
  // is above what the day reaches.
  double high = 0;
  double low = d.open * 10;
  for (const auto& h : hours->klines) {
    high = std::max(high, h.high);
    low = std::min(low, h.low);
  }
  EXPECT_DOUBLE_EQ(d.high, high);
  EXPECT_DOUBLE_EQ(d.low, low);

  const auto coins = run(client::coins(c, client::CoinsOf::AllConnections));
  ASSERT_TRUE(coins);
  for (const auto& coin : coins->coins) {
    if (!coin.in_position) continue;
    SCOPED_TRACE(coin.symbol);
    // Asked through the coin's own connection, so a coin is held against the market of the
    // exchange it trades on.
    const auto candle = run(
        client::klines(c, coin.connection, {.symbol = coin.symbol, .interval = "1", .limit = 1}));
    ASSERT_TRUE(candle && !candle->klines.empty());
    const double now_price = candle->klines.back().close;
    EXPECT_GT(*coin.tp_price, now_price);
    // The open positions are somewhat under water: at a price of 100 the average entry lies
    // between 100 and 106, the take above the price and the stop below it.
    EXPECT_GT(*coin.avg_entry, now_price);
    EXPECT_LT(*coin.avg_entry, now_price * 1.06);
    ASSERT_TRUE(coin.stop_price);
    EXPECT_LT(*coin.stop_price, now_price);
    // A coin with no liquidation price counts as 0 here, so its stop merely has to be positive.
    EXPECT_GT(*coin.stop_price, coin.liq_price.value_or(0));
    // The first grid_filled prices are filled and the rest still rest in the market. With 2 filled
    // of 5, indices 2 to 4 must be below the price and index 1 at or above it.
    for (std::size_t i = coin.grid_filled; i < coin.grid_prices.size(); ++i)
      EXPECT_LT(coin.grid_prices[i], now_price) << "open order " << i;
    // The index needs at least one fill, or the unsigned subtraction would wrap around; a coin in
    // position has one, as DemoStateReadsBackAndAddsUp checks.
    EXPECT_GE(coin.grid_prices[coin.grid_filled - 1], now_price) << "the last fill";
  }

  const auto journal = run(client::trades(c, 0, {.limit = 200, .symbol = "BTCUSDT"}));
  ASSERT_TRUE(journal);
  // A trade with a result marks a close, and 50 hours before now is the stretch taken as what the
  // chart shows first.
  const auto closes_in_view = std::ranges::count_if(journal->trades, [&](const auto& t) {
    return t.pnl && t.ts_ms > now - 50 * kHour && t.ts_ms < now;
  });
  EXPECT_GE(closes_in_view, 1);
}

}  // namespace
