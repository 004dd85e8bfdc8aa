#include "daemon_state.hpp"

#include <cmath>

namespace talvor::standin {
namespace {

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kStartMs = 1'760'000'000'000;  // the stand-in's "now" for its journal

proto::InstrumentView instrument(std::string symbol, double price, double qty_step, double tick) {
  return {std::move(symbol), qty_step, qty_step, tick, 5.0, 50.0, price, 1000.0};
}

}  // namespace

std::int64_t interval_ms(engine::Timeframe tf) {
  static constexpr std::int64_t minutes[] = {1, 3, 5, 15, 30, 60, 120, 240, 1440};
  return minutes[engine::index_of(tf)] * 60'000;
}

DaemonState::DaemonState() {
  connections.push_back(
      {0, proto::ExchangeId::Bybit, "demo", "100200300", "основной", true, "USDT"});
  watchlists[0] = {"BTCUSDT", "ETHUSDT"};
  instruments = {instrument("BTCUSDT", 97000.0, 0.001, 0.1),
                 instrument("ETHUSDT", 3400.0, 0.01, 0.01),
                 instrument("SOLUSDT", 190.0, 0.1, 0.001)};
  for (std::int64_t i = 0; i < 6; ++i) {
    const bool close = i % 2 == 1;
    trades.push_back({100 + i, 0, i < 4 ? "BTCUSDT" : "ETHUSDT", kStartMs - (6 - i) * kDay,
                      close ? "tp_close" : "entry", 0.01, 97000.0 + static_cast<double>(i) * 100,
                      0.5, close ? std::optional<double>(12.5) : std::nullopt, 1 + i / 2, "long"});
  }
  keys.configured = true;
  keys.api_key_masked = "abcd…wxyz";
  keys.mode = "demo";
  keys.exchange = proto::ExchangeId::Bybit;
  jobs.push_back({.id = 1,
                  .kind = "sweep",
                  .status = "done",
                  .progress = 100,
                  .stage = "done",
                  .created_ms = kStartMs - kDay,
                  .params_json = "{}",
                  .rows = 1200});
  cache.series = {{"BTCUSDT", engine::Timeframe::M1, 525'600, kStartMs - 365 * kDay, kStartMs},
                  {"ETHUSDT", engine::Timeframe::M1, 262'800, kStartMs - 182 * kDay, kStartMs}};
  cache.total_rows = 788'400;
  cache.db_bytes = 120'000'000;
  cache.backtest_bytes = 4'000'000;
  logs = {{kStartMs, "INFO", "zudiziv", "started"},
          {kStartMs + 1000, "WARN", "zudiziv::market", "reconnecting market data"}};
}

proto::CoinStatusView* DaemonState::find_coin(std::int64_t connection, const std::string& symbol) {
  for (auto& coin : coins) {
    if (coin.connection == connection && coin.symbol == symbol) return &coin;
  }
  return nullptr;
}

void DaemonState::archive_coin(std::int64_t connection, const std::string& symbol,
                               std::string stop_kind) {
  const auto* coin = find_coin(connection, symbol);
  if (coin == nullptr) return;
  archive.push_back({next_archive_id++, connection, symbol, coin->config, kStartMs - kDay, kStartMs,
                     std::move(stop_kind), coin->realized_pnl});
  std::erase_if(coins, [&](const proto::CoinStatusView& c) {
    return c.connection == connection && c.symbol == symbol;
  });
}

const proto::InstrumentView* DaemonState::find_instrument(const std::string& symbol) const {
  for (const auto& i : instruments) {
    if (i.symbol == symbol) return &i;
  }
  return nullptr;
}

std::vector<proto::WireKline> DaemonState::klines(const std::string& symbol,
                                                  std::int64_t interval_ms, std::uint32_t limit,
                                                  std::int64_t end_ms) const {
  std::vector<proto::WireKline> out;
  const auto* known = find_instrument(symbol);
  if (known == nullptr || interval_ms <= 0) return out;
  const double base = known->last_price.value_or(100.0);
  const std::int64_t last_start = (end_ms / interval_ms - 1) * interval_ms;
  for (std::uint32_t i = limit; i > 0; --i) {
    const std::int64_t start = last_start - static_cast<std::int64_t>(i - 1) * interval_ms;
    // A smooth wave: the same candles every time for the same times.
    const double wave = std::sin(static_cast<double>(start / interval_ms) / 20.0);
    const double open = base * (1.0 + 0.01 * wave);
    const double close =
        base * (1.0 + 0.01 * std::sin(static_cast<double>(start / interval_ms + 1) / 20.0));
    const double high = std::max(open, close) * 1.002;
    const double low = std::min(open, close) * 0.998;
    out.push_back({start, open, high, low, close, 10.0, 10.0 * close});
  }
  return out;
}

}  // namespace talvor::standin
