// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readAxesEntry, writeAxesEntry, type SweepFilter } from './axesEntry';

const r = (min: number, max: number, step: number) => ({ min, max, step });
const rsi = (extra: Partial<SweepFilter> = {}): SweepFilter => ({
  kind: 'rsi',
  tfs: [null],
  axes: { period: r(7, 21, 7), entry: r(20, 30, 5) },
  ...extra,
});
const sma: SweepFilter = { kind: 'sma', tfs: [null], axes: { period: r(50, 200, 50) } };

describe('writeAxesEntry', () => {
  it.each<[string, SweepFilter[], unknown]>([
    ['slots on the coin interval', [sma, rsi()], { rsi: { period: r(7, 21, 7), entry: r(20, 30, 5) }, sma: { period: r(50, 200, 50) } }],
    ['nothing', [], {}],
    ['an own interval as a list', [rsi({ tfs: [null, '60'] })], [{ kind: 'rsi', period: r(7, 21, 7), entry: r(20, 30, 5), tfs: [null, '60'] }]],
    [
      'intervals sorted and once each',
      [rsi({ tfs: ['240', '60', null, '60'] })],
      [{ kind: 'rsi', period: r(7, 21, 7), entry: r(20, 30, 5), tfs: [null, '60', '240'] }],
    ],
    [
      'no interval at all stands for the coin interval, not for none',
      [rsi({ tfs: [] }), rsi({ tfs: [] })],
      [
        { kind: 'rsi', period: r(7, 21, 7), entry: r(20, 30, 5) },
        { kind: 'rsi', period: r(7, 21, 7), entry: r(20, 30, 5) },
      ],
    ],
    ['ADX above as a list', [{ kind: 'adx', tfs: [null], axes: { period: r(14, 14, 1), threshold: r(20, 30, 5) }, above: true }], [{ kind: 'adx', period: r(14, 14, 1), threshold: r(20, 30, 5), above: true }]],
    ['a Turtle Zone as a list', [{ kind: 'turtle', tfs: [null], axes: { period: r(100, 200, 100), inner_amp: r(5.6, 5.6, 1) } }], [{ kind: 'turtle', period: r(100, 200, 100), inner_amp: r(5.6, 5.6, 1) }]],
    ['a missing axis at its default', [{ kind: 'roc', tfs: [null], axes: { period: r(9, 9, 1) } }], { roc: { period: r(9, 9, 1), entry_below: r(-0.5, -0.5, 1) } }],
  ])('%s', (_, filters, expected) => {
    expect(writeAxesEntry(filters)).toEqual(expected);
  });
});

describe('readAxesEntry', () => {
  it.each<[string, unknown, SweepFilter[]]>([
    ['the slot form', { sma: { period: r(50, 200, 50) }, rsi: { period: r(7, 21, 7), entry: r(20, 30, 5) } }, [rsi(), sma]],
    [
      'a list sorted by kind, intervals parsed, sorted and once each',
      [
        { kind: 'sma', period: r(50, 200, 50) },
        { kind: 'rsi', period: r(7, 21, 7), entry: r(20, 30, 5), tfs: ['D', '15m', null, 'x', 60, '60'] },
      ],
      [rsi({ tfs: [null, '15', '60', 'D'] }), sma],
    ],
    ['an empty interval list is the coin interval', [{ kind: 'sma', period: r(50, 200, 50), tfs: [] }], [sma]],
    [
      'missing axes at their defaults',
      [{ kind: 'stoch' }],
      [{ kind: 'stoch', tfs: [null], axes: { k_period: r(14, 14, 1), smooth: r(3, 3, 1), entry: r(20, 20, 1) } }],
    ],
    [
      'directional kinds keep above',
      [{ kind: 'atr_pct', period: r(14, 14, 1), entry_below: r(1, 2, 0.5), above: true }],
      [{ kind: 'atr_pct', tfs: [null], axes: { period: r(14, 14, 1), entry_below: r(1, 2, 0.5) }, above: true }],
    ],
    ['no place for Turtle Zone in slots', { turtle: { period: r(1, 2, 1), inner_amp: r(1, 2, 1) } }, []],
    ['unknown kinds are skipped', [{ kind: 'ichimoku' }, 'rsi'], []],
    ['neither form', 'rsi', []],
  ])('%s', (_, entry, expected) => {
    expect(readAxesEntry(entry)).toEqual(expected);
  });

  it('reads back what it wrote', () => {
    const filters: SweepFilter[] = [
      rsi(),
      rsi({ tfs: [null, '60'] }),
      { kind: 'adx', tfs: ['240'], axes: { period: r(14, 28, 7), threshold: r(20, 30, 5) }, above: true },
    ];
    expect(readAxesEntry(JSON.parse(JSON.stringify(writeAxesEntry(filters))))).toEqual(filters);
  });
});
