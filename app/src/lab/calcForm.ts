// The calculator's form: what it asks (a coin, a window, a deposit, an order
// limit and the entry filters), how it is remembered between openings with the
// older stored form converted, and the request it sends.

import { writeEntry, type EntryJson } from '../strategy/entry';
import {
  filterFrom,
  filterLimit,
  insertFilter,
  isDirectional,
  isFilterKind,
  KIND_PARAMS,
  newFilter,
  sortFilters,
  type FilterKind,
  type FormFilter,
} from '../strategy/filters';
import { isRecord, numberOf } from '../strategy/numbers';
import { parseTf, tfAllowed } from '../strategy/timeframes';
import { normalizeSymbol } from '../lib/symbols';
import { readStored, writeStored } from '../lib/storage';
import { daysAgo, today } from './dayWindow';
import type { WindowMode } from './talvorSweep';

export interface CalcReq {
  symbol: string;
  interval: string;
  margin: number | string;
  max_orders: number | string;
  min_gap_pct: number;
}

export interface CalcFormState {
  req: CalcReq;
  fromDay: string;
  toDay: string;
  filters: FormFilter[];
  memory: Partial<Record<FilterKind, Record<string, number>>>;
}

export const calcFormKey = 'talvor.sweep.calc.form';
export const calcWindowDays = 365;
export const maxOrdersBounds = { min: 2, max: 30 };

// The kinds the calculator offers, in the order of its buttons; no DUMP.
export const CALC_KINDS: readonly FilterKind[] = ['rsi', 'stoch', 'sma', 'roc', 'atr_pct', 'adx', 'turtle', 'macd'];

export interface CalcField {
  form: string;
  label: string;
  aboveLabel?: string;
  min: number;
  step: number;
}

export const CALC_FIELDS: Record<string, readonly CalcField[]> = {
  rsi: [
    { form: 'period', label: 'rsi_period', min: 2, step: 1 },
    { form: 'entry_below', label: 'rsi_entry', min: 1, step: 1 },
  ],
  stoch: [
    { form: 'k_period', label: 'stoch_k', min: 2, step: 1 },
    { form: 'smooth', label: 'stoch_smooth', min: 1, step: 1 },
    { form: 'entry_below', label: 'stoch_entry', min: 1, step: 1 },
  ],
  sma: [{ form: 'period', label: 'sma_period', min: 2, step: 1 }],
  roc: [
    { form: 'period', label: 'roc_period', min: 1, step: 1 },
    { form: 'entry_below', label: 'roc_entry', min: -50, step: 0.1 },
  ],
  atr_pct: [
    { form: 'period', label: 'atr_period', min: 2, step: 1 },
    { form: 'entry_below', label: 'atr_entry', aboveLabel: 'atr_above', min: 0.1, step: 0.1 },
  ],
  macd: [
    { form: 'fast', label: 'macd_fast', min: 2, step: 1 },
    { form: 'slow', label: 'macd_slow', min: 3, step: 1 },
    { form: 'signal', label: 'macd_signal', min: 1, step: 1 },
    { form: 'hist_below_pct', label: 'macd_hist', min: 0.01, step: 0.01 },
  ],
  turtle: [
    { form: 'period', label: 'turtle_period', min: 2, step: 1 },
    { form: 'inner_amp', label: 'turtle_amp', min: 0.1, step: 0.1 },
  ],
  adx: [
    { form: 'period', label: 'adx_period', min: 2, step: 1 },
    { form: 'threshold', label: 'adx_entry', aboveLabel: 'adx_above', min: 1, step: 1 },
  ],
};

export function calcDefaults(symbol: string, interval: string, now = Date.now()): CalcFormState {
  return {
    req: { symbol: normalizeSymbol(symbol), interval, margin: 1000, max_orders: 24, min_gap_pct: 0.3 },
    fromDay: daysAgo(calcWindowDays, now),
    toDay: today(now),
    filters: [],
    memory: {},
  };
}

export function addCalcFilter(state: CalcFormState, kind: FilterKind): void {
  if (state.filters.length >= filterLimit) return;
  const filter = newFilter(kind);
  Object.assign(filter, state.memory[kind] ?? {});
  insertFilter(state.filters, filter);
}

export function removeCalcFilter(state: CalcFormState, filter: FormFilter): void {
  const at = state.filters.indexOf(filter);
  if (at < 0) return;
  state.filters.splice(at, 1);
  state.memory[filter.kind] = numericFields(filter);
}

function numericFields(filter: FormFilter): Record<string, number> {
  const out: Record<string, number> = {};
  for (const param of KIND_PARAMS[filter.kind]) {
    const n = numberOf(filter[param.form]);
    if (n !== null) out[param.form] = n;
  }
  return out;
}

// After the coin's interval changed, a filter whose own interval no longer
// fits falls back to the coin's.
export function fitCalcTfs(filters: FormFilter[], interval: string): void {
  const coin = parseTf(interval);
  for (const f of filters) {
    const tf = parseTf(f.tf);
    if (tf !== null && (tf === coin || !tfAllowed(f.kind, tf, interval))) f.tf = null;
  }
}

export function calcEntry(filters: readonly FormFilter[], mode: WindowMode): EntryJson | undefined {
  if (filters.length === 0) return undefined;
  return writeEntry(mode === 'lite' ? filters.map((f) => ({ ...f, tf: null })) : filters);
}

export function calcRequest(state: CalcFormState, mode: WindowMode, window: { from_ms: number; to_ms: number }): Record<string, unknown> {
  const out: Record<string, unknown> = {
    symbol: normalizeSymbol(state.req.symbol),
    interval: state.req.interval,
    margin: numberOf(state.req.margin) ?? NaN,
    max_orders: numberOf(state.req.max_orders) ?? NaN,
    min_gap_pct: state.req.min_gap_pct,
    from_ms: window.from_ms,
    to_ms: window.to_ms,
  };
  const entry = calcEntry(state.filters, mode);
  if (entry !== undefined) out.entry = entry;
  return out;
}

export function maxOrdersOutside(value: unknown): boolean {
  const n = numberOf(value);
  return n === null || n < maxOrdersBounds.min || n > maxOrdersBounds.max;
}

export function writeCalcForm(state: CalcFormState): void {
  writeStored(calcFormKey, JSON.stringify({ v: 2, ...state }));
}

export function forgetCalcForm(): void {
  try {
    localStorage.removeItem(calcFormKey);
  } catch {
    // nothing stored then
  }
}

// The first stored form kept flat values under these names and a switch per kind.
const V1_VALUES: Record<string, [FilterKind, string]> = {
  rsi_period: ['rsi', 'period'],
  rsi_entry: ['rsi', 'entry_below'],
  stoch_k: ['stoch', 'k_period'],
  stoch_smooth: ['stoch', 'smooth'],
  stoch_entry: ['stoch', 'entry_below'],
  sma_period: ['sma', 'period'],
  roc_period: ['roc', 'period'],
  roc_entry: ['roc', 'entry_below'],
  atr_period: ['atr_pct', 'period'],
  atr_entry: ['atr_pct', 'entry_below'],
  macd_fast: ['macd', 'fast'],
  macd_slow: ['macd', 'slow'],
  macd_signal: ['macd', 'signal'],
  macd_hist: ['macd', 'hist_below_pct'],
};

function memoryFrom(value: unknown): CalcFormState['memory'] {
  const out: CalcFormState['memory'] = {};
  if (!isRecord(value)) return out;
  for (const kind of CALC_KINDS) {
    const fields = value[kind];
    if (!isRecord(fields)) continue;
    const kept: Record<string, number> = {};
    for (const param of KIND_PARAMS[kind]) {
      const n = fields[param.form];
      if (typeof n === 'number' && Number.isFinite(n)) kept[param.form] = n;
    }
    out[kind] = kept;
  }
  return out;
}

function filtersV2(value: unknown): FormFilter[] {
  if (!Array.isArray(value)) return [];
  const out: FormFilter[] = [];
  for (const item of value) {
    if (!isRecord(item) || !isFilterKind(item.kind) || !CALC_KINDS.includes(item.kind)) continue;
    const filter = filterFrom(item.kind, item, 'form', parseTf(item.tf));
    if (isDirectional(item.kind) && item.above === true) filter.above = true;
    out.push(filter);
  }
  return out;
}

function fromV1(stored: Record<string, unknown>, state: CalcFormState): void {
  const values = isRecord(stored.values) ? stored.values : {};
  const active = isRecord(stored.active) ? stored.active : {};
  for (const [key, [kind, form]] of Object.entries(V1_VALUES)) {
    const n = values[key];
    if (typeof n === 'number' && Number.isFinite(n)) (state.memory[kind] ??= {})[form] = n;
  }
  for (const kind of CALC_KINDS) {
    if (active[kind] !== true) continue;
    const filter = newFilter(kind);
    Object.assign(filter, state.memory[kind] ?? {});
    state.filters.push(filter);
  }
}

export function readCalcForm(symbol: string, interval: string, now = Date.now()): CalcFormState {
  const state = calcDefaults(symbol, interval, now);
  let stored: unknown;
  try {
    stored = JSON.parse(readStored(calcFormKey) ?? 'null');
  } catch {
    return state;
  }
  if (!isRecord(stored) || (stored.v !== 1 && stored.v !== 2)) return state;
  if (isRecord(stored.req)) {
    const req = stored.req;
    for (const key of ['margin', 'max_orders'] as const) {
      const v = req[key];
      if ((typeof v === 'number' && Number.isFinite(v)) || typeof v === 'string') state.req[key] = v;
    }
    if (typeof req.min_gap_pct === 'number' && Number.isFinite(req.min_gap_pct)) state.req.min_gap_pct = req.min_gap_pct;
  }
  if (typeof stored.fromDay === 'string') state.fromDay = stored.fromDay;
  if (typeof stored.toDay === 'string') state.toDay = stored.toDay;
  if (stored.v === 2) {
    state.memory = memoryFrom(stored.memory);
    state.filters = filtersV2(stored.filters);
  } else {
    fromV1(stored, state);
  }
  state.filters = sortFilters(state.filters);
  fitCalcTfs(state.filters, interval);
  return state;
}
