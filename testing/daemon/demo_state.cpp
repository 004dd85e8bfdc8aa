#include "demo_state.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "market_path.hpp"

namespace talvor::standin {
namespace {

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr double kFee = 0.00055;

// A fixed sequence of numbers in [0, 1): the same demo every time.
class Dice {
 public:
  double next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1Du;
};

struct Market {
  const char* symbol;
  double price;
  double qty_step;
  double tick;
};

constexpr Market kMarkets[] = {
    {"BTCUSDT", 97'250.0, 0.001, 0.1},   {"ETHUSDT", 3'412.5, 0.01, 0.01},
    {"SOLUSDT", 187.42, 0.1, 0.01},      {"XRPUSDT", 2.3471, 1.0, 0.0001},
    {"DOGEUSDT", 0.38215, 1.0, 0.00001}, {"BNBUSDT", 688.9, 0.01, 0.1},
    {"HYPEUSDT", 38.514, 0.01, 0.001},
};

proto::CoinConfig config_for(std::string symbol, engine::Timeframe interval, double margin,
                             double leverage, std::uint32_t orders, double coverage_pct,
                             double tp_pct) {
  proto::CoinConfig c;
  c.symbol = std::move(symbol);
  c.interval = interval;
  c.margin = margin;
  c.leverage = leverage;
  c.rsi_period = 14;
  c.rsi_entry = 35;
  c.tp_pct = tp_pct;
  c.adx_period = 14;
  c.adx_threshold = 25;
  c.orders = orders;
  c.coverage_pct = coverage_pct;
  c.multiplier_pct = 40;
  c.log_coef = 1.2;
  return c;
}

constexpr std::int64_t kStep = 5 * 60'000;  // how often the cycles look at the market
constexpr std::int64_t kLongestCycle = 6 * kDay;

// Closed cycles of one coin between `from` and `to`, traded on the stand-in's
// market: an entry at the price of its moment, averaging orders where the
// price fell to them, and an exit where it rose to the take (or, after a long
// wait, by hand at the price then). A cycle still open at `to` is left out,
// or, with `close_at_end`, closed by hand there: a running coin's user closed
// it to start the open one, so the chart's recent history always shows one.
// The time after the last closed cycle.
std::int64_t journal_cycles(DaemonState& state, Dice& dice, std::int64_t connection,
                            const proto::CoinConfig& config, std::int64_t from, std::int64_t to,
                            bool close_at_end = false) {
  const MarketPath market = state.market_of(config.symbol);
  const double notional = config.margin * config.leverage / config.orders;
  std::int64_t at = from + static_cast<std::int64_t>(dice.next() * kHour * 6) / kStep * kStep;
  std::int64_t after_last = from;
  while (at < to) {
    const std::int64_t cycle = state.next_cycle_id++;
    const std::size_t first_trade = state.trades.size();
    const double entry = market.price_at(at);
    double qty = notional / entry;
    double cost = entry * qty;
    state.trades.push_back({0, connection, config.symbol, at, "entry", qty, entry,
                            entry * qty * kFee, std::nullopt, cycle, "long"});
    std::uint32_t next = 1;
    bool closed = false;
    std::int64_t t = at;
    while (!closed && (t += kStep) < to) {
      const double price = market.price_at(t);
      for (; next < config.orders; ++next) {
        const double level = entry * (1 - config.coverage_pct / 100 * next / (config.orders - 1));
        if (price > level) break;
        const double add = qty * 1.4;
        state.trades.push_back({0, connection, config.symbol, t, "grid_add", add, level,
                                level * add * kFee, std::nullopt, cycle, "long"});
        qty += add;
        cost += level * add;
      }
      const double avg = cost / qty;
      const double take = avg * (1 + config.tp_pct / 100);
      const bool by_hand = t - at > kLongestCycle || (close_at_end && t + kStep >= to);
      if (price < take && !by_hand) continue;
      const double exit = by_hand ? price : take;
      const double fee = exit * qty * kFee;
      state.trades.push_back(
          {0, connection, config.symbol, t,
           by_hand ? "manual_close" : (dice.next() < 0.3 ? "trail_close" : "tp_close"), qty, exit,
           fee, (exit - avg) * qty - fee, cycle, "long"});
      closed = true;
    }
    if (!closed) {
      state.trades.resize(first_trade);
      break;
    }
    after_last = t;
    at = t + (1 + static_cast<std::int64_t>(dice.next() * 8)) * kHour / kStep * kStep;
  }
  return after_last;
}

// The moments the fills of an open position were made: each the moment after
// the one before when the market came nearest its price.
std::vector<std::int64_t> fill_times(const MarketPath& market, const std::vector<double>& prices,
                                     std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> times;
  std::int64_t start = from;
  for (std::size_t i = 0; i < prices.size(); ++i) {
    // Leave room for the fills still to come.
    const std::int64_t end = to - static_cast<std::int64_t>(prices.size() - 1 - i) * kHour;
    std::int64_t best = start;
    for (std::int64_t t = start; t < end; t += kStep) {
      if (std::abs(market.price_at(t) - prices[i]) < std::abs(market.price_at(best) - prices[i]))
        best = t;
    }
    times.push_back(best);
    start = best + kStep;
  }
  return times;
}

// What the journal books for one coin up to `until`.
double booked(const DaemonState& state, std::int64_t connection, const std::string& symbol,
              std::int64_t until) {
  double sum = 0;
  for (const auto& t : state.trades) {
    if (t.connection == connection && t.symbol == symbol && t.pnl && t.ts_ms <= until)
      sum += *t.pnl;
  }
  return sum;
}

// A position that sits where the market is now: the price has fallen just
// through its last filled order, so the average and the take are above it
// and the orders still open below; the fills were made when the market stood
// at their prices, and the stop waits below the next open order.
void place_position(DaemonState& state, proto::CoinStatusView& coin, std::uint32_t filled,
                    std::int64_t from, std::int64_t now) {
  const double price = state.price_of(coin.symbol);
  const GridLevels unit = grid_for(coin.config, 1.0);
  const std::size_t last = std::min<std::size_t>(filled, unit.prices.size()) - 1;
  const double entry = price / unit.prices[last] * 1.002;
  const MarketPath market = state.market_of(coin.symbol);
  const GridLevels grid = grid_for(coin.config, entry);
  const std::vector<double> filled_prices(
      grid.prices.begin(), grid.prices.begin() + static_cast<std::ptrdiff_t>(last + 1));
  state.open_position(coin, filled, entry, fill_times(market, filled_prices, from, now - kHour));
  // Under the next open order, near enough to the price to be seen on the chart.
  const std::size_t next = std::min<std::size_t>(filled, coin.grid_prices.size() - 1);
  coin.stop_price = coin.grid_prices[next] * 0.995;
}

}  // namespace

void seed_demo(DaemonState& state, std::int64_t now_ms) {
  state.now_ms = now_ms;
  state.connections = {
      {0, proto::ExchangeId::Bybit, "demo", "100200300", "Bybit, основной", true, "USDT"},
      {1, proto::ExchangeId::Hyperliquid, "testnet", "0x5e9ee1089755c3435139848e47e6635505d5a13a",
       "Hyperliquid, тест", false, "USDC"}};
  state.next_connection_id = 2;
  state.keys.clear();
  auto& bybit = state.keys[0];
  bybit.configured = true;
  bybit.api_key_masked = "x7Kq…9fTa";
  bybit.key_ip_bound = true;
  bybit.mode = "demo";
  bybit.exchange = proto::ExchangeId::Bybit;
  auto& hyperliquid = state.keys[1];
  hyperliquid.configured = true;
  hyperliquid.api_key_masked = "0x5e…a13a";
  hyperliquid.agent_valid_until_ms = now_ms + 150 * kDay;
  hyperliquid.mode = "testnet";
  hyperliquid.exchange = proto::ExchangeId::Hyperliquid;
  state.watchlists = {{0, {"BTCUSDT", "ETHUSDT", "SOLUSDT", "XRPUSDT", "BNBUSDT"}},
                      {1, {"HYPEUSDT", "ETHUSDT"}}};
  state.instruments.clear();
  for (const Market& m : kMarkets) {
    state.instruments.push_back(
        {m.symbol, m.qty_step, m.qty_step, m.tick, 5.0, 50.0, m.price, 1000.0});
  }

  const auto m15 = engine::Timeframe::M15;
  const auto h1 = engine::Timeframe::H1;
  const struct {
    std::int64_t connection;
    proto::CoinConfig config;
    std::uint32_t filled;  // grid orders filled now; 0: waiting for an entry
    const char* state;
  } running[] = {
      {0, config_for("BTCUSDT", h1, 300, 5, 6, 12, 1.2), 3, "running"},
      {0, config_for("ETHUSDT", m15, 200, 5, 5, 15, 1.5), 1, "running"},
      {0, config_for("SOLUSDT", m15, 150, 3, 5, 18, 2.0), 0, "running"},
      {0, config_for("XRPUSDT", h1, 100, 3, 4, 20, 2.5), 0, "paused"},
      {1, config_for("HYPEUSDT", m15, 120, 3, 5, 20, 2.0), 2, "running"},
  };
  const struct {
    std::int64_t connection;
    proto::CoinConfig config;
    std::int64_t started_days_ago;
    std::int64_t stopped_days_ago;
    const char* stop_kind;
  } stopped[] = {
      {0, config_for("DOGEUSDT", m15, 80, 3, 5, 20, 2.0), 58, 21, "manual"},
      {0, config_for("BNBUSDT", h1, 150, 3, 5, 12, 1.5), 40, 9, "kept"},
      {1, config_for("ETHUSDT", h1, 100, 3, 5, 15, 1.5), 30, 12, "cycle_end"},
  };

  Dice dice;
  state.trades.clear();
  state.coins.clear();
  state.not_resumed.clear();
  state.archive.clear();
  for (const auto& s : stopped) {
    journal_cycles(state, dice, s.connection, s.config, now_ms - s.started_days_ago * kDay,
                   now_ms - s.stopped_days_ago * kDay);
  }
  for (const auto& r : running) {
    proto::CoinStatusView coin;
    coin.connection = r.connection;
    coin.symbol = r.config.symbol;
    coin.state = r.state;
    coin.config = r.config;
    coin.grid_total = r.config.orders;
    // The open cycle began a day or two ago; the closed ones before it.
    const std::int64_t open_from = now_ms - 40 * kHour;
    journal_cycles(state, dice, r.connection, r.config, now_ms - 45 * kDay, open_from, true);
    if (r.filled > 0) place_position(state, coin, r.filled, open_from, now_ms);
    coin.realized_pnl = booked(state, r.connection, r.config.symbol, now_ms);
    state.coins.push_back(std::move(coin));
  }
  for (const auto& s : stopped) {
    const std::int64_t stopped_at = now_ms - s.stopped_days_ago * kDay;
    state.archive.push_back({state.next_archive_id++, s.connection, s.config.symbol, s.config,
                             now_ms - s.started_days_ago * kDay, stopped_at, s.stop_kind,
                             booked(state, s.connection, s.config.symbol, stopped_at)});
  }

  std::ranges::stable_sort(state.trades, {}, &proto::TradeView::ts_ms);
  for (auto& trade : state.trades) trade.id = state.next_trade_id++;

  state.logs = {
      {now_ms - 2 * kDay, "INFO", "zudiziv", "started"},
      {now_ms - 2 * kDay + 4000, "INFO", "zudiziv::market", "market data connected"},
      {now_ms - 6 * kHour, "WARN", "zudiziv::market", "reconnecting market data"},
      {now_ms - 6 * kHour + 3000, "INFO", "zudiziv::market", "market data connected"},
  };
}

}  // namespace talvor::standin
