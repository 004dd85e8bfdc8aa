// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { newFilter } from './filters';
import { korrivaneCoinConfig, korrivaneDefaults, korrivaneSavedParams } from './korrivaneForm';
import { settingRunsAsCoin, type SavedSetting } from './runsAsCoin';
import { formNumbers, talvorDefaults, toCoinConfig, toSavedParams } from './talvorForm';

const talvor = { ...talvorDefaults(), margin: 100, filters: [newFilter('rsi'), { ...newFilter('adx'), threshold: 20 }] };
const talvorConfig = { ...toCoinConfig(talvor, formNumbers(talvor), 'BTCUSDT'), interval: '15' };
const talvorSetting: SavedSetting = {
  symbol: 'BTCUSDT',
  timeframe: '15m',
  strategy: 'talvor',
  candles: 'japanese',
  params: toSavedParams(talvor, formNumbers(talvor), '15'),
};

const kr = { ...korrivaneDefaults(), margin: 100, kr_targets: [{ price_pct: 2, size_pct: 50 }] };
const krConfig = { ...korrivaneCoinConfig(kr, 'ETHUSDT'), interval: '60' };
const krSetting: SavedSetting = { symbol: 'ETHUSDT', timeframe: '60m', strategy: 'korrivane', candles: 'heikin_ashi', params: korrivaneSavedParams(kr) };

describe('settingRunsAsCoin', () => {
  it.each<[string, SavedSetting, string, Record<string, unknown>, boolean]>([
    ['the setting the coin was started with', talvorSetting, 'BTCUSDT', talvorConfig, true],
    ['a different budget still runs', { ...talvorSetting, params: { ...talvorSetting.params, dca_budget_usdt: 5 } }, 'BTCUSDT', talvorConfig, true],
    ['no params', { ...talvorSetting, params: null }, 'BTCUSDT', talvorConfig, false],
    ['another symbol', talvorSetting, 'ETHUSDT', talvorConfig, false],
    ['the lab symbol with USDT, the coin without', { ...talvorSetting, symbol: 'kPEPEUSDT' }, 'kPEPE', talvorConfig, true],
    ['a builder market by its ticker', { ...talvorSetting, symbol: 'XAUUSDT' }, 'xyz:GOLD', talvorConfig, true],
    ['another prefix is not a builder market', { ...talvorSetting, symbol: 'XAUUSDT' }, 'abc:GOLD', talvorConfig, false],
    ['spot against perpetual', { ...talvorSetting, symbol: 'spot:BTCUSDT' }, 'BTCUSDT', talvorConfig, false],
    ['spot bases', { ...talvorSetting, symbol: 'spot:BTCUSDT' }, 'spot:BTC', talvorConfig, true],
    ['another interval', { ...talvorSetting, timeframe: '60m' }, 'BTCUSDT', talvorConfig, false],
    ['an unreadable interval', { ...talvorSetting, timeframe: 'W' }, 'BTCUSDT', talvorConfig, false],
    ['another strategy', { ...talvorSetting, strategy: 'korrivane' }, 'BTCUSDT', talvorConfig, false],
    ['a coin config without a strategy is Talvor', talvorSetting, 'BTCUSDT', { ...talvorConfig, strategy: undefined }, true],
    ['another filter', talvorSetting, 'BTCUSDT', { ...talvorConfig, entry: { sma: { period: 50 } } }, false],
    ['the ADX from the coin legacy pair', talvorSetting, 'BTCUSDT', { ...talvorConfig, entry: { rsi: { period: 14, entry_below: 30 } }, adx_period: 14, adx_threshold: 20 }, true],
    ['another take-profit', talvorSetting, 'BTCUSDT', { ...talvorConfig, tp_pct: 1.1 }, false],
    ['another exit base', talvorSetting, 'BTCUSDT', { ...talvorConfig, exit_base: 'average' }, false],
    ['another order count', talvorSetting, 'BTCUSDT', { ...talvorConfig, orders: 6 }, false],
    ['another power', talvorSetting, 'BTCUSDT', { ...talvorConfig, power_coef: 1.3 }, false],
    ['the shape from the power when the coin names none', talvorSetting, 'BTCUSDT', { ...talvorConfig, grid_shape: undefined }, true],
    ['the Korrivane setting it was started with', krSetting, 'ETHUSDT', krConfig, true],
    ['other Korrivane candles', { ...krSetting, candles: 'japanese' }, 'ETHUSDT', krConfig, false],
    ['another Korrivane stop', krSetting, 'ETHUSDT', { ...krConfig, korrivane: { ...krConfig.korrivane, stop_pct: 4 } }, false],
    ['one target fewer', krSetting, 'ETHUSDT', { ...krConfig, korrivane: { ...krConfig.korrivane, targets: [] } }, false],
    ['a Korrivane setting on a Talvor coin', krSetting, 'ETHUSDT', { ...talvorConfig, interval: '60', strategy: 'korrivane' }, false],
  ])('%s', (_, setting, symbol, config, runs) => {
    expect(settingRunsAsCoin(setting, { symbol, config })).toBe(runs);
  });

  it('compares a trailing exit by its arming and callback', () => {
    const trailing = { ...talvor, exit_mode: 'trailing' as const };
    const setting = { ...talvorSetting, params: toSavedParams(trailing, formNumbers(trailing), '15') };
    const config = { ...toCoinConfig(trailing, formNumbers(trailing), 'BTCUSDT'), interval: '15' };
    expect(settingRunsAsCoin(setting, { symbol: 'BTCUSDT', config })).toBe(true);
    expect(settingRunsAsCoin(setting, { symbol: 'BTCUSDT', config: { ...config, tp_pct: 9 } })).toBe(true);
    expect(settingRunsAsCoin(setting, { symbol: 'BTCUSDT', config: { ...config, trail_distance_pct: 0.9 } })).toBe(false);
  });
});
