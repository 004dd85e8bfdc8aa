import { describe, expect, it } from 'vitest';
import {
  defaultFilters,
  entryMenuFields,
  fieldIdle,
  filterQuery,
  flagIdle,
  withRange,
  type FilterJob,
  type Flag,
  type JobInstance,
  type ResultsFilters,
} from './resultsFilters';
import { FILTERS_KEY, filtersText, readFilters } from './storedResultsFilters';

const HOUR = 3_600_000;
const inst = (kind: JobInstance['kind'], tfMs: number[] = [0], above = false): JobInstance => ({
  kind,
  tfs: tfMs.map((ms) => (ms === 0 ? null : ms === HOUR ? '60' : '240')),
  tfMs,
  above,
});

function job(over: Partial<FilterJob> = {}): FilterJob {
  return {
    entry: { instances: [inst('rsi')], perInstance: false },
    interval: '15',
    exit: 'fixed',
    trailLinked: true,
    gridShape: 'power',
    oosPct: 10,
    days: 90,
    rowRules: 6,
    spot: false,
    lot: true,
    ...over,
  };
}

const perInstance = job({ entry: { instances: [inst('rsi', [0, HOUR]), inst('macd'), inst('rsi', [0])], perInstance: true } });
const filters = (over: Partial<ResultsFilters> = {}): ResultsFilters => ({ ...defaultFilters(), ...over });
const range = (field: string, min: number | null, max: number | null) => ({ field, min, max });

describe('stored results filters', () => {
  it.each([
    ['nothing stored', null, defaultFilters()],
    ['unreadable text', '{"v":1,', defaultFilters()],
    ['another version', JSON.stringify({ v: 2, flags: { profit: false }, ranges: [range('orders', 1, 2)] }), defaultFilters()],
    ['no version', JSON.stringify({ flags: { profit: false } }), defaultFilters()],
    ['not an object', '[1,2]', defaultFilters()],
    [
      'flags of the wrong type are left at their defaults',
      JSON.stringify({ v: 1, flags: { profit: 'no', passed: true, no_liq: 1 } }),
      filters({ flags: { ...defaultFilters().flags, passed: true } }),
    ],
    ['ranges that is no list', JSON.stringify({ v: 1, flags: {}, ranges: { orders: 1 } }), defaultFilters()],
    [
      'unknown, repeated, boundless and damaged ranges dropped; reversed swapped; odd bounds read as none',
      JSON.stringify({
        v: 1,
        flags: { profit: false },
        ranges: [
          range('no_such_field', 1, 2),
          range('orders', 8, 3),
          range('orders', 1, 2),
          range('tp_pct', null, null),
          { field: 'coverage_pct', min: '5', max: 9 },
          { field: 'multiplier_pct', min: 'x', max: null },
          'junk',
          range('rsi_period#2', 5, null),
          range('rsi_period#7', 5, null),
          range('macd_tf', 3_600_000, 3_600_000),
        ],
      }),
      filters({
        flags: { ...defaultFilters().flags, profit: false },
        ranges: [range('orders', 3, 8), range('coverage_pct', null, 9), range('rsi_period#2', 5, null), range('macd_tf', 3_600_000, 3_600_000)],
      }),
    ],
  ])('%s', (_name, text, expected) => {
    expect(readFilters(text)).toEqual(expected);
  });

  it('reads back what it writes', () => {
    const stored = withRange(withRange(defaultFilters(), 'per_month', 2, 4), 'orders', 9, 3);
    expect(readFilters(filtersText(stored))).toEqual(stored);
    expect(JSON.parse(filtersText(stored))).toMatchObject({ v: 1, ranges: [range('per_month', 2, 4), range('orders', 3, 9)] });
    expect(FILTERS_KEY).toBe('talvor.sweep.results.filters');
  });
});

describe('typed ranges', () => {
  it.each([
    ['min above max is swapped', [5, 2], [range('orders', 2, 5)]],
    ['one bound stays', [null, 4], [range('orders', null, 4)]],
    ['no bound removes the range', [null, null], []],
  ] as const)('%s', (_name, [min, max], expected) => {
    const before = withRange(defaultFilters(), 'orders', 1, 1);
    expect(withRange(before, 'orders', min, max).ranges).toEqual(expected);
  });
});

describe('idle reasons', () => {
  const cases: [string, string, FilterJob, string | null][] = [
    ['take on a fixed exit', 'tp_pct', job(), null],
    ['take on a trailing exit', 'tp_pct', job({ exit: 'trailing' }), 'axis'],
    ['arming on a fixed exit', 'trail_activation_pct', job(), 'axis'],
    ['callback on a linked trailing exit', 'trail_distance_pct', job({ exit: 'trailing' }), 'axis'],
    ['callback on a split trailing exit', 'trail_distance_pct', job({ exit: 'trailing', trailLinked: false }), null],
    ['offset on a power grid', 'log_coef', job(), 'axis'],
    ['power on an offset grid', 'power_coef', job({ gridShape: 'offset' }), 'axis'],
    ['per month without a period', 'per_month', job({ days: 0 }), 'period'],
    ['unclosed days before the rules', 'open_trade_days', job({ rowRules: 0 }), 'rules'],
    ['unclosed result with rules', 'open_trade_pnl_pct', job({ rowRules: 1 }), null],
    ['liquidation buffer on spot', 'min_liq_dist_pct', job({ spot: true }), 'spot'],
    ['liquidation buffer before rules 3', 'min_liq_dist_pct', job({ rowRules: 2 }), 'liq'],
    ['holdout without a holdout', 'oos_return_pct', job({ oosPct: 0 }), 'oos'],
    ['an entry kind the job lacks', 'macd_fast', job(), 'axis'],
    ['the first RSI of a slot job', 'rsi_period', job(), null],
    ['a second RSI of a slot job', 'rsi_period#2', job({ entry: { instances: [inst('rsi'), inst('rsi')], perInstance: false } }), 'axis'],
    ['a second RSI of a per-instance job', 'rsi_entry#2', perInstance, null],
    ['a timeframe of an instance that tried two', 'rsi_tf', perInstance, null],
    ['a timeframe of an instance that tried one', 'rsi_tf#2', perInstance, 'axis'],
    ['a timeframe on a slot job', 'rsi_tf', job(), 'axis'],
  ];
  it.each(cases)('%s', (_name, field, j, reason) => {
    expect(fieldIdle(field, j)).toBe(reason);
  });

  it.each([
    ['the coin timeframe', 0, 0, null],
    ['the hour the instance tried', HOUR, HOUR, null],
    ['a day it never tried', 86_400_000, 86_400_000, 'tf'],
    ['open below the hour', null, HOUR, null],
  ])('a stored timeframe range on %s', (_name, min, max, reason) => {
    expect(fieldIdle('rsi_tf', perInstance, { min, max })).toBe(reason);
  });

  const flagCases: [Flag, Partial<FilterJob>, string | null][] = [
    ['profit', { spot: true, rowRules: 0, lot: false }, null],
    ['passed', { spot: true, rowRules: 0, lot: false }, null],
    ['no_liq', { rowRules: 2 }, 'liq'],
    ['no_liq', { spot: true }, 'spot'],
    ['no_margin', { rowRules: 3 }, 'margin'],
    ['no_margin', { rowRules: 4 }, null],
    ['no_margin', { spot: true }, 'spot'],
    ['no_lot', { lot: false }, 'lot'],
    ['no_lot', {}, null],
  ];
  it.each(flagCases)('flag %s with %o', (flag, over, reason) => {
    expect(flagIdle(flag, job(over))).toBe(reason);
  });
});

describe('the rows query of the filters', () => {
  const on = (...names: Flag[]) => ({ ...defaultFilters().flags, profit: false, ...Object.fromEntries(names.map((n) => [n, true])) });
  it.each([
    ['the defaults ask for profitable rows only', filters(), job(), { only_profitable: true, only_passed: false, ranges: [] }],
    [
      'a monthly return is scaled by the in-sample days',
      filters({ ranges: [range('per_month', 2, 4)] }),
      job({ days: 90 }),
      { only_profitable: true, only_passed: false, ranges: [{ field: 'total_return_pct', min: 6, max: 12 }] },
    ],
    ['one bound leaves the other out', filters({ ranges: [range('orders', null, 9)] }), job(), { only_profitable: true, only_passed: false, ranges: [{ field: 'orders', max: 9 }] }],
    ['an idle take is kept but not sent', filters({ ranges: [range('tp_pct', 1, 2)] }), job({ exit: 'trailing' }), { only_profitable: true, only_passed: false, ranges: [] }],
    [
      'flags become 0..0 ranges after the column ranges',
      filters({ flags: on('passed', 'no_liq', 'no_margin', 'no_lot'), ranges: [range('orders', 3, 3)] }),
      job(),
      {
        only_profitable: false,
        only_passed: true,
        ranges: [
          { field: 'orders', min: 3, max: 3 },
          { field: 'liquidated', min: 0, max: 0 },
          { field: 'margin_skips', min: 0, max: 0 },
          { field: 'grid_cut', min: 0, max: 0 },
          { field: 'lot_skips', min: 0, max: 0 },
          { field: 'lot_cut', min: 0, max: 0 },
        ],
      },
    ],
    ['no margin shortfall before rules 4 sends nothing', filters({ flags: on('no_margin') }), job({ rowRules: 3 }), { only_profitable: false, only_passed: false, ranges: [] }],
    [
      'per-instance fields are named by position among all filters',
      filters({ ranges: [range('rsi_entry#2', 20, 30), range('macd_slow', 20, null), range('rsi_tf', HOUR, HOUR)] }),
      perInstance,
      {
        only_profitable: true,
        only_passed: false,
        ranges: [
          { field: 'e3_p2', min: 20, max: 30 },
          { field: 'e2_p2', min: 20 },
          { field: 'e1_tf', min: HOUR, max: HOUR },
        ],
      },
    ],
    ['a slot job sends flat names', filters({ ranges: [range('rsi_entry', 20, 30)] }), job(), { only_profitable: true, only_passed: false, ranges: [{ field: 'rsi_entry', min: 20, max: 30 }] }],
  ])('%s', (_name, f, j, expected) => {
    expect(filterQuery(f, j)).toEqual(expected);
  });
});

describe('the entry fields offered', () => {
  it('lists a per-instance job by instance, timeframes first, then the slot kinds it lacks', () => {
    const fields = entryMenuFields(perInstance);
    expect(fields.slice(0, 9)).toEqual(['rsi_tf', 'rsi_period', 'rsi_entry', 'macd_fast', 'macd_slow', 'macd_signal', 'macd_hist_pct', 'rsi_period#2', 'rsi_entry#2']);
    expect(fields).toContain('stoch_k');
    expect(fields).not.toContain('turtle_period');
  });

  it('lists every slot kind for a slot job', () => {
    expect(entryMenuFields(job())).toEqual([
      'rsi_period',
      'rsi_entry',
      'macd_fast',
      'macd_slow',
      'macd_signal',
      'macd_hist_pct',
      'stoch_k',
      'stoch_smooth',
      'stoch_entry',
      'sma_period',
      'roc_period',
      'roc_entry',
      'atr_pct_period',
      'atr_pct_entry',
      'dump_pct',
    ]);
  });
});
