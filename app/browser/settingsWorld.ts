// A paired server as the settings dialog sees it: health, pairing, the cache,
// the log and the account's notifications, on top of the terminal's world.
import { FIXED_TIME, reply, type Scenario } from './harness';
import { terminalWorld } from './terminalWorld';

const GIB = 1024 ** 3;

export const SYSTEM = {
  info: {
    disk_total_bytes: 80 * GIB,
    disk_free_bytes: 42 * GIB,
    db_bytes: 1.5 * GIB,
    backtest_bytes: 3.2 * GIB,
    logs_bytes: 0.2 * GIB,
    mem_total_bytes: 4 * GIB,
    mem_available_bytes: 1.5 * GIB,
    cpu_cores: 2,
    load_avg: [0.42, 0.3, 0.2],
    boot_ms: FIXED_TIME - (3 * 1440 + 5 * 60) * 60_000,
    daemon_started_ms: FIXED_TIME - 61 * 60_000,
    market_connected: true,
    exchange_ping_ms: 38,
    connections: [
      { id: 0, market_connected: true, exchange_ping_ms: 38 },
      { id: 1, market_connected: false, exchange_ping_ms: null },
    ],
  },
  rtt_ms: 54,
};

// A QR drawn as the backend does: plain SVG of dark squares.
export const PAIRING = {
  svg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 21 21" data-test="qr-svg"><rect width="21" height="21" fill="#fff"/><path d="M0 0h7v7H0zM14 0h7v7h-7zM0 14h7v7H0z" fill="#000"/></svg>',
  text: 'talvor1:AAAABBBBCCCCDDDD',
};

export const LOG_LINES = {
  lines: [
    { ts_ms: FIXED_TIME - 1000, level: 'ERROR', target: 'exchange', message: 'order refused: <b>insufficient</b> balance' },
    { ts_ms: FIXED_TIME - 2000, level: 'WARN', target: 'live', message: 'stream lagging by 3 s' },
    { ts_ms: FIXED_TIME - 3000, level: 'INFO', target: 'exchange', message: 'connected to bybit' },
    { ts_ms: FIXED_TIME - 4000, level: 'DEBUG', target: 'http', message: 'GET /v1/coins' },
  ],
};

export const CACHE = {
  series: [
    { symbol: 'BTCUSDT', interval: '5', rows: 120_000 },
    { symbol: 'BTCUSDT', interval: '60', rows: 20_000 },
    { symbol: 'ETHUSDT', interval: '5', rows: 60_000 },
    { symbol: 'spot:XRPUSDT', interval: '15', rows: 8_000 },
  ],
  db_bytes: 1.5 * GIB,
  total_rows: 208_000,
  backtest_bytes: 3.2 * GIB,
};

export const NOTIFY = {
  email: { address: 'trader@example.com', enabled: true, verified: true, digest_hint: 'A digest once a day at 09:00.', prefs: { coin_stopped: false } },
  telegram: { connected: false, username: null, bot_username: 'ostel_alerts_bot', available: true, blocked: false, pending: null, prefs: {} },
  groups: [
    {
      key: 'trades',
      label: 'Trades',
      items: [
        { key: 'cycle_closed', label: 'Cycle closed' },
        { key: 'coin_stopped', label: 'Coin stopped' },
      ],
    },
    { key: 'errors', label: 'Errors', items: [{ key: 'order_failed', label: 'Order failed' }] },
    { key: 'misc', label: 'Other', items: [{ key: 'news', label: '<i>News</i>' }] },
  ],
};

export function settingsWorld(extra: Scenario = {}): Scenario {
  return terminalWorld({
    daemon_system: reply(SYSTEM),
    pairing_has_maintenance_key: reply(true),
    pairing_code: reply(PAIRING),
    daemon_logs: reply(LOG_LINES),
    daemon_cache_stats: reply(CACHE),
    notify_settings: reply(NOTIFY),
    daemon_connections: reply({ connections: [] }),
    ...extra,
  });
}
