#include "daemon_state.hpp"

#include <algorithm>
#include <cmath>

#include "lab_plans.hpp"
#include "lab_runner.hpp"
#include "talvor/engine/dca_grid.hpp"

namespace talvor::standin {
namespace {

constexpr std::int64_t kDay = 86'400'000;
constexpr double kTakerFee = 0.00055;  // of the value traded

proto::InstrumentView instrument(std::string symbol, double price, double qty_step, double tick) {
  return {std::move(symbol), qty_step, qty_step, tick, 5.0, 50.0, price, 1000.0};
}

// A coin is identified by connection and symbol together, since two connections may run the same
// symbol. Trades carry both fields too, so this also matches a trade to its coin.
bool same_coin(const auto& coin, std::int64_t connection, const std::string& symbol) {
  return coin.connection == connection && coin.symbol == symbol;
}

}  // namespace

// The table is in minutes and its order must follow engine::index_of. An entry of 60 gives
// 3,600,000 ms.
std::int64_t interval_ms(engine::Timeframe tf) {
  static constexpr std::int64_t minutes[] = {1, 3, 5, 15, 30, 60, 120, 240, 1440};
  return minutes[engine::index_of(tf)] * 60'000;
}

std::string masked(const std::string& key) {
  // With at least eight bytes the first four and last four do not overlap: "abcd1234wxyz" becomes
  // "abcd…wxyz".
  if (key.size() < 8) return "****";
  return key.substr(0, 4) + "…" + key.substr(key.size() - 4);
}

DaemonState::DaemonState() {
  connections.push_back(
      {0, proto::ExchangeId::Bybit, "demo", "100200300", "основной", true, "USDT"});
  watchlists[0] = {"BTCUSDT", "ETHUSDT"};
  instruments = {instrument("BTCUSDT", 97000.0, 0.001, 0.1),
                 instrument("ETHUSDT", 3400.0, 0.01, 0.01),
                 instrument("SOLUSDT", 190.0, 0.1, 0.001)};
  // Six trades, one a day from six days ago to yesterday, forming three entry and close pairs.
  // Since i / 2 rounds down, the cycle ids run 1, 1, 2, 2, 3, 3, and only the closes carry a
  // profit.
  for (std::int64_t i = 0; i < 6; ++i) {
    const bool close = i % 2 == 1;
    trades.push_back({100 + i, 0, i < 4 ? "BTCUSDT" : "ETHUSDT", now_ms - (6 - i) * kDay,
                      close ? "tp_close" : "entry", 0.01, 97000.0 + static_cast<double>(i) * 100,
                      0.5, close ? std::optional<double>(12.5) : std::nullopt, 1 + i / 2, "long"});
  }
  auto& primary_keys = keys[0];
  primary_keys.configured = true;
  primary_keys.api_key_masked = "abcd…wxyz";
  primary_keys.mode = "demo";
  primary_keys.exchange = proto::ExchangeId::Bybit;
  seed_finished_sweep();
  // The counts are minute candles: 365 days of 1,440 minutes make 525,600. The total below is the
  // sum of both series.
  cache.series = {{"BTCUSDT", engine::Timeframe::M1, 525'600, now_ms - 365 * kDay, now_ms},
                  {"ETHUSDT", engine::Timeframe::M1, 262'800, now_ms - 182 * kDay, now_ms}};
  cache.total_rows = 788'400;
  cache.db_bytes = 120'000'000;
  cache.backtest_bytes = 4'000'000;
  logs = {{now_ms, "INFO", "zudiziv", "started"},
          {now_ms + 1000, "WARN", "zudiziv::market", "reconnecting market data"}};
}

void DaemonState::seed_finished_sweep() {
  // A year of hourly candles and 1,800 combinations, run a day ago.
  proto::SweepRequest request;
  request.symbol = "BTCUSDT";
  request.interval = engine::Timeframe::H1;
  request.from_ms = now_ms - 366 * kDay;
  request.to_ms = now_ms - kDay;
  // Each axis is first value, last value and step. The counts are 1 period, 4 entries, 6 targets,
  // 5 order counts, 5 coverages, 3 multipliers and 1 coefficient, and 4 * 6 * 5 * 5 * 3 = 1,800.
  request.axes.rsi_period = {14, 14, 1};
  request.axes.rsi_entry = {20, 35, 5};
  request.axes.tp_pct = {0.5, 3, 0.5};
  request.axes.orders = {3, 7, 1};
  request.axes.coverage_pct = {10, 30, 5};
  request.axes.multiplier_pct = {0, 20, 10};
  request.axes.log_coef = {1, 1, 1};
  request.margin = 100;
  request.leverage = 10;
  request.min_trade_days = 10;
  // Serialised once the request is complete, because the same text goes to both the plan and the
  // queued job.
  const std::string text = json::to_text(request);
  const std::int64_t id = queue_job(*this, "sweep", text, plan_talvor_sweep(*this, request, text));
  // Runs the lab in place until it reports no more work, so the constructor returns with the sweep
  // already done.
  while (lab_step(*this)) {
  }
  // The job is found again by id and backdated after the run, to match the end of its candle
  // range.
  for (auto& job : jobs) {
    if (job.id == id) job.created_ms = now_ms - kDay;
  }
}

const proto::ConnectionView* DaemonState::find_connection(std::int64_t id) const {
  for (const auto& c : connections) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// The last entry time is that of the last matching trade in list order, not the greatest
// timestamp. It stays empty when the connection has no entry.
proto::CoinsResponse DaemonState::coins_of(std::int64_t connection) const {
  proto::CoinsResponse out;
  for (const auto& coin : coins) {
    if (coin.connection == connection) out.coins.push_back(coin);
  }
  for (const auto& coin : not_resumed) {
    if (coin.connection == connection) out.not_resumed.push_back(coin);
  }
  for (const auto& trade : trades) {
    if (trade.connection == connection && trade.kind == "entry") out.last_entry_ms = trade.ts_ms;
  }
  return out;
}

proto::CoinsResponse DaemonState::all_coins() const {
  proto::CoinsResponse out{coins, not_resumed, std::nullopt};
  for (const auto& trade : trades) {
    if (trade.kind == "entry") out.last_entry_ms = trade.ts_ms;
  }
  return out;
}

// Points into the live list, so use the result before coins are added or removed. Null when the
// connection does not run the symbol.
proto::CoinStatusView* DaemonState::find_coin(std::int64_t connection, const std::string& symbol) {
  for (auto& coin : coins) {
    if (same_coin(coin, connection, symbol)) return &coin;
  }
  return nullptr;
}

proto::NotResumedCoin* DaemonState::find_not_resumed(std::int64_t connection,
                                                     const std::string& symbol) {
  for (auto& coin : not_resumed) {
    if (same_coin(coin, connection, symbol)) return &coin;
  }
  return nullptr;
}

// Looks among running coins first, then among those not resumed, and does nothing if neither has
// the symbol. The symbol must not be a reference to the coin's own string, because erasing can
// move the elements while they are still being compared with it.
void DaemonState::archive_coin(std::int64_t connection, const std::string& symbol,
                               std::string stop_kind) {
  if (const auto* coin = find_coin(connection, symbol)) {
    // The record is copied out before the erase, since the pointer refers to the element about to
    // go.
    archive.push_back({next_archive_id++, connection, symbol, coin->config, now_ms - kDay, now_ms,
                       std::move(stop_kind), coin->realized_pnl});
    std::erase_if(coins, [&](const auto& c) { return same_coin(c, connection, symbol); });
  } else if (const auto* lost = find_not_resumed(connection, symbol)) {
    // A lost coin may have no saved configuration; the archive then gets a default one holding
    // just the symbol.
    archive.push_back({next_archive_id++, connection, symbol,
                       lost->config.value_or(proto::CoinConfig{.symbol = symbol}), lost->since_ms,
                       now_ms, std::move(stop_kind), lost->realized_pnl});
    std::erase_if(not_resumed, [&](const auto& c) { return same_coin(c, connection, symbol); });
  }
}

// Prices and quantities are parallel lists with the entry order at index 0. Leverage below 1
// counts as 1, so margin 100 gives a budget of 1,000 at leverage 10 and of 100 at leverage 0.
GridLevels grid_for(const proto::CoinConfig& config, double entry_price) {
  const double budget = config.margin * std::max(config.leverage, 1.0);
  // The cycle's grid: the entry order, then the averaging orders below it,
  // each costing the multiplier more than the one before.
  double cost = engine::base_cost(config.orders, budget, config.multiplier_pct);
  GridLevels grid{{entry_price}, {cost / entry_price}};
  const double coef =
      config.grid_shape == engine::GridShape::Power ? config.power_coef : config.log_coef;
  // A coin's order count was checked against the grid's cap when it started.
  const std::vector<double> depths =
      engine::grid_levels_shaped(config.orders, config.grid_shape, config.coverage_pct, coef)
          .value();
  // Depths are fractions of the entry price: entry 100 and depth 0.1 put the order at 90. With a
  // multiplier of 20, an order costing 10 is followed by one costing 12. Dividing cost by the
  // level turns money into quantity.
  for (double depth : depths) {
    cost *= 1 + config.multiplier_pct / 100;
    const double level = entry_price * (1 - depth);
    grid.prices.push_back(level);
    grid.qty.push_back(cost / level);
  }
  return grid;
}

// Opens a long as if the first `filled` grid orders had executed. Without an entry price the
// current market price is used, and fills beyond the given times are stamped with now_ms.
void DaemonState::open_position(proto::CoinStatusView& coin, std::uint32_t filled,
                                std::optional<double> entry_price,
                                const std::vector<std::int64_t>& fill_times) {
  const double price = entry_price.value_or(price_of(coin.symbol));
  GridLevels grid = grid_for(coin.config, price);
  coin.grid_prices = std::move(grid.prices);
  coin.grid_qty = std::move(grid.qty);
  // At least the entry is filled and at most the whole grid, so 0 becomes 1. The grid holds at
  // least the entry, which keeps the bounds in order.
  filled =
      std::clamp<std::uint32_t>(filled, 1, static_cast<std::uint32_t>(coin.grid_prices.size()));
  // One cycle id is taken for all the fills, so the later close can be tied to them.
  const std::int64_t cycle = next_cycle_id++;
  double qty = 0;
  double spent = 0;
  for (std::uint32_t i = 0; i < filled; ++i) {
    const double at = coin.grid_prices[i];
    const double q = coin.grid_qty[i];
    qty += q;
    spent += at * q;
    const std::int64_t when = i < fill_times.size() ? fill_times[i] : now_ms;
    trades.push_back({next_trade_id++, coin.connection, coin.symbol, when,
                      i == 0 ? "entry" : "grid_add", q, at, at * q * kTakerFee, std::nullopt, cycle,
                      "long"});
  }
  // The average is weighted by quantity: 1 at 100 and 3 at 80 cost 340 for 4, which gives 85.
  const double avg = qty > 0 ? spent / qty : price;  // a grid without a budget buys nothing
  coin.in_position = true;
  coin.side = proto::PositionSide::Long;
  coin.avg_entry = avg;
  coin.qty = qty;
  // Must be set before the targets, which read it back. An average of 100 with tp_pct 2 gives 102.
  coin.tp_price = avg * (1 + coin.config.tp_pct / 100);
  coin.targets = {{*coin.tp_price, qty}};
  // Covers the taker fee on the way in and on the way out: an average of 100 breaks even at about
  // 100.11.
  coin.breakeven_price = avg * (1 + 2 * kTakerFee);
  // At leverage 10 the price may fall 9%, so an average of 100 gives 91. Without leverage no
  // liquidation price is set here.
  if (coin.config.leverage > 1) coin.liq_price = avg * (1 - 0.9 / coin.config.leverage);
  coin.grid_total = coin.config.orders;
  coin.grid_filled = filled;
}

// `share` is the part of the current quantity to close, 1 for all of it. A coin without an open
// position is left untouched.
void DaemonState::close_position(proto::CoinStatusView& coin, double share, std::string kind) {
  if (!coin.in_position || !coin.qty || !coin.avg_entry) return;
  const double price = price_of(coin.symbol);
  const double qty = *coin.qty * share;
  const double sign = coin.side == proto::PositionSide::Short ? -1.0 : 1.0;
  const double fee = qty * price * kTakerFee;
  // Only the closing fee is deducted, as each fill recorded its own. A long of 2 from 100, half
  // closed at 110, earns 10 less a fee of 0.0605, so 9.9395. A short flips the sign of the price
  // difference.
  const double pnl = sign * (price - *coin.avg_entry) * qty - fee;
  // The coin's latest trade names the cycle being closed. The next id is a fallback for a coin
  // without trades, and it is not used up.
  std::int64_t cycle = next_cycle_id;
  for (const auto& trade : trades) {
    if (same_coin(trade, coin.connection, coin.symbol)) cycle = trade.cycle_id;
  }
  // Recorded while the side is still set, because a full close clears it below.
  trades.push_back({next_trade_id++, coin.connection, coin.symbol, now_ms, std::move(kind), qty,
                    price, fee, pnl, cycle,
                    coin.side == proto::PositionSide::Short ? "short" : "long"});
  coin.realized_pnl += pnl;
  *coin.qty -= qty;
  // A partial close stops here with the position still open. A full one clears the position and
  // its grid, while realized_pnl stays and adds up over cycles until archive_coin copies it.
  if (share < 1.0) return;
  coin.in_position = false;
  coin.side.reset();
  coin.avg_entry.reset();
  coin.qty.reset();
  coin.tp_price.reset();
  coin.stop_price.reset();
  coin.breakeven_price.reset();
  coin.liq_price.reset();
  coin.targets.clear();
  coin.grid_prices.clear();
  coin.grid_qty.clear();
  coin.grid_filled = 0;
  coin.tp_manual = false;
  coin.stop_manual = false;
}

const proto::InstrumentView* DaemonState::find_instrument(const std::string& symbol) const {
  for (const auto& i : instruments) {
    if (i.symbol == symbol) return &i;
  }
  return nullptr;
}

// An unknown symbol, or one without a last price, gets a path based on 100, so price_of has a
// value for it as well.
MarketPath DaemonState::market_of(const std::string& symbol) const {
  const auto* known = find_instrument(symbol);
  return MarketPath(symbol, known ? known->last_price.value_or(100.0) : 100.0);
}

double DaemonState::price_of(const std::string& symbol) const {
  return market_of(symbol).price_at(now_ms);
}

// Returns candles oldest first, at most `limit` of them. An unknown symbol gives none, although
// market_of would make up a path for it, and a zero interval is turned away before it can divide.
std::vector<proto::WireKline> DaemonState::klines(const std::string& symbol,
                                                  std::int64_t interval_ms, std::uint32_t limit,
                                                  std::int64_t end_ms) const {
  std::vector<proto::WireKline> out;
  if (find_instrument(symbol) == nullptr || interval_ms <= 0) return out;
  const MarketPath path = market_of(symbol);
  // Picks the last interval that has fully ended by end_ms. With an interval of 60,000 and an end
  // of 150,000 this is (2 - 1) * 60,000, the candle from 60,000 to 120,000. A limit of 2 then
  // starts at 0.
  const std::int64_t last_start = (end_ms / interval_ms - 1) * interval_ms;
  for (std::uint32_t i = limit; i > 0; --i) {
    const std::int64_t start = last_start - static_cast<std::int64_t>(i - 1) * interval_ms;
    // A candle that has not begun yet is not there; the one under way goes as far as now.
    if (start > now_ms) break;
    out.push_back(path.candle(start, interval_ms, now_ms));
  }
  return out;
}

}  // namespace talvor::standin
