// A paired server as the terminal sees it: every command the terminal sends
// on start has an answer, and a journey overrides the ones it is about.
import { reply, type Scenario } from './harness';
import { PAIRED } from './fixtures';

export const BAR_MS = 300_000;
// The candles end at the harness's fixed time, so the chart looks current.
export const LAST_START = Date.UTC(2026, 11, 14, 9, 25);

export interface Candle {
  start_ts_ms: number;
  open: number;
  high: number;
  low: number;
  close: number;
  volume: number;
  turnover: number;
}

// A deterministic walk of `count` candles ending at `last`.
export function candles(count: number, last = LAST_START, base = 64_000): Candle[] {
  const out: Candle[] = [];
  let price = base;
  for (let i = count - 1; i >= 0; i--) {
    const open = price;
    const close = open + Math.sin(i / 7) * 60 + Math.cos(i / 3) * 25;
    out.push({
      start_ts_ms: last - i * BAR_MS,
      open,
      high: Math.max(open, close) + 20,
      low: Math.min(open, close) - 20,
      close,
      volume: 10,
      turnover: 10 * close,
    });
    price = close;
  }
  return out;
}

export const CONNECTIONS = [
  { id: 0, exchange: 'bybit', mode: 'mainnet', primary: true, quote_asset: 'USDT', account: '1001', label: 'Основной' },
  { id: 1, exchange: 'bybit', mode: 'demo', primary: false, quote_asset: 'USDT', account: '1002', label: 'Демо' },
];

export const SYNC = {
  version: '1.6.1',
  protocol_ok: true,
  daemon_protocol: 57,
  client_protocol: 57,
  exchange: 'bybit',
  quote_asset: 'USDT',
  disk_free_bytes: 20 * 1024 ** 3,
  connections: CONNECTIONS,
};

export const KEYS_OK = {
  configured: true,
  exchange: 'bybit',
  mode: 'mainnet',
  agent_valid_until_ms: null,
  agent_rejected: false,
  key_rejected_reason: null,
  keys_unreadable: false,
  margin_isolated: false,
};

export const WATCHLIST = ['BTCUSDT', 'ETHUSDT', 'SOLUSDT', 'spot:XRPUSDT'];

export function terminalWorld(extra: Scenario = {}): Scenario {
  return {
    session_status: reply(PAIRED),
    app_version: reply('1.6.1'),
    app_update_check: reply(null),
    daemon_sync: reply(SYNC),
    daemon_coins: reply({ coins: [{ symbol: 'BTCUSDT', connection: 0, state: 'running' }], not_resumed: [], last_entry_ms: null }),
    daemon_archive: reply({ coins: [] }),
    daemon_trades: reply({ trades: [], has_more: false }),
    daemon_account_balance: (args) =>
      reply({ configured: true, equity: args.connection === 1 ? 10_000 : 2_457.31, mode: args.connection === 1 ? 'demo' : 'mainnet', refusal: null, error: null }),
    daemon_exchange_keys_status: reply(KEYS_OK),
    live_connect: reply(null),
    daemon_watchlist: reply({ symbols: WATCHLIST }),
    daemon_instruments: reply({ symbols: ['BTCUSDT'], items: [] }),
    daemon_instrument: reply({ symbol: 'BTCUSDT', price_tick: 0.1 }),
    daemon_klines: (args) => reply({ symbol: args.symbol, interval: args.interval, klines: candles(120) }),
    live_watch_chart: reply(null),
    ...extra,
  };
}
