// The Korrivane sweep form's model: its defaults, the target plans expanded
// here into the explicit take-profit sets the server sweeps, the combination
// count, the least account and the problem that stops a start.

import type { CandleType, FirstEntry, LineType, Sides } from '../strategy/korrivaneForm';
import { numberOf } from '../strategy/numbers';
import { defaultHoldoutPct } from '../stores/sweep';
import { axisValueLimit, rangeCount, span, type Range } from './sweepRange';

export interface TargetRange {
  price: Range;
  size: Range;
}

export interface TargetPlan {
  rest: boolean;
  targets: TargetRange[];
}

export interface KorrivaneAxes {
  sma_period: Range;
  band_pct: Range;
  stop_pct: Range;
  sides: Sides[];
  candle_types: CandleType[];
  line_types: LineType[];
  first_entry: FirstEntry;
}

export interface KorrivaneSweepState {
  symbol: string;
  interval: string;
  margin: number | string;
  leverage: number | string;
  deposit: number | string | null;
  oos_pct: number | string | null;
  axes: KorrivaneAxes;
  plans: TargetPlan[];
  window: { from_day: string; to_day: string };
}

export type TargetSet = { price_pct: number; size_pct: number }[];

export const korrivaneLimits = {
  values: axisValueLimit,
  periodMin: 2,
  periodMax: 5000,
  leverageMax: 10,
  plans: 5,
  targets: 5,
  sets: 3000,
  combos: 5_000_000,
  valuesPerTarget: 500,
  rawPerPlan: 20_000,
  windowDays: 30,
};
export const korrivaneWindowDays = 365;

export function korrivaneAxesDefaults(): KorrivaneAxes {
  return {
    sma_period: span(100, 2000, 100),
    band_pct: span(0.3, 1.5, 0.1),
    stop_pct: span(10, 10, 1),
    sides: ['both'],
    candle_types: ['heikin_ashi'],
    line_types: ['sma'],
    first_entry: 'flip_only',
  };
}

export function defaultPlans(): TargetPlan[] {
  return [
    { rest: true, targets: [] },
    { rest: false, targets: [{ price: span(0.5, 20, 0.5), size: span(50, 50, 10) }] },
  ];
}

const round6 = (x: number) => Math.round(x * 1e6) / 1e6;
const round2 = (x: number) => Math.round(x * 100) / 100;

// The values a target range contributes: at most 500, rounded to 6 decimals.
export function targetValues(r: Range): number[] {
  const n = Math.min(rangeCount(r), korrivaneLimits.valuesPerTarget);
  const min = numberOf(r.min) ?? 0;
  const step = numberOf(r.step) ?? 0;
  return Array.from({ length: n }, (_, i) => round6(min + i * step));
}

// Whether the last target of the plan takes what the others leave.
const takesRest = (plan: TargetPlan, i: number) => plan.rest && i === plan.targets.length - 1;

// Candidates before the share and price rules: 1 for a plan without targets.
export function planRawCount(plan: TargetPlan): number {
  let n = 1;
  plan.targets.forEach((t, i) => {
    n *= rangeCount(t.price) * (takesRest(plan, i) ? 1 : rangeCount(t.size));
  });
  return n;
}

export function expandPlan(plan: TargetPlan): TargetSet[] {
  if (plan.targets.length === 0) return [[]];
  if (planRawCount(plan) > korrivaneLimits.rawPerPlan) return [];
  const choices = plan.targets.map((t, i) => ({ prices: targetValues(t.price), sizes: takesRest(plan, i) ? [0] : targetValues(t.size) }));
  const out: TargetSet[] = [];
  const walk = (i: number, picked: { price_pct: number; size_pct: number }[]) => {
    if (i === choices.length) {
      const set = finish(plan, picked);
      if (set) out.push(set);
      return;
    }
    for (const price of choices[i]!.prices) {
      for (const size of choices[i]!.sizes) walk(i + 1, [...picked, { price_pct: price, size_pct: size }]);
    }
  };
  walk(0, []);
  return out;
}

function finish(plan: TargetPlan, picked: { price_pct: number; size_pct: number }[]): TargetSet | null {
  const set = picked.map((t) => ({ ...t }));
  if (plan.rest) {
    const others = set.slice(0, -1).reduce((sum, t) => sum + t.size_pct, 0);
    const rest = round6(100 - others);
    if (rest <= 0) return null;
    set[set.length - 1]!.size_pct = rest;
  } else if (set.reduce((sum, t) => sum + t.size_pct, 0) > 100.0001) {
    return null;
  }
  set.sort((a, b) => a.price_pct - b.price_pct);
  for (let i = 1; i < set.length; i++) if (!(set[i]!.price_pct > set[i - 1]!.price_pct)) return null;
  return set;
}

export function targetSets(plans: readonly TargetPlan[]): TargetSet[] {
  return plans.flatMap(expandPlan);
}

export function combinations(axes: KorrivaneAxes, plans: readonly TargetPlan[]): number {
  const raw = plans.reduce((sum, p) => sum + planRawCount(p), 0);
  return (
    rangeCount(axes.sma_period) *
    rangeCount(axes.band_pct) *
    rangeCount(axes.stop_pct) *
    Math.max(1, axes.sides.length) *
    Math.max(1, axes.candle_types.length) *
    Math.max(1, axes.line_types.length) *
    Math.max(1, raw)
  );
}

// The least account on which every order of a cycle is placed: the margin and
// a reserve of fees for the leverage and the sides.
export function minDeposit(margin: number, leverage: number, sides: readonly Sides[]): number {
  const s = sides.some((side) => side !== 'long_only') ? 1 : -1;
  return margin * (1 + (2 * Math.max(leverage, 1) + s) * 0.00055);
}

// The deposit a form counts with: a number above 0, else none.
export function depositInEffect(deposit: unknown): number | null {
  const n = numberOf(deposit);
  return n !== null && n > 0 ? n : null;
}

// A plan's new target: past the last one's farthest level.
export function nextTarget(plan: TargetPlan): TargetRange {
  const last = plan.targets[plan.targets.length - 1];
  const from = round2((last ? (numberOf(last.price.max) ?? 0) : 0) + 0.5);
  return { price: span(from, round2(from + 1), 0.5), size: span(30, 50, 10) };
}

// What stops a start, as data; the form's window problem and the coin's
// listing come before it.
export type KorrivaneProblem =
  | { key: 'budget' | 'leverage' | 'deposit_below' | 'axis_too_fine' | 'period_min' | 'period_max' | 'line' | 'band' | 'stop' | 'side' | 'candles' | 'empty' }
  | { key: 'level' | 'share'; n: number; target: number }
  | { key: 'plan_rest' | 'plan_sum'; n: number }
  | { key: 'sets'; n: number }
  | { key: 'too_many'; n: number };

export function korrivaneProblem(state: KorrivaneSweepState): KorrivaneProblem | null {
  const { axes, plans } = state;
  const margin = numberOf(state.margin);
  if (margin === null || !(margin > 0)) return { key: 'budget' };
  const leverage = numberOf(state.leverage);
  if (leverage === null || leverage < 1 || leverage > korrivaneLimits.leverageMax) return { key: 'leverage' };
  const deposit = depositInEffect(state.deposit);
  if (deposit !== null && deposit < margin) return { key: 'deposit_below' };
  if ([axes.sma_period, axes.band_pct, axes.stop_pct].some((r) => rangeCount(r) > korrivaneLimits.values)) return { key: 'axis_too_fine' };
  const below = (value: unknown, limit: number) => {
    const n = numberOf(value);
    return n !== null && n < limit;
  };
  if (below(axes.sma_period.min, korrivaneLimits.periodMin)) return { key: 'period_min' };
  const periodMax = numberOf(axes.sma_period.max);
  if (periodMax !== null && periodMax > korrivaneLimits.periodMax) return { key: 'period_max' };
  if (axes.line_types.length === 0) return { key: 'line' };
  if (below(axes.band_pct.min, 0)) return { key: 'band' };
  const stop = numberOf(axes.stop_pct.min);
  if (stop !== null && stop <= 0) return { key: 'stop' };
  if (axes.sides.length === 0) return { key: 'side' };
  if (axes.candle_types.length === 0) return { key: 'candles' };
  for (const [p, plan] of plans.entries()) {
    for (const [k, target] of plan.targets.entries()) {
      if (badTargetRange(target.price)) return { key: 'level', n: p + 1, target: k + 1 };
      if (!takesRest(plan, k) && badTargetRange(target.size)) return { key: 'share', n: p + 1, target: k + 1 };
    }
    if (plan.targets.length > 0 && expandPlan(plan).length === 0) return { key: plan.rest ? 'plan_rest' : 'plan_sum', n: p + 1 };
  }
  const raw = plans.reduce((sum, p) => sum + planRawCount(p), 0);
  if (raw > korrivaneLimits.sets) return { key: 'sets', n: raw };
  const n = combinations(axes, plans);
  if (n === 0) return { key: 'empty' };
  if (n > korrivaneLimits.combos) return { key: 'too_many', n };
  return null;
}

function badTargetRange(r: Range): boolean {
  const min = numberOf(r.min);
  const max = numberOf(r.max);
  const step = numberOf(r.step);
  return min === null || max === null || step === null || !(min > 0) || max < min || !(step > 0);
}

// The request `daemon_sweep_korrivane` sends.
export function korrivaneRequest(state: KorrivaneSweepState, window: { from_ms: number; to_ms: number }): Record<string, unknown> {
  const num = (r: Range) => ({ min: numberOf(r.min) ?? NaN, max: numberOf(r.max) ?? NaN, step: numberOf(r.step) ?? NaN });
  const oos = numberOf(state.oos_pct) ?? 0;
  return {
    symbol: state.symbol.trim().toUpperCase(),
    interval: state.interval,
    from_ms: window.from_ms,
    to_ms: window.to_ms,
    axes: {
      sma_period: num(state.axes.sma_period),
      band_pct: num(state.axes.band_pct),
      stop_pct: num(state.axes.stop_pct),
      sides: [...state.axes.sides],
      candle_types: [...state.axes.candle_types],
      line_types: [...state.axes.line_types],
      first_entry: state.axes.first_entry,
      target_sets: targetSets(state.plans),
    },
    margin: numberOf(state.margin) ?? NaN,
    leverage: numberOf(state.leverage) ?? NaN,
    deposit: depositInEffect(state.deposit),
    oos_pct: Math.min(60, Math.max(0, oos)),
  };
}

export function korrivaneDefaultsState(symbol: string, interval: string, window: { from_day: string; to_day: string }): KorrivaneSweepState {
  return {
    symbol,
    interval,
    margin: 100,
    leverage: 1,
    deposit: 1000,
    oos_pct: defaultHoldoutPct,
    axes: korrivaneAxesDefaults(),
    plans: defaultPlans(),
    window,
  };
}
