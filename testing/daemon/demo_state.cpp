#include "demo_state.hpp"

#include <algorithm>
#include <cmath>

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

// Closed cycles of one coin between `from` and `to`: an entry, sometimes
// averaging orders, and an exit that books the cycle's result.
void journal_cycles(DaemonState& state, Dice& dice, std::int64_t connection,
                    const proto::CoinConfig& config, std::int64_t from, std::int64_t to) {
  const double price = state.price_of(config.symbol);
  const double notional = config.margin * config.leverage / config.orders;
  for (std::int64_t at = from + static_cast<std::int64_t>(dice.next() * kDay); at < to;) {
    const std::int64_t cycle = state.next_cycle_id++;
    const double entry = price * (0.94 + 0.12 * dice.next());
    double qty = notional / entry;
    double cost = entry * qty;
    state.trades.push_back({0, connection, config.symbol, at, "entry", qty, entry,
                            entry * qty * kFee, std::nullopt, cycle, "long"});
    const int adds = dice.next() < 0.5 ? 0 : (dice.next() < 0.7 ? 1 : 2);
    for (int i = 1; i <= adds; ++i) {
      const double level = entry * (1 - config.coverage_pct / 100 * i / (config.orders - 1));
      const double add = qty * 1.4;
      at += static_cast<std::int64_t>((2 + 10 * dice.next()) * kHour);
      state.trades.push_back({0, connection, config.symbol, at, "grid_add", add, level,
                              level * add * kFee, std::nullopt, cycle, "long"});
      qty += add;
      cost += level * add;
    }
    const bool by_hand = dice.next() < 0.08;
    const double avg = cost / qty;
    const double exit =
        by_hand ? avg * (0.985 + 0.01 * dice.next()) : avg * (1 + config.tp_pct / 100);
    at += static_cast<std::int64_t>((3 + 30 * dice.next()) * kHour);
    if (at >= to) break;
    const double fee = exit * qty * kFee;
    state.trades.push_back(
        {0, connection, config.symbol, at,
         by_hand ? "manual_close" : (dice.next() < 0.3 ? "trail_close" : "tp_close"), qty, exit,
         fee, (exit - avg) * qty - fee, cycle, "long"});
    at += static_cast<std::int64_t>((4 + 40 * dice.next()) * kHour);
  }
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
    journal_cycles(state, dice, r.connection, r.config, now_ms - 45 * kDay, now_ms - 2 * kDay);
  }
  for (const auto& r : running) {
    proto::CoinStatusView coin;
    coin.connection = r.connection;
    coin.symbol = r.config.symbol;
    coin.state = r.state;
    coin.config = r.config;
    coin.grid_total = r.config.orders;
    coin.realized_pnl = booked(state, r.connection, r.config.symbol, now_ms);
    if (r.filled > 0) state.open_position(coin, r.filled, now_ms - 30 * kHour);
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
