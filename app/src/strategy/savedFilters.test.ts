// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { newFilter, type FormFilter } from './filters';
import { readSavedFilters, writeSavedFilters } from './savedFilters';

const rsi = newFilter('rsi');
const sma = newFilter('sma');
const adx = (extra: Partial<FormFilter> = {}): FormFilter => ({ ...newFilter('adx'), ...extra });

describe('writeSavedFilters', () => {
  it.each<[string, FormFilter[], unknown]>([
    ['slot kinds as flat keys', [sma, rsi], { rsi_period: 14, rsi_entry: 30, sma_period: 50 }],
    ['every flat key of a kind', [newFilter('macd')], { macd_fast: 12, macd_slow: 26, macd_signal: 9, macd_hist_pct: 0.1 }],
    ['a single plain ADX as the legacy pair', [rsi, adx()], { adx_period: 14, adx_threshold: 25, rsi_period: 14, rsi_entry: 30 }],
    [
      'two ADX filters in the list',
      [adx(), adx({ period: 20 })],
      {
        entry_filters: [
          { entry: 25, kind: 'adx', period: 14 },
          { entry: 25, kind: 'adx', period: 20 },
        ],
      },
    ],
    ['an ADX above in the list', [adx({ above: true })], { entry_filters: [{ above: true, entry: 25, kind: 'adx', period: 14 }] }],
    [
      'the legacy pair comes first beside a list',
      [{ ...rsi, tf: '60' }, adx()],
      { adx_period: 14, adx_threshold: 25, entry_filters: [{ entry: 30, kind: 'rsi', period: 14, tf: '60m' }] },
    ],
    ['the coin interval is not written', [{ ...rsi, tf: '15' }], { rsi_period: 14, rsi_entry: 30 }],
    ['a day stays "D"', [{ ...newFilter('dump'), tf: 'D' }], { entry_filters: [{ drop_pct: 5, kind: 'dump', tf: 'D' }] }],
    ['a switched-off filter is left out', [{ ...rsi, period: 0 }, sma], { sma_period: 50 }],
    ['repeats are written once', [sma, sma], { sma_period: 50 }],
    [
      'sorted by interval, then by values',
      [
        { ...rsi, tf: '240', period: 7 },
        { ...rsi, tf: '60', period: 21 },
        { ...rsi, tf: '60', period: 9 },
        { ...rsi, period: 30 },
      ],
      {
        entry_filters: [
          { entry: 30, kind: 'rsi', period: 30 },
          { entry: 30, kind: 'rsi', period: 9, tf: '60m' },
          { entry: 30, kind: 'rsi', period: 21, tf: '60m' },
          { entry: 30, kind: 'rsi', period: 7, tf: '240m' },
        ],
      },
    ],
    [
      'below before above',
      [{ ...newFilter('atr_pct'), above: true }, newFilter('atr_pct')],
      {
        entry_filters: [
          { entry: 1, kind: 'atr_pct', period: 14 },
          { above: true, entry: 1, kind: 'atr_pct', period: 14 },
        ],
      },
    ],
    ['nothing', [], {}],
  ])('%s', (_, filters, expected) => {
    expect(writeSavedFilters(filters, '15')).toStrictEqual(expected);
  });

  it('puts the legacy pair before the other keys', () => {
    expect(Object.keys(writeSavedFilters([rsi, adx()], '15'))).toEqual(['adx_period', 'adx_threshold', 'rsi_period', 'rsi_entry']);
  });
});

describe('readSavedFilters', () => {
  it.each<[string, Record<string, unknown>, FormFilter[]]>([
    ['flat keys', { rsi_period: 7, rsi_entry: 25, sma_period: 20 }, [{ ...rsi, period: 7, entry_below: 25 }, { ...sma, period: 20 }]],
    ['an RSI period of 0 is off', { rsi_period: 0, rsi_entry: 25 }, []],
    ['a MACD counts with its fast period present, even 0', { macd_fast: 0 }, [{ ...newFilter('macd'), fast: 0 }]],
    ['an empty flat value does not count', { sma_period: '' }, []],
    ['missing flat values take defaults', { stoch_k: 10 }, [{ ...newFilter('stoch'), k_period: 10 }]],
    ['the legacy ADX pair', { adx_period: 14, adx_threshold: 20 }, [adx({ threshold: 20 })]],
    [
      'a list by short keys, intervals with minutes',
      { entry_filters: [{ kind: 'stoch', k: 5, smooth: 2, entry: 15, tf: '60m' }, { kind: 'rsi', period: 9, entry: 35 }] },
      [
        { ...rsi, period: 9, entry_below: 35 },
        { ...newFilter('stoch'), k_period: 5, smooth: 2, entry_below: 15, tf: '60' },
      ],
    ],
    ['a list drops switched-off filters', { entry_filters: [{ kind: 'sma', period: 0 }, { kind: 'dump', drop_pct: 4 }] }, [{ ...newFilter('dump'), drop_pct: 4 }]],
    ['an empty list falls back to flat keys', { entry_filters: [], sma_period: 20 }, [{ ...sma, period: 20 }]],
    ['a list with the legacy pair', { adx_period: 10, adx_threshold: 30, entry_filters: [{ kind: 'turtle', period: 100, amp: 3 }] }, [{ ...newFilter('turtle'), period: 100, inner_amp: 3 }, adx({ period: 10, threshold: 30 })]],
  ])('%s', (_, params, expected) => {
    expect(readSavedFilters(params)).toEqual(expected);
  });

  it.each<[string, FormFilter[]]>([
    ['flat keys', [rsi, newFilter('macd'), newFilter('stoch'), sma, newFilter('roc'), newFilter('atr_pct'), newFilter('dump')]],
    ['the legacy pair', [rsi, adx()]],
    ['a list', [rsi, { ...rsi, tf: '60' }, { ...newFilter('atr_pct'), above: true }, newFilter('turtle'), adx(), adx({ tf: 'D' })]],
  ])('reads back what it wrote: %s', (_, filters) => {
    expect(readSavedFilters(JSON.parse(JSON.stringify(writeSavedFilters(filters, '15'))))).toEqual(filters);
  });
});
