// The entry side of a sweep's axes (`entry` of the sweep request), both ways:
// per filter a range for each parameter and the intervals it is tried on.

import { isDirectional, isFilterKind, isListOnly, KIND_PARAMS, SLOT_KINDS, sortFilters, type FilterKind } from './filters';
import { isRecord, numberOf } from './numbers';
import { parseTf, tfOrder, type TfId } from './timeframes';

export interface AxisRange {
  min: number;
  max: number;
  step: number;
}

// A filter of a sweep; a null among `tfs` stands for the coin's own interval.
export interface SweepFilter {
  kind: FilterKind;
  tfs: (TfId | null)[];
  axes: Record<string, AxisRange>;
  above?: boolean;
}

export function readAxesEntry(entry: unknown): SweepFilter[] {
  if (Array.isArray(entry)) {
    const list: SweepFilter[] = [];
    for (const item of entry) {
      if (isRecord(item) && isFilterKind(item.kind)) list.push(sweepFilterFrom(item.kind, item, item.tfs));
    }
    return sortFilters(list);
  }
  if (isRecord(entry)) {
    const list: SweepFilter[] = [];
    for (const kind of SLOT_KINDS) {
      const slot = entry[kind];
      if (isRecord(slot)) list.push(sweepFilterFrom(kind, slot, undefined));
    }
    return list;
  }
  return [];
}

function sweepFilterFrom(kind: FilterKind, source: Record<string, unknown>, tfs: unknown): SweepFilter {
  const axes: Record<string, AxisRange> = {};
  for (const param of KIND_PARAMS[kind]) {
    const axis = source[param.axis];
    axes[param.axis] = isRecord(axis)
      ? { min: numberOf(axis.min) ?? param.def, max: numberOf(axis.max) ?? param.def, step: numberOf(axis.step) ?? 1 }
      : { min: param.def, max: param.def, step: 1 };
  }
  const filter: SweepFilter = { kind, tfs: normalTfs(Array.isArray(tfs) ? tfs : []), axes };
  if (isDirectional(kind) && source.above === true) filter.above = true;
  return filter;
}

// Unique intervals, the coin's own first, then in interval order. No interval
// at all means the coin's own: a filter tried on no interval would make a
// sweep of nothing.
export function normalTfs(tfs: readonly unknown[]): (TfId | null)[] {
  const set = new Set<TfId | null>(tfs.map((tf) => (tf === null ? null : parseTf(tf))));
  if (set.size === 0) set.add(null);
  return [...set].sort((a, b) => (a === null ? -1 : b === null ? 1 : tfOrder(a) - tfOrder(b)));
}

function onlyCoinTf(tfs: readonly unknown[]): boolean {
  const normal = normalTfs(tfs);
  return normal.length === 1 && normal[0] === null;
}

export type AxesEntryJson = Record<string, Record<string, AxisRange>> | Record<string, unknown>[];

export function writeAxesEntry(filters: readonly SweepFilter[]): AxesEntryJson {
  const sorted = sortFilters(filters);
  const kinds = new Set(sorted.map((f) => f.kind));
  const slots =
    kinds.size === sorted.length && sorted.every((f) => onlyCoinTf(f.tfs) && f.above !== true && !isListOnly(f.kind));
  if (slots) {
    const out: Record<string, Record<string, AxisRange>> = {};
    for (const f of sorted) out[f.kind] = ranges(f);
    return out;
  }
  return sorted.map((f) => {
    const item: Record<string, unknown> = { kind: f.kind, ...ranges(f) };
    if (f.above === true) item.above = true;
    if (!onlyCoinTf(f.tfs)) item.tfs = normalTfs(f.tfs);
    return item;
  });
}

function ranges(f: SweepFilter): Record<string, AxisRange> {
  const out: Record<string, AxisRange> = {};
  for (const param of KIND_PARAMS[f.kind]) {
    const r = f.axes[param.axis];
    out[param.axis] = r ? { min: r.min, max: r.max, step: r.step } : { min: param.def, max: param.def, step: 1 };
  }
  return out;
}

