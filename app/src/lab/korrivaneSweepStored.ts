// The Korrivane sweep form between openings (local storage, older forms
// converted, damaged values dropped for the defaults) and the seed the report
// view hands it.

import { CANDLE_TYPES, defaultDeposit, FIRST_ENTRIES, LINE_TYPES, SIDES } from '../strategy/korrivaneForm';
import { isRecord, numberOf } from '../strategy/numbers';
import { baseSymbol, normalizeSymbol } from '../lib/symbols';
import { readStored, writeStored } from '../lib/storage';
import { isoDay } from './dayWindow';
import { fixed, type Range } from './sweepRange';
import {
  korrivaneDefaultsState,
  korrivaneWindowDays,
  type KorrivaneAxes,
  type KorrivaneSweepState,
  type TargetPlan,
  type TargetRange,
} from './korrivaneSweep';
import { defaultWindow, storedWindow } from './talvorSweepStored';

export const korrivaneFormKey = 'talvor.sweep.korrivane.form';

// The chart's coin as a perpetual: its base symbol.
export function perpetualOf(symbol: string): string {
  return normalizeSymbol(baseSymbol(normalizeSymbol(symbol)));
}

export function korrivaneFresh(symbol: string, interval: string, now = Date.now()): KorrivaneSweepState {
  return korrivaneDefaultsState(perpetualOf(symbol), interval, defaultWindow(korrivaneWindowDays, now));
}

export function writeKorrivaneForm(state: KorrivaneSweepState, deposit: number | null, now = Date.now()): void {
  const stored = {
    axes: state.axes,
    plans: state.plans,
    margin: state.margin,
    leverage: state.leverage,
    deposit,
    money_v: 2,
    oos_pct: state.oos_pct,
    window: { ...state.window, saved_day: isoDay(now) },
  };
  writeStored(korrivaneFormKey, JSON.stringify(stored));
}

export function forgetKorrivaneForm(): void {
  try {
    localStorage.removeItem(korrivaneFormKey);
  } catch {
    // nothing stored then
  }
}

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const isField = (v: unknown) => isNumber(v) || typeof v === 'string';

// A stored range merged over the default, field by field.
function mergeRange(into: Range, value: unknown): Range {
  if (!isRecord(value)) return into;
  const out = { ...into };
  for (const key of ['min', 'max', 'step'] as const) if (isField(value[key])) out[key] = value[key] as number | string;
  return out;
}

function listOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T[]): T[] {
  if (!Array.isArray(value)) return fallback;
  return [...new Set(value.filter((v): v is T => (allowed as readonly unknown[]).includes(v)))];
}

function storedAxes(value: unknown, into: KorrivaneAxes): void {
  if (!isRecord(value)) return;
  into.sma_period = mergeRange(into.sma_period, value.sma_period);
  into.band_pct = mergeRange(into.band_pct, value.band_pct);
  into.stop_pct = mergeRange(into.stop_pct, value.stop_pct);
  into.sides = listOf(value.sides, SIDES, into.sides);
  into.candle_types = listOf(value.candle_types, CANDLE_TYPES, into.candle_types);
  into.line_types = listOf(value.line_types, LINE_TYPES, into.line_types);
  if ((FIRST_ENTRIES as readonly unknown[]).includes(value.first_entry)) into.first_entry = value.first_entry as KorrivaneAxes['first_entry'];
}

function storedTarget(value: unknown): TargetRange | null {
  if (!isRecord(value) || !isRecord(value.price) || !isRecord(value.size)) return null;
  const price = mergeRange(fixed(1), value.price);
  const size = mergeRange(fixed(50), value.size);
  return { price, size };
}

function storedPlans(value: unknown): TargetPlan[] | null {
  if (!Array.isArray(value)) return null;
  const plans: TargetPlan[] = [];
  for (const item of value.slice(0, 5)) {
    // Plans were once bare lists of targets, the last taking the remainder.
    const plan = Array.isArray(item) ? { rest: true, targets: item } : item;
    if (!isRecord(plan) || !Array.isArray(plan.targets)) continue;
    const targets = plan.targets.map(storedTarget).filter((t): t is TargetRange => t !== null).slice(0, 5);
    plans.push({ rest: plan.rest === true, targets });
  }
  return plans;
}

export function readKorrivaneForm(symbol: string, interval: string, now = Date.now()): KorrivaneSweepState {
  const state = korrivaneFresh(symbol, interval, now);
  let stored: unknown;
  try {
    stored = JSON.parse(readStored(korrivaneFormKey) ?? 'null');
  } catch {
    return state;
  }
  if (!isRecord(stored)) return state;
  storedAxes(stored.axes, state.axes);
  if (stored.money_v === 2) {
    if (isField(stored.margin)) state.margin = stored.margin as number | string;
    state.deposit = isNumber(stored.deposit) ? stored.deposit : null;
  }
  if (isNumber(stored.leverage)) state.leverage = stored.leverage;
  if (isNumber(stored.oos_pct)) state.oos_pct = stored.oos_pct;
  const window = storedWindow(stored.window, stored.days, now);
  if (window) state.window = window;
  const plans = storedPlans(stored.plans);
  if (plans) state.plans = plans;
  return state;
}

export interface KorrivaneSeed {
  symbol?: unknown;
  interval?: unknown;
  margin?: unknown;
  leverage?: unknown;
  axes?: unknown;
  targets?: unknown;
  fromDay?: unknown;
  toDay?: unknown;
}

export function applyKorrivaneSeed(state: KorrivaneSweepState, seed: KorrivaneSeed): void {
  if (typeof seed.symbol === 'string') state.symbol = perpetualOf(seed.symbol);
  if (typeof seed.interval === 'string') state.interval = seed.interval;
  const margin = numberOf(seed.margin);
  if (margin !== null) state.margin = margin;
  const leverage = numberOf(seed.leverage);
  if (leverage !== null) state.leverage = leverage;
  state.deposit = defaultDeposit(numberOf(state.margin) ?? 0);
  storedAxes(seed.axes, state.axes);
  const targets = Array.isArray(seed.targets)
    ? seed.targets.filter(isRecord).map((t) => ({ price: numberOf(t.price_pct) ?? 0, size: numberOf(t.size_pct) ?? 0 }))
    : [];
  const shares = targets.reduce((sum, t) => sum + t.size, 0);
  state.plans = [
    {
      rest: targets.length === 0 || shares >= 99.999,
      targets: targets.map((t) => ({ price: fixed(t.price), size: fixed(t.size) })),
    },
  ];
  if (typeof seed.fromDay === 'string' && typeof seed.toDay === 'string') state.window = { from_day: seed.fromDay, to_day: seed.toDay };
}
