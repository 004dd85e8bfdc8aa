import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setLocale } from '../i18n';
import type { JobView } from '../stores/sweep';
import { placeUnder } from './floatPlacement';
import { countsCell } from './resultCells';
import { talvorColumns } from './talvorResultColumns';
import { filterJobOf, talvorFacts, talvorRulesNote } from './talvorResultFacts';
import { powerOutOfRange, savedTalvorKeys, talvorCombo, talvorIdentityKey, talvorLabParams } from './talvorLabRow';

const DAY = 86_400_000;
const T0 = Date.UTC(2026, 5, 1);

function job(request: Record<string, unknown>, fields: Partial<JobView> = {}): JobView {
  return { id: 1, kind: 'sweep', status: 'done', progress: 100, stage: '', params_json: JSON.stringify(request), ...fields };
}
const base = { symbol: 'BTCUSDT', interval: '15', from_ms: T0, to_ms: T0 + 90 * DAY, margin: 1000, axes: { grid_shape: 'power', exit_mode: 'fixed', entry: { rsi: { period: { min: 10, max: 20, step: 2 } } } } };
const perInstance = { ...base, axes: { ...base.axes, entry: [{ kind: 'rsi', tfs: [null, '60'] }, { kind: 'atr_pct', above: true }, { kind: 'rsi' }] } };

const row = (over: Record<string, unknown> = {}) => ({
  entry: { rsi: { period: 14, entry_below: 30 } },
  tp_pct: 1.5,
  orders: 8,
  coverage_pct: 30,
  multiplier_pct: 20,
  log_coef: 0,
  power_coef: 1.4,
  grid_shape: 'power',
  exit_mode: 'fixed',
  exit_base: 'average',
  total_return_pct: 12,
  net_profit: 120,
  win_rate_pct: 80,
  max_drawdown_pct: 9,
  ...over,
});

beforeEach(() => setLocale('en', false));
afterEach(() => setLocale('ru', false));

describe('the facts of a job', () => {
  it('reads the window, the in-sample days and the simulation from the request', () => {
    const facts = talvorFacts(job({ ...base, margin_usdt: 5, leverage: 3, deposit: 0, reinvest: true, reinvest_pct: 250 }, { insample_to_ms: T0 + 81 * DAY }));
    expect(facts).toMatchObject({ spanDays: 90, days: 81, budget: 1000, leverage: 3, deposit: null, reinvest: true, reinvestPct: 100, gridShape: 'power', perInstance: false });
  });

  it('takes the window from the stage while the job runs, and reads a broken request as no facts', () => {
    const running = talvorFacts(job({ ...base, from_ms: T0 - 10 * DAY }, { stage_params: { data_from_ms: T0, insample_to_ms: T0 + 30 * DAY } }));
    expect([running.fromMs, running.days]).toEqual([T0, 30]);
    expect(talvorFacts(job({}, { params_json: '{' }))).toMatchObject({ symbol: '', days: null, budget: 0 });
  });

  it('counts a job without entry axes as one RSI card in slot form', () => {
    const facts = talvorFacts(job({ ...base, axes: { rsi_period: { min: 7, max: 21, step: 7 } } }));
    expect(facts.cards.map((c) => c.kind)).toEqual(['rsi']);
    expect(facts.perInstance).toBe(false);
  });

  it.each([
    ['no rules', {}, false, 'sweep.results.old_rules'],
    ['leverage before rules 3', { leverage: 3, row_rules: 2 }, true, 'sweep.results.no_liq_rules'],
    ['rules 3', { row_rules: 3 }, true, 'sweep.results.no_margin_rules'],
    ['reinvest before rules 5', { reinvest: true, row_rules: 4 }, true, 'sweep.results.old_reinvest_rules'],
    ['rules 5', { row_rules: 5 }, true, 'sweep.results.no_lot_rules'],
    ['a lot fallback', { row_rules: 6, lot_fallback: true }, true, 'sweep.results.lot_fallback'],
    ['current rules', { row_rules: 6 }, true, null],
  ])('rules note: %s', (_name, over, hasRules, note) => {
    expect(talvorRulesNote(talvorFacts(job({ ...base, ...over })), hasRules)).toBe(note);
  });

  it('describes a per-instance job to the filters with its timeframes in milliseconds', () => {
    const described = filterJobOf(talvorFacts(job(perInstance)));
    expect(described.entry.perInstance).toBe(true);
    expect(described.entry.instances.map((i) => [i.kind, i.tfMs, i.above])).toEqual([
      ['rsi', [0, 3_600_000], false],
      ['rsi', [0], false],
      ['atr_pct', [0], true],
    ]);
  });
});

describe('the columns', () => {
  const keys = (request: Record<string, unknown>, narrow = false) => talvorColumns(talvorFacts(job(request)), narrow).map((c) => c.key);

  it('key each column by what the server sorts by, the monthly return by the profit', () => {
    expect(keys(base)).toEqual([
      'rsi_period',
      'rsi_entry',
      'tp_pct',
      'orders',
      'coverage_pct',
      'multiplier_pct',
      'log_coef',
      'total_return_pct',
      'net_profit',
      'closed_trades',
      'win_rate_pct',
      'profit_factor',
      'max_drawdown_pct',
      'max_trade_days',
      'open_trade_days',
      'open_trade_pnl_pct',
      'min_liq_dist_pct',
      'margin_skips',
      'lot_skips',
      'oos_return_pct',
      'recovery_factor',
    ]);
  });

  it('key per-instance entry columns by card and parameter, a timeframe column only where two were tried', () => {
    expect(keys(perInstance).slice(0, 7)).toEqual(['e1_tf', 'e1_p1', 'e1_p2', 'e2_p1', 'e2_p2', 'e3_p1', 'e3_p2']);
    const headers = talvorColumns(talvorFacts(job(perInstance)), false).map((c) => c.header);
    expect(headers.slice(0, 7)).toEqual(['TF', 'Period', 'Entry<', 'Period', 'Entry<', 'Period', 'Entry>']);
  });

  it('split trailing shows arming and callback, and the narrow layout pins the returns in front', () => {
    expect(keys({ ...base, axes: { ...base.axes, exit_mode: 'trailing', trail_linked: false } })).toContain('trail_distance_pct');
    expect(keys(base, true).slice(0, 3)).toEqual(['net_profit', 'total_return_pct', 'rsi_period']);
  });

  const cell = (key: string, over: Record<string, unknown>, request: Record<string, unknown> = base) =>
    talvorColumns(talvorFacts(job(request)), false).find((c) => c.key === key)!.value(row(over));

  it.each([
    ['a 12% return over 90 days', 'net_profit', {}, '≈4.0%'],
    ['a loss with a true minus', 'total_return_pct', { total_return_pct: -3.25 }, '−3.3%'],
    ['the power of the power shape', 'log_coef', {}, '^1.4'],
    ['the offset of the offset shape', 'log_coef', { grid_shape: 'offset', log_coef: 0.35 }, '0.35'],
    ['margin without skips or cuts', 'margin_skips', { margin_skips: 0, grid_cut: 0 }, '0'],
    ['margin with skips and cuts', 'margin_skips', { margin_skips: 2, grid_cut: 1 }, '2 / 1'],
    ['lot not counted', 'lot_skips', { lot_skips: null }, '—'],
    ['a liquidated row', 'min_liq_dist_pct', { liquidated: true, liq_ts_ms: Date.UTC(2026, 6, 9) }, 'liq. 09 Jul 2026'],
    ['a liquidated holdout', 'oos_return_pct', { oos_return_pct: -40, oos_liquidated: true }, '−40.0% · liq.'],
    ['unclosed for 0 days', 'open_trade_days', { open_trade_days: 0 }, '—'],
    ['unclosed at 0%', 'open_trade_pnl_pct', { open_trade_pnl_pct: 0 }, '0'],
    ['an entry field the row lacks', 'rsi_entry', { entry: { sma: { period: 5 } }, rsi_period: 0 }, '—'],
  ])('%s', (_name, key, over, text) => {
    expect(cell(key, over)).toBe(text);
  });

  it('writes the longest trade in days in the language the columns were made in', () => {
    expect(cell('max_trade_days', { max_trade_days: 14.5 })).toBe('14.5 d');
    setLocale('ru', false);
    expect(cell('max_trade_days', { max_trade_days: 14.5 })).toBe('14,5 дн');
  });

  it('counts the legacy RSI pair of a row without entry filters', () => {
    expect(cell('rsi_period', { entry: undefined, rsi_period: 21, rsi_entry: 25 })).toBe('21');
  });
});

describe('a row in the Lab', () => {
  const facts = talvorFacts(job(base));

  it('saves its configuration with the budget, and finds it among favourites saved as "15m"', () => {
    const params = talvorLabParams(row(), facts);
    expect(params).toEqual({ rsi_period: 14, rsi_entry: 30, dca_tp_pct: 1.5, dca_orders: 8, dca_coverage_pct: 30, dca_multiplier_pct: 20, dca_power_coef: 1.4, dca_log_coef: 0, dca_budget_usdt: 1000 });
    const favourite = { favorite_id: 9, symbol: 'BTCUSDT', strategy_id: 'rsi_mr', timeframe: '15m', optimization_period_days: 90, params: { ...params, dca_coverage_pct: 30.0000001 } };
    const keys = savedTalvorKeys([favourite, { ...favourite, favorite_id: 10, optimization_period_days: 30 }], facts);
    expect([...keys.values()]).toEqual([9]);
    expect(keys.get(talvorIdentityKey(params, '15'))).toBe(9);
  });

  it('tells trailing and breakeven configurations apart', () => {
    const plain = talvorIdentityKey(talvorLabParams(row(), facts), '15');
    const trailing = talvorIdentityKey(talvorLabParams(row({ exit_mode: 'trailing', trail_activation_pct: 1, trail_distance_pct: 0.5 }), facts), '15');
    const breakeven = talvorIdentityKey(talvorLabParams(row({ exit_base: 'breakeven' }), facts), '15');
    expect(new Set([plain, trailing, breakeven]).size).toBe(3);
  });

  it('sends the combo with the in-sample window when it is known', () => {
    const withEnd = talvorFacts(job({ ...base, deposit: 500 }, { insample_to_ms: T0 + 81 * DAY }));
    const combo = talvorCombo(row(), withEnd);
    expect(combo).toMatchObject({ optimization_period_days: 81, timeframe: '15', candle_start_ms: T0, candle_end_ms: T0 + 90 * DAY });
    expect(combo.report).toEqual({ source: 'ostel-talvor', metrics: row(), window: { from_ms: T0, to_ms: T0 + 81 * DAY }, sim: { margin: 1000, leverage: 1, reinvest: false, deposit: 500 } });
    expect((talvorCombo(row(), facts).report as Record<string, unknown>).window).toBeUndefined();
  });

  it.each([
    [0.1, null],
    [2.9, null],
    [3.2, 3.2],
    [0.05, 0.05],
  ])('a power of %s is refused: %s', (power, refused) => {
    expect(powerOutOfRange(row({ power_coef: power }), facts)).toBe(refused);
  });
});

describe('floating panels', () => {
  const view = { width: 800, height: 600 };
  it.each([
    ['under the anchor, left-aligned', { left: 100, top: 50, right: 160, bottom: 70 }, { left: 100, top: 76 }],
    ['moved left when too wide', { left: 700, top: 50, right: 760, bottom: 70 }, { left: 492, top: 76 }],
    ['above the anchor when too low', { left: 100, top: 500, right: 160, bottom: 520 }, { left: 100, top: 294 }],
  ])('%s', (_name, anchor, at) => {
    expect(placeUnder(anchor, { width: 300, height: 200 }, view)).toEqual(at);
  });
});

describe('skip counts', () => {
  it('read "—" when not counted', () => {
    expect(countsCell(null, 3)).toBe('—');
  });
});
