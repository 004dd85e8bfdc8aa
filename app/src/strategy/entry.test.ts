// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { legacyRsiPair, mergeLegacyAdx, readEntry, writeEntry } from './entry';
import { newFilter, type FormFilter } from './filters';

const rsi = newFilter('rsi');
const sma = newFilter('sma');

describe('writeEntry', () => {
  it.each<[string, FormFilter[], unknown]>([
    ['RSI and SMA without intervals as slots', [sma, rsi], { rsi: { period: 14, entry_below: 30 }, sma: { period: 50 } }],
    ['nothing as an empty slot object', [], {}],
    [
      'an own interval as a list',
      [rsi, { ...sma, tf: '60' }],
      [
        { kind: 'rsi', period: 14, entry_below: 30 },
        { kind: 'sma', period: 50, tf: '60' },
      ],
    ],
    [
      'a second RSI as a list, in the order given',
      [rsi, { ...rsi, period: 7 }],
      [
        { kind: 'rsi', period: 14, entry_below: 30 },
        { kind: 'rsi', period: 7, entry_below: 30 },
      ],
    ],
    ['ATR% above as a list', [{ ...newFilter('atr_pct'), above: true }], [{ kind: 'atr_pct', period: 14, entry_below: 1, above: true }]],
    ['ATR% below as slots', [newFilter('atr_pct')], { atr_pct: { period: 14, entry_below: 1 } }],
    ['a Turtle Zone as a list', [newFilter('turtle')], [{ kind: 'turtle', period: 200, inner_amp: 5.6 }]],
    ['an ADX as a list', [newFilter('adx')], [{ kind: 'adx', period: 14, threshold: 25 }]],
    ['typed text as numbers', [{ ...rsi, period: '21', entry_below: '' }], { rsi: { period: 21, entry_below: 0 } }],
  ])('%s', (_, filters, expected) => {
    expect(writeEntry(filters)).toEqual(expected);
  });
});

describe('readEntry', () => {
  it.each<[string, unknown, unknown, FormFilter[]]>([
    ['the slot form', { sma: { period: 20 }, rsi: { period: 7, entry_below: 25 } }, {}, [{ ...rsi, period: 7, entry_below: 25 }, { ...sma, period: 20 }]],
    [
      'a list, sorted by kind, intervals read',
      [
        { kind: 'sma', period: 20, tf: '60' },
        { kind: 'rsi', period: 7, entry_below: 25 },
      ],
      {},
      [
        { ...rsi, period: 7, entry_below: 25 },
        { ...sma, period: 20, tf: '60' },
      ],
    ],
    ['a list keeps ADX above', [{ kind: 'adx', period: 10, threshold: 30, above: true }], {}, [{ kind: 'adx', tf: null, period: 10, threshold: 30, above: true }]],
    ['a list skips unknown kinds and non-objects', [{ kind: 'ichimoku' }, 5, null, { kind: 'dump', drop_pct: 3 }], {}, [{ kind: 'dump', tf: null, drop_pct: 3 }]],
    ['the slot form has no place for Turtle Zone or ADX', { turtle: { period: 10, inner_amp: 2 }, adx: { period: 14, threshold: 20 } }, {}, []],
    ['no entry: the legacy RSI pair', undefined, { rsi_period: 9, rsi_entry: 28 }, [{ ...rsi, period: 9, entry_below: 28 }]],
    ['no entry and a legacy period of 0', null, { rsi_period: 0, rsi_entry: 28 }, []],
    ['a legacy pair without its level', undefined, { rsi_period: 9 }, [{ ...rsi, period: 9, entry_below: 0 }]],
    ['an entry present ignores the legacy pair', {}, { rsi_period: 9, rsi_entry: 28 }, []],
  ])('%s', (_, entry, legacy, expected) => {
    expect(readEntry(entry, legacy as Record<string, unknown>)).toEqual(expected);
  });

  it.each<[string, FormFilter[]]>([
    ['slots', [rsi, sma, newFilter('dump')]],
    ['a list with intervals and directions', [rsi, { ...rsi, tf: '60' }, { ...newFilter('atr_pct'), above: true }, newFilter('turtle'), { ...newFilter('adx'), tf: 'D' }]],
  ])('reads back what it wrote: %s', (_, filters) => {
    expect(readEntry(JSON.parse(JSON.stringify(writeEntry(filters))))).toEqual(filters);
  });
});

describe('mergeLegacyAdx', () => {
  const adx = (period: number, threshold: number, extra: Partial<FormFilter> = {}): FormFilter => ({ kind: 'adx', tf: null, period, threshold, ...extra });

  it.each<[string, FormFilter[], Record<string, unknown>, FormFilter[]]>([
    ['adds the pair as a filter', [rsi, newFilter('turtle')], { adx_period: 14, adx_threshold: 20 }, [rsi, newFilter('turtle'), adx(14, 20)]],
    ['not twice', [adx(14, 20)], { adx_period: 14, adx_threshold: 20 }, [adx(14, 20)]],
    ['beside one on an interval', [adx(14, 20, { tf: '60' })], { adx_period: 14, adx_threshold: 20 }, [adx(14, 20, { tf: '60' }), adx(14, 20)]],
    ['beside one above', [adx(14, 20, { above: true })], { adx_period: 14, adx_threshold: 20 }, [adx(14, 20, { above: true }), adx(14, 20)]],
    ['a period below 2 is no filter', [], { adx_period: 1, adx_threshold: 20 }, []],
    ['a threshold of 0 is no filter', [], { adx_period: 14, adx_threshold: 0 }, []],
    ['no pair', [rsi], {}, [rsi]],
  ])('%s', (_, filters, record, expected) => {
    const before = JSON.stringify(filters);
    expect(mergeLegacyAdx(filters, record)).toEqual(expected);
    expect(JSON.stringify(filters)).toBe(before);
  });
});

describe('legacyRsiPair', () => {
  it('comes from the first RSI filter, else 0 and 0', () => {
    expect(legacyRsiPair([sma, { ...rsi, period: 7 }, { ...rsi, period: 21, tf: '60' }])).toEqual({ rsi_period: 7, rsi_entry: 30 });
    expect(legacyRsiPair([sma])).toEqual({ rsi_period: 0, rsi_entry: 0 });
  });
});
