import { beforeEach, describe, expect, it } from 'vitest';
import { combinations, defaultPlans, expandPlan, korrivaneAxesDefaults, korrivaneProblem, minDeposit, targetSets, targetValues, type TargetPlan } from './korrivaneSweep';
import { applyKorrivaneSeed, korrivaneFormKey, readKorrivaneForm } from './korrivaneSweepStored';
import { fixed, span } from './sweepRange';

const now = Date.UTC(2026, 2, 14, 10, 30);

describe('target plans', () => {
  it('give 41 sets and 10,660 combinations by default', () => {
    const sets = targetSets(defaultPlans());
    expect(sets).toHaveLength(41);
    expect(sets[0]).toEqual([]);
    expect(sets[1]).toEqual([{ price_pct: 0.5, size_pct: 50 }]);
    expect(combinations(korrivaneAxesDefaults(), defaultPlans())).toBe(20 * 13 * 41);
  });

  it('give the remainder target what the others leave, never what was typed', () => {
    const plan: TargetPlan = { rest: true, targets: [{ price: fixed(1), size: span(30, 40, 10) }, { price: fixed(2), size: fixed(99) }] };
    expect(expandPlan(plan)).toEqual([
      [{ price_pct: 1, size_pct: 30 }, { price_pct: 2, size_pct: 70 }],
      [{ price_pct: 1, size_pct: 40 }, { price_pct: 2, size_pct: 60 }],
    ]);
  });

  it.each<[string, TargetPlan, number]>([
    ['two targets at the same distance', { rest: false, targets: [{ price: fixed(1), size: fixed(20) }, { price: span(1, 2, 1), size: fixed(20) }] }, 1],
    ['shares over the position', { rest: false, targets: [{ price: fixed(1), size: span(50, 60, 10) }, { price: fixed(2), size: fixed(50) }] }, 1],
    ['the first share takes it all', { rest: true, targets: [{ price: fixed(1), size: fixed(100) }, { price: fixed(2), size: fixed(1) }] }, 0],
    ['too many raw candidates', { rest: false, targets: [{ price: span(0.01, 200, 0.01), size: span(1, 2, 1) }] }, 0],
  ])('drop candidates: %s', (_, plan, n) => {
    expect(expandPlan(plan)).toHaveLength(n);
  });

  it('take at most 500 values from one range', () => {
    expect(targetValues(span(0.1, 60, 0.1))).toHaveLength(500);
    expect(targetValues(span(0.1, 0.3, 0.1))).toEqual([0.1, 0.2, 0.3]);
  });
});

describe('the problem that stops a start', () => {
  const state = (change: (s: ReturnType<typeof readKorrivaneForm>) => void = () => {}) => {
    localStorage.clear();
    const s = readKorrivaneForm('BTCUSDT', '60', now);
    change(s);
    return korrivaneProblem(s);
  };
  it.each<[string, (s: ReturnType<typeof readKorrivaneForm>) => void, unknown]>([
    ['none for the defaults', () => {}, null],
    ['no budget', (s) => (s.margin = ''), { key: 'budget' }],
    ['leverage 11', (s) => (s.leverage = 11), { key: 'leverage' }],
    ['a deposit below the margin', (s) => (s.deposit = 50), { key: 'deposit_below' }],
    ['an axis of 20,000 values', (s) => (s.axes.band_pct = span(0, 2, 0.0001)), { key: 'axis_too_fine' }],
    ['a period of 1', (s) => (s.axes.sma_period = span(1, 10, 1)), { key: 'period_min' }],
    ['a period of 6000', (s) => (s.axes.sma_period = span(100, 6000, 100)), { key: 'period_max' }],
    ['no line type', (s) => (s.axes.line_types = []), { key: 'line' }],
    ['a negative buffer', (s) => (s.axes.band_pct = span(-0.1, 1, 0.1)), { key: 'band' }],
    ['a stop of 0', (s) => (s.axes.stop_pct = span(0, 5, 1)), { key: 'stop' }],
    ['no side', (s) => (s.axes.sides = []), { key: 'side' }],
    ['no candles', (s) => (s.axes.candle_types = []), { key: 'candles' }],
    ['a bad level range', (s) => (s.plans[1]!.targets[0]!.price = span(2, 1, 1)), { key: 'level', n: 2, target: 1 }],
    ['a bad share range', (s) => (s.plans[1]!.targets[0]!.size = span(10, 20, 0)), { key: 'share', n: 2, target: 1 }],
    ['a remainder plan without sets', (s) => s.plans.push({ rest: true, targets: [{ price: fixed(1), size: fixed(100) }, { price: fixed(2), size: fixed(1) }] }), { key: 'plan_rest', n: 3 }],
    ['a plan whose shares sum past 100', (s) => s.plans.push({ rest: false, targets: [{ price: fixed(1), size: fixed(60) }, { price: fixed(2), size: fixed(60) }] }), { key: 'plan_sum', n: 3 }],
    ['over 3,000 sets', (s) => (s.plans[1]!.targets[0]!.size = span(1, 100, 1)), { key: 'sets', n: 1 + 40 * 100 }],
    ['an empty grid', (s) => (s.axes.stop_pct = span(5, 1, 1)), { key: 'empty' }],
    ['too many combinations', (s) => Object.assign(s.axes, { sma_period: span(2, 5000, 1), band_pct: span(0.1, 3, 0.1) }), { key: 'too_many', n: 4999 * 30 * 41 }],
  ])('%s', (_, change, problem) => {
    expect(state(change)).toEqual(problem);
  });
});

describe('the least account', () => {
  it.each([
    [100, 1, ['long_only'] as const, 100.055],
    [100, 1, ['both'] as const, 100 * (1 + 3 * 0.00055)],
    [1000, 5, ['short_only'] as const, 1000 * (1 + 11 * 0.00055)],
  ])('margin %s, leverage %s, sides %s', (margin, leverage, sides, need) => {
    expect(minDeposit(margin, leverage, [...sides])).toBeCloseTo(need, 9);
  });
});

describe('the stored Korrivane form', () => {
  beforeEach(() => localStorage.clear());
  const store = (value: unknown) => localStorage.setItem(korrivaneFormKey, JSON.stringify(value));

  it('keeps the default money of an older form', () => {
    store({ money_v: 1, margin: 5, deposit: 7, leverage: 3 });
    expect(readKorrivaneForm('BTCUSDT', '60', now)).toMatchObject({ margin: 100, deposit: 1000, leverage: 3 });
  });

  it('takes the money of the current form and merges ranges field by field', () => {
    store({ money_v: 2, margin: 500, deposit: 'x', axes: { band_pct: { min: 0.5 }, sides: ['long_only', 'up'] }, plans: [[{ price: { min: 1, max: 2, step: 1 }, size: { min: 50, max: 50, step: 1 } }]] });
    const s = readKorrivaneForm('spot:ETHUSDT', '60', now);
    expect(s).toMatchObject({ symbol: 'ETHUSDT', margin: 500, deposit: null });
    expect(s.axes.band_pct).toEqual({ min: 0.5, max: 1.5, step: 0.1 });
    expect(s.axes.sides).toEqual(['long_only']);
    expect(s.plans).toEqual([{ rest: true, targets: [{ price: span(1, 2, 1), size: span(50, 50, 1) }] }]);
  });

  it('takes a seed: fixed targets, the remainder when they add up to the position', () => {
    const s = readKorrivaneForm('BTCUSDT', '60', now);
    applyKorrivaneSeed(s, { symbol: 'SOLUSDT', margin: 300, targets: [{ price_pct: 2, size_pct: 40 }, { price_pct: 5, size_pct: 60 }], fromDay: '2025-01-01', toDay: '2025-06-01' });
    expect(s).toMatchObject({ symbol: 'SOLUSDT', margin: 300, deposit: 3000, window: { from_day: '2025-01-01', to_day: '2025-06-01' } });
    expect(s.plans).toEqual([{ rest: true, targets: [{ price: fixed(2), size: fixed(40) }, { price: fixed(5), size: fixed(60) }] }]);
  });
});
