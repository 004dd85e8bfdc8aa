// The `entry` of a coin configuration, both ways. The server reads the slot
// object (one member per kind) and the list of filters alike; the slot object
// is written whenever it says the same, as older servers understand only it.

import {
  filterFrom,
  filterNumbers,
  fitsSlots,
  insertFilter,
  isFilterKind,
  SLOT_KINDS,
  sortFilters,
  type FormFilter,
} from './filters';
import { isRecord, numberOf } from './numbers';
import { parseTf } from './timeframes';

// The configuration's RSI pair from before entry filters existed.
export interface LegacyRsi {
  rsi_period?: unknown;
  rsi_entry?: unknown;
}

// The configuration's ADX pair from before ADX was an entry filter.
export interface LegacyAdx {
  adx_period?: unknown;
  adx_threshold?: unknown;
}

export function readEntry(entry: unknown, legacy: LegacyRsi = {}): FormFilter[] {
  if (Array.isArray(entry)) {
    const list: FormFilter[] = [];
    for (const item of entry) {
      if (isRecord(item) && isFilterKind(item.kind)) list.push(filterFrom(item.kind, item, 'form', parseTf(item.tf)));
    }
    return sortFilters(list);
  }
  if (isRecord(entry)) {
    const list: FormFilter[] = [];
    for (const kind of SLOT_KINDS) {
      const slot = entry[kind];
      if (isRecord(slot)) list.push(filterFrom(kind, slot, 'form', null));
    }
    return list;
  }
  const period = numberOf(legacy.rsi_period) ?? 0;
  if (period > 0) {
    return [{ kind: 'rsi', tf: null, period, entry_below: numberOf(legacy.rsi_entry) ?? 0 }];
  }
  return [];
}

// Adds the record's legacy ADX pair as a filter unless the list already holds
// that very filter. Gives a new list.
export function mergeLegacyAdx(filters: readonly FormFilter[], record: LegacyAdx): FormFilter[] {
  const list = [...filters];
  const period = numberOf(record.adx_period) ?? 0;
  const threshold = numberOf(record.adx_threshold) ?? 0;
  if (period < 2 || !(threshold > 0)) return list;
  const present = list.some((f) => {
    if (f.kind !== 'adx' || f.tf !== null || f.above === true) return false;
    const n = filterNumbers(f);
    return n.period === period && n.threshold === threshold;
  });
  if (!present) insertFilter(list, { kind: 'adx', tf: null, period, threshold });
  return list;
}

export type EntryJson = Record<string, Record<string, number>> | Record<string, unknown>[];

export function writeEntry(filters: readonly FormFilter[]): EntryJson {
  const sorted = sortFilters(filters);
  if (fitsSlots(sorted)) {
    const slots: Record<string, Record<string, number>> = {};
    for (const f of sorted) slots[f.kind] = filterNumbers(f);
    return slots;
  }
  return sorted.map((f) => {
    const item: Record<string, unknown> = { kind: f.kind, ...filterNumbers(f) };
    if (f.above === true) item.above = true;
    if (f.tf !== null && f.tf !== undefined) item.tf = f.tf;
    return item;
  });
}

// The legacy RSI pair a configuration carries beside `entry`: the first RSI filter's.
export function legacyRsiPair(filters: readonly FormFilter[]): { rsi_period: number; rsi_entry: number } {
  const rsi = sortFilters(filters).find((f) => f.kind === 'rsi');
  if (!rsi) return { rsi_period: 0, rsi_entry: 0 };
  const n = filterNumbers(rsi);
  return { rsi_period: n.period!, rsi_entry: n.entry_below! };
}

