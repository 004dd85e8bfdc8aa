// What other screens hand the Talvor sweep form: the calculator's window
// around its grid (an axes preset) and a configuration to sweep around (a seed
// from the report view).

import { readEntry } from '../strategy/entry';
import { isDirectional, isFilterKind, KIND_PARAMS, newFilter, sortFilters } from '../strategy/filters';
import { isRecord, numberOf } from '../strategy/numbers';
import { parseTf, type TfId } from '../strategy/timeframes';
import { normalizeSymbol } from '../lib/symbols';
import { fixed, readRange, span, type Range } from './sweepRange';
import { fitCardTfs, newCard, RANGE_AXES, type SweepCard, type SweepReq } from './talvorSweep';
import type { DayRange } from './talvorSweepStored';

export interface AxesPreset {
  symbol: string;
  interval: string;
  coverage: [number, number];
  orders: [number, number];
  multiplier: [number, number];
  power: [number, number];
  tp: [number, number];
  entry?: unknown;
}

const pair = (value: unknown): [number, number] | null => {
  if (!Array.isArray(value) || value.length !== 2) return null;
  const [a, b] = value.map(numberOf);
  return a === null || a === undefined || b === null || b === undefined ? null : [a, b];
};

export function applyPreset(req: SweepReq, preset: AxesPreset): void {
  req.symbol = normalizeSymbol(preset.symbol);
  req.interval = preset.interval;
  const set = (key: 'coverage_pct' | 'orders' | 'multiplier_pct' | 'power_coef' | 'tp_pct', value: unknown, step: number) => {
    const p = pair(value);
    if (p) req.axes[key] = span(p[0], p[1], step);
  };
  set('coverage_pct', preset.coverage, 5);
  set('orders', preset.orders, 1);
  set('multiplier_pct', preset.multiplier, 5);
  set('power_coef', preset.power, 0.1);
  set('tp_pct', preset.tp, 0.1);
  req.axes.grid_shape = 'power';
  req.axes.exit_mode = 'fixed';
  const coin = parseTf(preset.interval);
  req.filters = readEntry(preset.entry).map((filter) => {
    const defaults = newFilter(filter.kind);
    const axes: Record<string, Range> = {};
    for (const param of KIND_PARAMS[filter.kind]) {
      axes[param.axis] = fixed(numberOf(filter[param.form]) ?? (defaults[param.form] as number));
    }
    const card = newCard(filter.kind, axes);
    const tf = parseTf(filter.tf);
    card.tfs = tf === null || tf === coin ? [null] : [tf];
    if (filter.above === true) card.above = true;
    return card;
  });
  fitCardTfs(req.filters, req.interval);
}

export interface SweepSeed {
  symbol?: unknown;
  interval?: unknown;
  margin?: unknown;
  leverage?: unknown;
  reinvest?: unknown;
  reinvest_pct?: unknown;
  filters?: unknown;
  axes?: unknown;
  fromDay?: unknown;
  toDay?: unknown;
}

function seedCards(value: unknown): SweepCard[] {
  if (!Array.isArray(value)) return [];
  const out: SweepCard[] = [];
  for (const item of value) {
    if (!isRecord(item) || !isFilterKind(item.kind)) continue;
    const axes: Record<string, Range> = {};
    const source = isRecord(item.axes) ? item.axes : {};
    for (const param of KIND_PARAMS[item.kind]) {
      const r = readRange(source[param.axis]);
      if (r) axes[param.axis] = r;
    }
    const card = newCard(item.kind, axes);
    if (Array.isArray(item.tfs)) {
      const tfs = item.tfs.map((tf) => (tf === null ? null : (parseTf(tf) ?? undefined))).filter((tf): tf is TfId | null => tf !== undefined);
      card.tfs = [...new Set(tfs)];
      if (card.tfs.length === 0) card.tfs = [null];
    }
    if (isDirectional(item.kind) && item.above === true) card.above = true;
    out.push(card);
  }
  return sortFilters(out);
}

// Sets what the seed carries; gives its window when it has one.
export function applySeed(req: SweepReq, seed: SweepSeed): DayRange | null {
  if (typeof seed.symbol === 'string') req.symbol = normalizeSymbol(seed.symbol);
  if (typeof seed.interval === 'string') req.interval = seed.interval;
  const margin = numberOf(seed.margin);
  if (margin !== null) req.margin = margin;
  const leverage = numberOf(seed.leverage);
  if (leverage !== null) req.leverage = leverage;
  if (typeof seed.reinvest === 'boolean') req.reinvest = seed.reinvest;
  const share = numberOf(seed.reinvest_pct);
  if (share !== null) req.reinvest_pct = share;
  if (Array.isArray(seed.filters)) req.filters = seedCards(seed.filters);
  if (isRecord(seed.axes)) {
    const axes = seed.axes;
    for (const key of RANGE_AXES) {
      const r = readRange(axes[key]);
      if (r) req.axes[key] = r;
    }
    if (axes.grid_shape === 'power' || axes.grid_shape === 'offset') req.axes.grid_shape = axes.grid_shape;
    if (axes.exit_mode === 'fixed' || axes.exit_mode === 'trailing') req.axes.exit_mode = axes.exit_mode;
    if (axes.exit_base === 'breakeven' || axes.exit_base === 'average') req.axes.exit_base = axes.exit_base;
    if (typeof axes.trail_linked === 'boolean') req.axes.trail_linked = axes.trail_linked;
  }
  fitCardTfs(req.filters, req.interval);
  if (typeof seed.fromDay === 'string' && typeof seed.toDay === 'string') return { from_day: seed.fromDay, to_day: seed.toDay };
  return null;
}
