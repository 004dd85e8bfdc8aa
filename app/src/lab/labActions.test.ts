import { describe, expect, it } from 'vitest';
import { exploreBlock, exploreSource, tradeBlock, tradePreset } from './labActions';
import { rowFromFavorite, type Favorite, type LabRow } from './labRows';

const row = (fields: Partial<Favorite> = {}): LabRow =>
  rowFromFavorite({
    favorite_id: 5,
    symbol: 'BTCUSDT',
    strategy_id: 'rsi_mr',
    candle_type: 'japanese',
    timeframe: '15m',
    optimization_period_days: 90,
    params: { rsi_period: 14, rsi_entry: 30, dca_tp_pct: 1.5, dca_orders: 5, dca_budget_usdt: 500 },
    ...fields,
  });
const server = { connected: true, version: '1.6.1', exchange: 'bybit' };

describe('trade', () => {
  it('presets a Talvor row with its symbol, interval and saved settings', () => {
    const preset = tradePreset(row(), 'BTCUSDT');
    expect(preset).toMatchObject({ symbol: 'BTCUSDT', interval: '15', tp_pct: 1.5, orders: 5, margin: 500, exit_mode: 'fixed' });
    expect(preset.filters).toEqual([expect.objectContaining({ kind: 'rsi', period: 14, entry_below: 30 })]);
    expect(preset).not.toHaveProperty('strategy');
  });

  it('presets a Korrivane row with its candles and targets, and leaves out a timeframe that does not parse', () => {
    const preset = tradePreset(
      row({ strategy_id: 'korrivane', candle_type: 'HA', timeframe: 'weekly', params: { sma_period: 200, band_pct: 0.7, stop_pct: 5, kr_targets: [{ price_pct: 2, size_pct: 50 }], kr_margin: 300 } }),
      'ETHUSDT',
    );
    expect(preset).toMatchObject({ symbol: 'ETHUSDT', strategy: 'korrivane', kr_candles: 'heikin_ashi', kr_sma_period: 200, margin: 300, kr_targets: [{ price_pct: 2, size_pct: 50 }] });
    expect(preset).not.toHaveProperty('interval');
  });

  it.each([
    ['a perpetual on an old server', 'BTCUSDT', '0.80.0', 'bybit', null],
    ['spot on a server below 0.87.3', 'spot:BTCUSDT', '0.87.2', 'bybit', 'lab.update_server'],
    ['spot on 0.87.3 at Bybit', 'spot:BTCUSDT', '0.87.3', 'bybit', null],
    ['spot on 0.88.0 at Hyperliquid', 'spot:BTCUSDT', '0.88.0', 'hyperliquid', 'lab.update_server'],
  ])('%s: %s', (_, symbol, version, exchange, reason) => {
    expect(tradeBlock(row({ symbol }), { connected: true, version, exchange })).toBe(reason);
  });
});

describe('explore', () => {
  it.each([
    ['open', {}, server, null],
    ['no live stream, whatever else', { timeframe: null, symbol: 'spot:BTCUSDT' }, { ...server, connected: false, version: '0.1.0' }, 'lab.no_link'],
    ['spot on a server below 0.87.0', { symbol: 'spot:BTCUSDT', timeframe: null }, { ...server, version: '0.86.9' }, 'lab.update_server'],
    ['spot on 0.87.0', { symbol: 'spot:BTCUSDT' }, { ...server, version: '0.87.0' }, null],
    ['no timeframe', { timeframe: null }, server, 'lab.no_timeframe'],
  ] as const)('%s', (_, fields, facts, reason) => {
    expect(exploreBlock(row(fields as Partial<Favorite>), facts)).toBe(reason);
  });

  it('hands the report the row as it was saved', () => {
    expect(exploreSource(row({ candle_type: 'HA', strategy_id: 'korrivane', params: { sma_period: 9 } }))).toEqual({
      favoriteId: 5,
      strategy: 'korrivane',
      candles: 'heikin_ashi',
      symbol: 'BTCUSDT',
      interval: '15',
      days: 90,
      params: { sma_period: 9 },
    });
  });
});
