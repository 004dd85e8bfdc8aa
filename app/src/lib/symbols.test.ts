import { beforeAll, describe, expect, it } from 'vitest';
import { setLocale } from '../i18n';
import { baseSymbol, marketOf, normalizeSymbol, perpSymbol, spotNeedsServerUpdate, symbolLabel } from './symbols';
import { parseTf, timeframeId, timeframeLabel, timeframeParam } from './timeframes';

// The interface's default language; the test browser reports English.
beforeAll(() => setLocale('ru', false));

describe('symbol forms', () => {
  it.each([
    ['  Spot:btcusdt ', 'spot:BTCUSDT', 'spot', 'BTCUSDT'],
    ['ethusdt', 'ETHUSDT', 'perp', 'ETHUSDT'],
    ['XYZ:gold', 'xyz:GOLD', 'perp', 'xyz:GOLD'],
    ['', '', 'perp', ''],
  ])('%j normalises to %s', (text, normal, market, base) => {
    expect(normalizeSymbol(text)).toBe(normal);
    expect(marketOf(normal)).toBe(market);
    expect(baseSymbol(normal)).toBe(base);
  });

  it.each([
    ['xyz:GOLD', 'XAUUSDT'],
    ['xyz:TSLA', 'TSLAUSDT'],
    ['spot:ETH', 'spot:ETHUSDT'],
    ['spot:ethusdt', 'spot:ETHUSDT'],
    ['BTC', 'BTCUSDT'],
    ['BTCUSDT', 'BTCUSDT'],
    ['  ', ''],
  ])('perpSymbol(%j) is %s', (text, perp) => {
    expect(perpSymbol(text)).toBe(perp);
  });

  it('labels spot with the market word', () => {
    expect(symbolLabel('spot:SOLUSDT')).toBe('SOLUSDT · Спот');
    expect(symbolLabel('SOLUSDT')).toBe('SOLUSDT');
  });

  it.each([
    ['spot:BTCUSDT', '0.88.0', 'bybit', false],
    ['spot:BTCUSDT', '0.88.0', 'hyperliquid', true],
    ['spot:BTCUSDT', '0.87.2', 'bybit', true],
    ['spot:BTCUSDT', '', 'hyperliquid', false],
    ['BTCUSDT', '0.1.0', 'bybit', false],
  ])('spot %s on server %j at %s needs an update: %s', (symbol, version, exchange, needs) => {
    expect(spotNeedsServerUpdate(symbol, version, exchange)).toBe(needs);
  });
});

describe('timeframes', () => {
  it.each([
    [5, '5'],
    ['5', '5'],
    ['5m', '5'],
    [' 15 ', '15'],
    ['D', 'D'],
    ['2h', null],
    ['W', null],
    ['7', null],
    [null, null],
    [{}, null],
  ])('parseTf(%j) is %j', (value, id) => {
    expect(parseTf(value)).toBe(id);
  });

  it('timeframeId reads texts only', () => {
    expect(timeframeId('240m')).toBe('240');
    expect(timeframeId(undefined)).toBeNull();
  });

  it.each([
    ['5', '5m'],
    ['240', '240m'],
    ['D', 'D'],
  ] as const)('timeframeParam(%s) is %s', (id, param) => {
    expect(timeframeParam(id)).toBe(param);
  });

  it.each([
    ['60', '1ч'],
    ['15m', '15м'],
    ['D', '1д'],
    ['W', 'W'],
    ['', '—'],
    [null, '—'],
  ])('timeframeLabel(%j) is %s', (text, label) => {
    expect(timeframeLabel(text)).toBe(label);
  });
});
