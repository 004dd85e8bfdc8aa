// Coins, an archive and a journal for the lower panel's journeys: one coin of
// each strategy family in position, one waiting with a found position, one
// that did not resume and one still resuming.
import { reply, type Scenario } from './harness';
import { terminalWorld } from './terminalWorld';

const talvorConfig = {
  symbol: 'BTCUSDT',
  interval: '15',
  strategy: 'talvor',
  margin: 1500,
  leverage: 3,
  entry: { sma: { period: 50 } },
  exit_mode: 'fixed',
  exit_base: 'breakeven',
  tp_pct: 1,
  orders: 5,
  coverage_pct: 10,
  multiplier_pct: 0,
  log_coef: 0,
  grid_shape: 'power',
  power_coef: 1,
  reinvest: false,
  reinvest_pct: 100,
};
const korrivaneConfig = {
  symbol: 'ETHUSDT',
  interval: '60',
  strategy: 'korrivane',
  margin: 800,
  leverage: 2,
  korrivane: { sma_period: 200, line_type: 'sma', band_pct: 0.7, sides: 'both', stop_pct: 5, candle_type: 'heikin_ashi', first_entry: 'flip_only', targets: [] },
};

export const TALVOR_COIN = {
  symbol: 'BTCUSDT',
  connection: 0,
  state: 'running',
  in_position: true,
  side: 'long',
  qty: 0.0234,
  avg_entry: 63950.5,
  tp_price: 64590.12,
  grid_filled: 2,
  grid_total: 5,
  grid_unplaced: 1,
  grid_refusal: { code: 'grid_rung_absent', message: 'ступень пропала' },
  realized_pnl: 12.34567,
  realized_total: 40.5,
  reinvested: 3.456,
  config: talvorConfig,
};
export const KORRIVANE_COIN = {
  symbol: 'ETHUSDT',
  connection: 0,
  state: 'paused',
  in_position: true,
  side: 'short',
  qty: 0.5,
  avg_entry: 3200,
  stop_price: 3360,
  stop_manual: true,
  realized_pnl: -2.5,
  config: korrivaneConfig,
};
export const WAITING_COIN = {
  symbol: 'SOLUSDT',
  connection: 0,
  state: 'running',
  in_position: false,
  entry_error: 'position',
  entry_refusal: { code: 'position_exists', message: 'На бирже уже есть позиция', params: { symbol: 'SOLUSDT', size: 3, avg: 150 } },
  realized_pnl: 0,
  config: { ...talvorConfig, symbol: 'SOLUSDT', margin: 300, leverage: 1 },
};
export const NOT_RESUMED = [
  { symbol: 'XRPUSDT', connection: 0, retrying: false, reason: { code: 'keys_missing', message: 'нет ключей' }, config: { margin: 200, leverage: 2 } },
  { symbol: 'ADAUSDT', connection: 0, retrying: true, reason: { code: 'coin_resuming', message: 'поднимается' }, config: { margin: 100, leverage: 1 } },
];
export const ARCHIVE = [
  { id: 7, connection: 0, symbol: 'DOGEUSDT', stop_kind: 'kept', stopped_at_ms: Date.UTC(2026, 11, 13, 8, 5), realized_pnl: 1.5, config: { ...talvorConfig, symbol: 'DOGEUSDT' } },
  { id: 8, connection: 0, symbol: 'LTCUSDT', stop_kind: 'user', stopped_at_ms: Date.UTC(2026, 11, 12, 18, 40), realized_pnl: -0.25, config: { ...talvorConfig, symbol: 'LTCUSDT' } },
];

export const COINS = { coins: [TALVOR_COIN, KORRIVANE_COIN, WAITING_COIN], not_resumed: NOT_RESUMED, last_entry_ms: null };

export function coinsWorld(extra: Scenario = {}): Scenario {
  return terminalWorld({
    daemon_coins: reply(COINS),
    daemon_archive: reply({ coins: ARCHIVE }),
    ...extra,
  });
}
