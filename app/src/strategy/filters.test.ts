// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { filterFrom, filterNumbers, fitsSlots, insertFilter, newFilter, sortFilters, type FormFilter } from './filters';

const kinds = (list: FormFilter[]) => list.map((f) => (f.tf ? `${f.kind}@${f.tf}` : f.kind));

describe('newFilter', () => {
  it.each([
    ['rsi', { kind: 'rsi', tf: null, period: 14, entry_below: 30 }],
    ['macd', { kind: 'macd', tf: null, fast: 12, slow: 26, signal: 9, hist_below_pct: 0.1 }],
    ['stoch', { kind: 'stoch', tf: null, k_period: 14, smooth: 3, entry_below: 20 }],
    ['sma', { kind: 'sma', tf: null, period: 50 }],
    ['roc', { kind: 'roc', tf: null, period: 9, entry_below: -0.5 }],
    ['atr_pct', { kind: 'atr_pct', tf: null, period: 14, entry_below: 1 }],
    ['dump', { kind: 'dump', tf: null, drop_pct: 5 }],
    ['turtle', { kind: 'turtle', tf: null, period: 200, inner_amp: 5.6 }],
    ['adx', { kind: 'adx', tf: null, period: 14, threshold: 25 }],
  ] as const)('%s starts at its defaults', (kind, expected) => {
    expect(newFilter(kind)).toEqual(expected);
  });
});

describe('list order', () => {
  it('sorts by kind and keeps the order within a kind', () => {
    const list = [newFilter('sma'), newFilter('rsi', '60'), newFilter('macd'), newFilter('rsi', '15')];
    expect(kinds(sortFilters(list))).toEqual(['rsi@60', 'rsi@15', 'macd', 'sma']);
    expect(kinds(list)).toEqual(['sma', 'rsi@60', 'macd', 'rsi@15']);
  });

  it.each([
    ['a second RSI goes after the first', ['rsi', 'sma'], newFilter('rsi', '60'), ['rsi', 'rsi@60', 'sma']],
    ['a kind before all goes first', ['sma', 'dump'], newFilter('rsi'), ['rsi', 'sma', 'dump']],
    ['a kind after all goes last', ['rsi'], newFilter('adx'), ['rsi', 'adx']],
    ['into an empty list', [], newFilter('turtle'), ['turtle']],
    ['between kinds', ['rsi', 'dump'], newFilter('atr_pct'), ['rsi', 'atr_pct', 'dump']],
  ] as const)('insertFilter: %s', (_, before, added, after) => {
    const list = before.map((k) => newFilter(k));
    insertFilter(list, added);
    expect(kinds(list)).toEqual(after);
  });
});

describe('fitsSlots', () => {
  it.each([
    ['RSI and SMA', [newFilter('rsi'), newFilter('sma')], true],
    ['nothing', [], true],
    ['one of every slot kind', ['rsi', 'macd', 'stoch', 'sma', 'roc', 'atr_pct', 'dump'].map((k) => newFilter(k as 'rsi')), true],
    ['an own interval', [newFilter('rsi', '60'), newFilter('sma')], false],
    ['a second RSI', [newFilter('rsi'), newFilter('rsi')], false],
    ['ATR% above', [{ ...newFilter('atr_pct'), above: true }], false],
    ['ATR% below', [newFilter('atr_pct')], true],
    ['a Turtle Zone', [newFilter('turtle')], false],
    ['an ADX', [newFilter('adx')], false],
  ])('%s: %s', (_, list, fits) => {
    expect(fitsSlots(list)).toBe(fits);
  });
});

describe('reading values', () => {
  it('filterNumbers reads typed text and counts what does not read as 0', () => {
    expect(filterNumbers({ kind: 'rsi', tf: null, period: '21', entry_below: 'x' })).toEqual({ period: 21, entry_below: 0 });
  });

  it.each([
    ['form keys', 'form', { period: 7, entry_below: 25 }, { period: 7, entry_below: 25 }],
    ['short keys', 'short', { period: '7', entry: 25 }, { period: 7, entry_below: 25 }],
    ['flat keys', 'flat', { rsi_period: 7, rsi_entry: 25 }, { period: 7, entry_below: 25 }],
    ['missing and empty take defaults', 'flat', { rsi_period: '' }, { period: 14, entry_below: 30 }],
    ['unreadable takes the default', 'form', { period: 'abc', entry_below: 40 }, { period: 14, entry_below: 40 }],
  ] as const)('filterFrom by %s', (_, naming, source, expected) => {
    expect(filterFrom('rsi', source, naming, '60')).toEqual({ kind: 'rsi', tf: '60', ...expected });
  });

  it('keeps the direction only for directional kinds', () => {
    expect(filterFrom('adx', { above: true }, 'form', null).above).toBe(true);
    expect(filterFrom('adx', { above: 'yes' }, 'form', null).above).toBeUndefined();
    expect(filterFrom('rsi', { above: true }, 'form', null).above).toBeUndefined();
  });
});
