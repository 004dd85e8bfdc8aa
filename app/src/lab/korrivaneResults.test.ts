import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setLocale } from '../i18n';
import type { JobView } from '../stores/sweep';
import {
  korrivaneColumns,
  korrivaneCombo,
  korrivaneFacts,
  korrivaneNotes,
  korrivaneQuery,
  korrivaneRowKey,
  savedKorrivaneKeys,
  targetsText,
} from './korrivaneResults';

const DAY = 86_400_000;
const T0 = Date.UTC(2026, 0, 1);
const request = { symbol: 'ETHUSDT', interval: '60', from_ms: T0, to_ms: T0 + 100 * DAY, margin: 100, leverage: 3, oos_pct: 10, row_rules: 4 };
const job = (over: Record<string, unknown> = {}, fields: Partial<JobView> = {}): JobView => ({
  id: 3,
  kind: 'sweep_korrivane',
  status: 'done',
  progress: 100,
  stage: '',
  params_json: JSON.stringify({ ...request, ...over }),
  ...fields,
});
const SETS = [[], [{ price_pct: 1.5, size_pct: 50 }, { price_pct: 3, size_pct: 50 }]];
const row = (over: Record<string, unknown> = {}) => ({
  sma_period: 200,
  line_type: 'sma',
  band_pct: 0.5,
  stop_pct: 2,
  sides: 'both',
  candle_type: 'heikin_ashi',
  target_set: 1,
  first_entry: 'flip_only',
  net_profit: 12,
  total_return_pct: 12.345,
  win_rate_pct: 55,
  max_drawdown_pct: 7,
  ...over,
});

beforeEach(() => setLocale('en', false));
afterEach(() => setLocale('ru', false));

describe('the Korrivane rows query', () => {
  it.each([
    ['the first page', ['profit', true, 0, false, 0], { sort: 'profit', desc: true, offset: 0, limit: 50, only_profitable: false, only_passed: false, min_trades: 0 }],
    ['a negative least number of trades', ['trades', false, 50, true, -4], { sort: 'trades', desc: false, offset: 50, limit: 50, only_profitable: true, only_passed: false, min_trades: 0 }],
    ['a field left unreadable', ['profit', true, 0, false, Number.NaN], { min_trades: 0 }],
  ] as const)('%s', (_name, [sort, desc, offset, profitable, trades], expected) => {
    expect(korrivaneQuery(sort, desc, offset, profitable, trades)).toMatchObject(expected);
    expect(korrivaneQuery(sort, desc, offset, profitable, trades)).not.toHaveProperty('ranges');
  });
});

describe('Korrivane notes', () => {
  it.each([
    ['rules 2 with leverage 3 tells of the margin, not of liquidation', { row_rules: 2 }, ['sweep.results.no_margin_rules']],
    ['rules 1 with leverage 3', { row_rules: 1 }, ['sweep.results.no_liq_rules']],
    ['an old holdout', { row_rules: 0, leverage: 1 }, ['kr.res.old_holdout', 'sweep.results.no_margin_rules']],
    ['rules 3', { row_rules: 3 }, ['sweep.results.no_lot_rules']],
    ['a lot fallback', { lot_fallback: true }, ['sweep.results.lot_fallback']],
    ['current rules', {}, []],
  ])('%s', (_name, over, notes) => {
    expect(korrivaneNotes(korrivaneFacts(job(over)))).toEqual(notes);
  });
});

describe('Korrivane cells', () => {
  const cells = (over: Record<string, unknown> = {}) =>
    Object.fromEntries(korrivaneColumns(korrivaneFacts(job()), SETS).map((c) => [c.key, c.value(row(over))]));

  it('write a row as the table shows it', () => {
    expect(cells({ line_type: 'hma', lot_skips: 2, targets_cut: 1, margin_skips: null, oos_return_pct: -1.25 })).toMatchObject({
      line: 'HMA',
      sma: '200',
      band: '±0.5%',
      stop: '2%',
      sides: 'both',
      candles: 'HA',
      targets: '+1.5/50% +3/50%',
      profit: '12.35%',
      margin: '—',
      lot: '2 / 1',
      oos: '−1.3%',
    });
  });

  it.each([
    ['an empty set', [], 'none'],
    ['no set at all', undefined, 'none'],
  ])('targets of %s read "none"', (_name, set, text) => {
    expect(targetsText(set)).toBe(text);
  });

  it('name unknown sides as they came, and regular candles', () => {
    expect(cells({ sides: 'sideways', candle_type: 'japanese', line_type: undefined })).toMatchObject({ sides: 'sideways', candles: 'regular', line: 'SMA' });
  });
});

describe('a Korrivane row in the Lab', () => {
  const facts = korrivaneFacts(job({}, { insample_to_ms: T0 + 90 * DAY }));

  it('saves an HMA row with its line type and an SMA row without one', () => {
    const hma = korrivaneCombo(row({ line_type: 'hma' }), facts, SETS);
    expect(hma).toMatchObject({ strategy_id: 'korrivane', candle_type: 'heikin_ashi', timeframe: '60m', optimization_period_days: 90, candle_interval: '60' });
    expect(hma.params).toEqual({
      sma_period: 200,
      band_pct: 0.5,
      stop_pct: 2,
      kr_line_type: 'hma',
      kr_first_entry: 'flip_only',
      kr_sides: 'both',
      kr_targets: SETS[1],
      kr_margin: 100,
      kr_leverage: 3,
    });
    expect(korrivaneCombo(row(), facts, SETS).params).not.toHaveProperty('kr_line_type');
    expect(hma.report).toMatchObject({ strategy: 'korrivane', targets: SETS[1], window: { from_ms: T0, to_ms: T0 + 90 * DAY }, sim: { margin: 100, leverage: 3, reinvest: false } });
  });

  it('finds a saved row again, whether the site names its candles "HA" or "heikin_ashi"', () => {
    const params = korrivaneCombo(row(), facts, SETS).params;
    const saved = (id: number, candle_type: string) => ({ favorite_id: id, symbol: 'ETHUSDT', strategy_id: 'korrivane', timeframe: '60m', optimization_period_days: 90, candle_type, params });
    const key = korrivaneRowKey(row(), SETS);
    expect(savedKorrivaneKeys([saved(1, 'HA')], facts).get(key)).toBe(1);
    expect(savedKorrivaneKeys([saved(2, 'heikin_ashi')], facts).get(key)).toBe(2);
    expect(savedKorrivaneKeys([saved(3, 'japanese')], facts).get(key)).toBeUndefined();
    expect(savedKorrivaneKeys([{ ...saved(4, 'HA'), optimization_period_days: 100 }], facts).size).toBe(0);
  });
});
