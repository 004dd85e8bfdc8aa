// Entry filters as the strategy forms hold them: the nine kinds in their fixed
// order, each kind's parameters under the four names they travel by, and the
// list operations every form shares.

import { numberOf } from './numbers';
import type { TfId } from './timeframes';

export const FILTER_KINDS = ['rsi', 'macd', 'stoch', 'sma', 'roc', 'atr_pct', 'dump', 'turtle', 'adx'] as const;
export type FilterKind = (typeof FILTER_KINDS)[number];

export const KIND_NAMES: Record<FilterKind, string> = {
  rsi: 'RSI',
  macd: 'MACD',
  stoch: 'Stochastic',
  sma: 'SMA',
  roc: 'RoC',
  atr_pct: 'ATR%',
  dump: 'DUMP',
  turtle: 'Turtle Zone',
  adx: 'ADX',
};

// One parameter: its key in the form, in a sweep's axes, in a saved filter
// list and among the flat keys of saved settings; its default; and the field
// name that problem texts use for it.
export interface ParamSpec {
  form: string;
  axis: string;
  short: string;
  flat: string;
  def: number;
  field: string;
}

const p = (form: string, axis: string, short: string, flat: string, def: number, field: string): ParamSpec => ({
  form,
  axis,
  short,
  flat,
  def,
  field,
});

// The first parameter of each kind is its switch: not above 0 means off.
export const KIND_PARAMS: Record<FilterKind, readonly ParamSpec[]> = {
  rsi: [p('period', 'period', 'period', 'rsi_period', 14, 'rsi_period'), p('entry_below', 'entry', 'entry', 'rsi_entry', 30, 'rsi_below')],
  macd: [
    p('fast', 'fast', 'fast', 'macd_fast', 12, 'macd_fast'),
    p('slow', 'slow', 'slow', 'macd_slow', 26, 'macd_slow'),
    p('signal', 'signal', 'signal', 'macd_signal', 9, 'macd_signal'),
    p('hist_below_pct', 'hist_below_pct', 'hist_pct', 'macd_hist_pct', 0.1, 'macd_hist'),
  ],
  stoch: [
    p('k_period', 'k_period', 'k', 'stoch_k', 14, 'stoch_k'),
    p('smooth', 'smooth', 'smooth', 'stoch_smooth', 3, 'stoch_smooth'),
    p('entry_below', 'entry', 'entry', 'stoch_entry', 20, 'stoch_below'),
  ],
  sma: [p('period', 'period', 'period', 'sma_period', 50, 'sma_period')],
  roc: [p('period', 'period', 'period', 'roc_period', 9, 'roc_period'), p('entry_below', 'entry_below', 'entry', 'roc_entry', -0.5, 'roc_below')],
  atr_pct: [
    p('period', 'period', 'period', 'atr_pct_period', 14, 'atr_period'),
    p('entry_below', 'entry_below', 'entry', 'atr_pct_entry', 1, 'atr_below'),
  ],
  dump: [p('drop_pct', 'drop_pct', 'drop_pct', 'dump_pct', 5, 'dump')],
  turtle: [
    p('period', 'period', 'period', 'turtle_period', 200, 'turtle_period'),
    p('inner_amp', 'inner_amp', 'amp', 'turtle_amp', 5.6, 'turtle_amp'),
  ],
  adx: [
    p('period', 'period', 'period', 'adx_entry_period', 14, 'adx_entry_period'),
    p('threshold', 'threshold', 'entry', 'adx_entry', 25, 'adx_entry'),
  ],
};

// Kinds whose last parameter is a threshold the value may stay above instead of below.
export function isDirectional(kind: FilterKind): boolean {
  return kind === 'atr_pct' || kind === 'adx';
}

// Kinds the slot form of the server's configuration has no place for.
export function isListOnly(kind: FilterKind): boolean {
  return kind === 'turtle' || kind === 'adx';
}

// The kinds the slot forms hold, in order.
export const SLOT_KINDS: readonly FilterKind[] = FILTER_KINDS.filter((k) => !isListOnly(k));

// The most filters the editor lets a setting have.
export const filterLimit = 6;

export type FieldValue = string | number | boolean | null | undefined;

// A filter in a form: its kind, its own interval (null: the coin's), one value
// per form key (a number, or the text being typed) and `above` only when a
// directional filter looks above its threshold.
export interface FormFilter {
  kind: FilterKind;
  tf: TfId | null;
  above?: boolean;
  [key: string]: FieldValue;
}

export function isFilterKind(value: unknown): value is FilterKind {
  return typeof value === 'string' && (FILTER_KINDS as readonly string[]).includes(value);
}

export function kindOrder(kind: FilterKind): number {
  return FILTER_KINDS.indexOf(kind);
}

export function newFilter(kind: FilterKind, tf: TfId | null = null): FormFilter {
  const filter: FormFilter = { kind, tf };
  for (const param of KIND_PARAMS[kind]) filter[param.form] = param.def;
  return filter;
}

// A stable sort by kind, so filters of one kind keep their order.
export function sortFilters<T extends { kind: FilterKind }>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => kindOrder(a.kind) - kindOrder(b.kind));
}

// Puts the filter behind every filter of its kind or an earlier one, so the
// list stays in kind order and a second RSI follows the first. Changes the list.
export function insertFilter(list: FormFilter[], filter: FormFilter): FormFilter[] {
  let at = 0;
  list.forEach((f, i) => {
    if (kindOrder(f.kind) <= kindOrder(filter.kind)) at = i + 1;
  });
  list.splice(at, 0, filter);
  return list;
}

// Whether the list can be written with one slot per kind: no own intervals,
// no repeated kind, nothing above, nothing without a slot.
export function fitsSlots(list: readonly { kind: FilterKind; tf?: unknown; above?: unknown }[]): boolean {
  const seen = new Set<FilterKind>();
  for (const f of list) {
    if ((f.tf !== null && f.tf !== undefined) || seen.has(f.kind) || f.above === true || isListOnly(f.kind)) {
      return false;
    }
    seen.add(f.kind);
  }
  return true;
}

// The filter's parameters by form key, each as a number (0 when it does not read).
export function filterNumbers(filter: FormFilter): Record<string, number> {
  const out: Record<string, number> = {};
  for (const param of KIND_PARAMS[filter.kind]) out[param.form] = numberOf(filter[param.form]) ?? 0;
  return out;
}

export type Naming = 'form' | 'short' | 'flat';

// A filter from a record that names its parameters one of three ways. A value
// that is missing, empty or unreadable takes the default.
export function filterFrom(kind: FilterKind, source: Record<string, unknown>, naming: Naming, tf: TfId | null): FormFilter {
  const filter: FormFilter = { kind, tf };
  for (const param of KIND_PARAMS[kind]) {
    const value = source[param[naming]];
    filter[param.form] = value === '' ? param.def : (numberOf(value) ?? param.def);
  }
  if (isDirectional(kind) && source.above === true) filter.above = true;
  return filter;
}

export function firstValue(filter: FormFilter): number {
  return numberOf(filter[KIND_PARAMS[filter.kind][0]!.form]) ?? 0;
}
