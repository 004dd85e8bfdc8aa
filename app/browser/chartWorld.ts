// A coin in position on the charted symbol, with its stop, take, grid and a
// closed cycle in the candles in view, for the chart's journeys.
import { reply, type Scenario } from './harness';
import { BAR_MS, LAST_START, candles, terminalWorld } from './terminalWorld';

export const CANDLES = candles(120);
export const LAST_CLOSE = CANDLES[CANDLES.length - 1]!.close;
const round = (p: number) => Math.round(p * 10) / 10;

// A long in position around a last close.
export function positionFor(close: number) {
  const LAST_CLOSE = close;
  return {
    connection: 0,
    symbol: 'BTCUSDT',
    state: 'running',
    in_position: true,
    side: 'long',
    qty: 0.01,
    avg_entry: round(LAST_CLOSE * 0.997),
    breakeven_price: round(LAST_CLOSE * 0.998),
    tp_price: round(LAST_CLOSE * 1.002),
    tp_manual: false,
    trail_armed: false,
    stop_price: round(LAST_CLOSE * 0.99),
    liq_price: round(LAST_CLOSE * 0.8),
    targets: [{ price: round(LAST_CLOSE * 1.002), qty: 0.01 }],
    grid_prices: [round(LAST_CLOSE * 1.008), round(LAST_CLOSE * 1.0), round(LAST_CLOSE * 0.994), round(LAST_CLOSE * 0.987)],
    grid_qty: [0.002, 0.003, 0.004, 0.005],
    grid_filled: 2,
    grid_total: 4,
    realized_pnl: 12.5,
    config: { symbol: 'BTCUSDT', strategy: 'talvor', interval: '5', exit_mode: 'fixed', tp_pct: 1.2 },
  };
}

export const POSITION = positionFor(LAST_CLOSE);

const at = (barsBack: number, extraMs = 0) => LAST_START - barsBack * BAR_MS + extraMs;
const trade = (id: number, kind: string, ms: number, price: number, cycle: number, pnl: number | null = null) => ({
  id,
  connection: 0,
  symbol: 'BTCUSDT',
  ts_ms: ms,
  kind,
  qty: 0.005,
  price,
  fee: 0.02,
  pnl,
  cycle_id: cycle,
  side: 'long',
});

const c = (barsBack: number) => CANDLES[CANDLES.length - 1 - barsBack]!.close;
// Newest first, as the server answers.
export const TRADES = [
  trade(6, 'grid_add', at(10, 1000), c(10), 2),
  trade(5, 'entry', at(30, 1000), c(30), 2),
  trade(4, 'tp_close', at(62, 5000), c(62), 1, 1.7),
  trade(3, 'tp_close', at(62, 1000), c(62), 1, 1.6),
  trade(2, 'grid_add', at(80, 1000), c(80), 1),
  trade(1, 'entry', at(95, 1000), c(95), 1),
];

export function chartWorld(extra: Scenario = {}): Scenario {
  return terminalWorld({
    daemon_coins: reply({ coins: [POSITION], not_resumed: [], last_entry_ms: null }),
    daemon_trades: reply({ trades: TRADES, has_more: false }),
    daemon_klines: (args) => reply({ symbol: args.symbol, interval: args.interval, klines: CANDLES }),
    ...extra,
  });
}
