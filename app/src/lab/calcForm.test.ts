import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import { newFilter } from '../strategy/filters';
import { addCalcFilter, calcDefaults, calcFormKey, calcRequest, maxOrdersOutside, readCalcForm, removeCalcFilter } from './calcForm';
import { barsDuration, calcRefusalText, curveX, curveY, selectedTake, type ReadyOutcome } from './calcResults';

const now = Date.UTC(2026, 2, 14, 10, 30);
const window = { from_ms: 1, to_ms: 2 };

beforeEach(() => localStorage.clear());
afterEach(() => {
  i18n.global.locale.value = 'ru';
});

describe('the calculator request', () => {
  it('carries no entry without filters', () => {
    expect(calcRequest(calcDefaults('btcusdt', '15', now), 'pro', window)).toEqual({
      symbol: 'BTCUSDT',
      interval: '15',
      margin: 1000,
      max_orders: 24,
      min_gap_pct: 0.3,
      from_ms: 1,
      to_ms: 2,
    });
  });

  it.each([
    ['an RSI on the coin interval as the slot object', 'pro', null, { rsi: { period: 14, entry_below: 30 } }],
    ['an RSI on a larger interval as a list with its interval', 'pro', '60', [{ kind: 'rsi', period: 14, entry_below: 30, tf: '60' }]],
    ['the lite window on the coin interval', 'lite', '60', { rsi: { period: 14, entry_below: 30 } }],
  ] as const)('sends %s', (_, mode, tf, entry) => {
    const state = calcDefaults('BTCUSDT', '15', now);
    state.filters = [newFilter('rsi', tf)];
    expect(calcRequest(state, mode, window).entry).toEqual(entry);
  });

  it('remembers a removed filter for the next of its kind', () => {
    const state = calcDefaults('BTCUSDT', '15', now);
    addCalcFilter(state, 'sma');
    addCalcFilter(state, 'rsi');
    state.filters[0]!.period = 9;
    removeCalcFilter(state, state.filters[0]!);
    addCalcFilter(state, 'rsi');
    expect(state.filters.map((f) => [f.kind, f.period])).toEqual([
      ['rsi', 9],
      ['sma', 50],
    ]);
  });

  it.each([
    [31, true],
    [30, false],
    [2, false],
    [1, true],
    ['', true],
  ])('max orders %s is outside: %s', (value, outside) => {
    expect(maxOrdersOutside(value)).toBe(outside);
  });
});

describe('the stored calculator form', () => {
  const store = (value: unknown) => localStorage.setItem(calcFormKey, JSON.stringify(value));

  it('ignores a version it does not know', () => {
    store({ v: 3, req: { margin: 5 } });
    expect(readCalcForm('BTCUSDT', '15', now).req.margin).toBe(1000);
  });

  it('reads the first form: flat values and the kinds switched on', () => {
    store({ v: 1, req: { margin: 700, symbol: 'DOGEUSDT' }, values: { rsi_period: 9, macd_hist: 0.3, stoch_k: 'x' }, active: { macd: true, rsi: false } });
    const state = readCalcForm('BTCUSDT', '15', now);
    expect(state.req).toMatchObject({ symbol: 'BTCUSDT', margin: 700 });
    expect(state.memory).toEqual({ rsi: { period: 9 }, macd: { hist_below_pct: 0.3 } });
    expect(state.filters).toEqual([{ kind: 'macd', tf: null, fast: 12, slow: 26, signal: 9, hist_below_pct: 0.3 }]);
  });

  it('reads the current form, sorted, without intervals that no longer fit', () => {
    store({ v: 2, req: {}, filters: [{ kind: 'sma', tf: '60', period: 20 }, { kind: 'dump', drop_pct: 3 }, { kind: 'rsi', tf: '15', period: 7, entry_below: 25 }] });
    const state = readCalcForm('BTCUSDT', '15', now);
    expect(state.filters).toEqual([
      { kind: 'rsi', tf: null, period: 7, entry_below: 25 },
      { kind: 'sma', tf: '60', period: 20 },
    ]);
  });
});

describe('calculator results', () => {
  it.each([
    [100, '1', '1.7 h'],
    [80, '1', '80 min'],
    [47 * 4, '15', '47 h'],
    [48 * 4, '15', '2.0 d'],
    [200, '15', '2.1 d'],
    [3, 'D', '3.0 d'],
    [10, 'x', '50 min'],
  ])('%s bars of %s read as %s', (bars, interval, text) => {
    i18n.global.locale.value = 'en';
    expect(barsDuration(bars, interval)).toBe(text);
  });

  it('draws depths past 50% at the right edge', () => {
    expect([curveX(0), curveX(25), curveX(50), curveX(70)]).toEqual([60, 295, 530, 530]);
    expect([curveY(1), curveY(0)]).toEqual([40, 190]);
  });

  it('words every refusal', () => {
    i18n.global.locale.value = 'en';
    expect(calcRefusalText({ kind: 'budget_too_small', need: 12.345 })).toBe('The deposit does not even buy the base order: 12.35 is the minimum.');
    expect(calcRefusalText({ kind: 'too_few_points', points: 3 })).toContain('Only 3 cycles');
    expect(calcRefusalText({ kind: 'not_enough_history', bars: 10, need: 20 })).toContain('holds 10 bars');
  });

  it('shows the chosen take, else the outcome pick, else the first', () => {
    const outcome = { picked: 1, takes: [{ tp_pct: 1 }, { tp_pct: 2 }] } as unknown as ReadyOutcome;
    expect(selectedTake(outcome, 0)?.tp_pct).toBe(1);
    expect(selectedTake(outcome, 5)?.tp_pct).toBe(2);
    expect(selectedTake({ ...outcome, picked: 9 }, 5)?.tp_pct).toBe(1);
  });
});
