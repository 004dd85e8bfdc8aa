// Entry filters inside the parameters of a saved setting (lab favourites and
// share links on the account site). Older settings kept one flat key per
// parameter, and ADX as a separate pair; newer ones may carry a list. The
// writer keeps to the older forms whenever they say the same, so settings stay
// comparable across builds.

import { mergeLegacyAdx } from './entry';
import {
  filterFrom,
  filterNumbers,
  firstValue,
  fitsSlots,
  isFilterKind,
  KIND_PARAMS,
  kindOrder,
  SLOT_KINDS,
  sortFilters,
  type FilterKind,
  type FormFilter,
} from './filters';
import { isRecord, numberOf } from './numbers';
import { parseTf, savedTf, tfMinutes } from './timeframes';

// The filters of saved parameters, the legacy ADX pair included.
export function readSavedFilters(params: Record<string, unknown>): FormFilter[] {
  return mergeLegacyAdx(savedFilterList(params), params);
}

function savedFilterList(params: Record<string, unknown>): FormFilter[] {
  const list = params.entry_filters;
  if (Array.isArray(list) && list.length > 0) {
    const out: FormFilter[] = [];
    for (const item of list) {
      if (!isRecord(item) || !isFilterKind(item.kind)) continue;
      const filter = filterFrom(item.kind, item, 'short', parseTf(item.tf));
      if (firstValue(filter) > 0) out.push(filter);
    }
    return sortFilters(out);
  }
  const out: FormFilter[] = [];
  for (const kind of SLOT_KINDS) {
    const value = params[KIND_PARAMS[kind][0]!.flat];
    // An RSI period of 0 was how the flat form switched RSI off; the other
    // kinds were left out instead.
    const counts = kind === 'rsi' ? (numberOf(value) ?? 0) > 0 : value !== undefined && value !== null && value !== '';
    if (counts) out.push(filterFrom(kind, params, 'flat', null));
  }
  return out;
}

type SavedFilter = Record<string, unknown> & { kind: FilterKind };

export function writeSavedFilters(filters: readonly FormFilter[], coinTf: unknown): Record<string, unknown> {
  const coin = parseTf(coinTf);
  const byText = new Map<string, SavedFilter>();
  for (const f of filters) {
    if (!(firstValue(f) > 0)) continue;
    const item = savedFilter(f, coin);
    byText.set(JSON.stringify(item), item);
  }
  const items = [...byText.entries()].sort(compareSaved).map(([, item]) => item);

  const out: Record<string, unknown> = {};
  const adx = items.filter((item) => item.kind === 'adx');
  let rest = items;
  if (adx.length === 1 && adx[0]!.tf === undefined && adx[0]!.above === undefined) {
    out.adx_period = adx[0]!.period;
    out.adx_threshold = adx[0]!.entry;
    rest = items.filter((item) => item !== adx[0]);
  }
  if (fitsSlots(rest)) {
    for (const item of rest) {
      for (const param of KIND_PARAMS[item.kind]) out[param.flat] = item[param.short];
    }
  } else {
    out.entry_filters = rest;
  }
  return out;
}

// The saved object of one filter, its members in key order so that equal
// filters give equal text. The interval is kept only when it is not the coin's.
function savedFilter(f: FormFilter, coin: string | null): SavedFilter {
  const numbers = filterNumbers(f);
  const members: Record<string, unknown> = { kind: f.kind };
  for (const param of KIND_PARAMS[f.kind]) members[param.short] = numbers[param.form];
  if (f.above === true) members.above = true;
  const tf = parseTf(f.tf);
  if (tf !== null && tf !== coin) members.tf = savedTf(tf);
  const sorted: Record<string, unknown> = {};
  for (const key of Object.keys(members).sort()) sorted[key] = members[key];
  return sorted as SavedFilter;
}

function compareSaved([textA, a]: [string, SavedFilter], [textB, b]: [string, SavedFilter]): number {
  const byKind = kindOrder(a.kind) - kindOrder(b.kind);
  if (byKind !== 0) return byKind;
  const byTf = (tfMinutes(a.tf) ?? 0) - (tfMinutes(b.tf) ?? 0);
  if (byTf !== 0) return byTf;
  for (const param of KIND_PARAMS[a.kind]) {
    const x = numberOf(a[param.short]) ?? -Infinity;
    const y = numberOf(b[param.short]) ?? -Infinity;
    if (x !== y) return x < y ? -1 : 1;
  }
  const byDirection = Number(a.above === true) - Number(b.above === true);
  if (byDirection !== 0) return byDirection;
  return textA < textB ? -1 : textA > textB ? 1 : 0;
}
