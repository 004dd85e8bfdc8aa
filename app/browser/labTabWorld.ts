// The account site as the Lab tab sees it: three lists, favourites of both
// strategy families (one old-model, one that a running coin trades with) and a
// page of the shared library.
import { reply, type Scenario } from './harness';
import { terminalWorld } from './terminalWorld';

export const LISTS = [
  { id: 3, name: 'Top', color: 'teal', position: 0, count: 1 },
  { id: 4, name: 'Watch', color: 'orange', position: 1, count: 1 },
];

export const TALVOR_PARAMS = {
  rsi_period: 14,
  rsi_entry: 30,
  dca_tp_pct: 1.5,
  dca_exit_base: 'breakeven',
  dca_orders: 5,
  dca_coverage_pct: 12,
  dca_multiplier_pct: 20,
  dca_power_coef: 1.4,
  dca_log_coef: 0,
  dca_budget_usdt: 1000,
};

export function favorite(id: number, fields: Record<string, unknown> = {}) {
  return {
    favorite_id: id,
    symbol: 'BTCUSDT',
    strategy_id: 'rsi_mr',
    candle_type: 'japanese',
    timeframe: '15',
    optimization_period_days: 30,
    params: TALVOR_PARAMS,
    params_hash: `h${id}`,
    snapshotted_net_profit: 250,
    snapshotted_win_rate_pct: 61.25,
    snapshotted_max_drawdown_pct: 8.5,
    current_net_profit: null,
    current_win_rate_pct: null,
    current_max_drawdown_pct: null,
    favorited_at: '2026-10-01T10:00:00Z',
    lab_list_id: null,
    ...fields,
  };
}

export const TALVOR_FAV = favorite(11, { lab_list_id: 3 });
export const KORRIVANE_FAV = favorite(12, {
  symbol: 'ETHUSDT',
  strategy_id: 'korrivane',
  candle_type: 'HA',
  timeframe: '60',
  optimization_period_days: 90,
  params: { sma_period: 200, band_pct: 0.7, stop_pct: 5, kr_sides: 'long_only', kr_first_entry: 'any_signal', kr_targets: [{ price_pct: 2, size_pct: 50 }, { price_pct: 4, size_pct: 50 }], kr_margin: 200, kr_leverage: 2 },
  snapshotted_net_profit: -15,
  snapshotted_win_rate_pct: 40,
  snapshotted_max_drawdown_pct: 22.25,
  favorited_at: '2026-09-04T12:00:00Z',
  lab_list_id: 4,
});
export const SPOT_FAV = favorite(13, {
  symbol: 'spot:SOLUSDT',
  timeframe: null,
  params: { dca_exit_mode: 'trailing', dca_trail_activation_pct: 1, dca_trail_distance_pct: 1, dca_orders: 3, dca_log_coef: 1.1, dca_budget_usdt: 0 },
  snapshotted_net_profit: 12.345,
  favorited_at: null,
});
export const FAVORITES = [TALVOR_FAV, KORRIVANE_FAV, SPOT_FAV];

export function libraryEntry(id: number, fields: Record<string, unknown> = {}) {
  return {
    favorite_id: id,
    symbol: 'XRPUSDT',
    timeframe: '5',
    optimization_period_days: 60,
    params: { dca_tp_pct: 0.8, dca_orders: 8, dca_coverage_pct: 20, dca_multiplier_pct: 10, dca_log_coef: 1.3, dca_budget_usdt: 500 },
    saved_count: 4,
    net_profit: 90,
    profit_per_month: 45,
    return_pct: 18,
    return_pct_per_month: 9,
    win_rate_pct: 70,
    max_drawdown_pct: 5,
    is_mine: false,
    ...fields,
  };
}
export const LIBRARY = [libraryEntry(21), libraryEntry(22, { symbol: 'ADAUSDT', is_mine: true, return_pct: -2.5, return_pct_per_month: -1.25 })];

export const page = (data: unknown[], lastPage = 1) => reply({ data, meta: { current_page: 1, last_page: lastPage } });

// The coin that runs the Talvor favourite's settings, so its row is marked.
export const RUNNING_COIN = {
  symbol: 'BTCUSDT',
  connection: 0,
  state: 'running',
  config: {
    symbol: 'BTCUSDT',
    interval: '15',
    strategy: 'talvor',
    margin: 1000,
    leverage: 1,
    entry: { rsi: { period: 14, entry_below: 30 } },
    exit_mode: 'fixed',
    exit_base: 'breakeven',
    tp_pct: 1.5,
    orders: 5,
    coverage_pct: 12,
    multiplier_pct: 20,
    grid_shape: 'power',
    power_coef: 1.4,
    log_coef: 0,
  },
};

export function labTabWorld(extra: Scenario = {}): Scenario {
  return terminalWorld({
    daemon_coins: reply({ coins: [RUNNING_COIN], not_resumed: [], last_entry_ms: null }),
    lab_lists: reply({ data: LISTS, total: 3, unlisted: 1, max: 20 }),
    lab_list: page(FAVORITES),
    library_list: page(LIBRARY),
    daemon_instrument_for_config: (args) => reply({ symbol: args.symbol }),
    ...extra,
  });
}
