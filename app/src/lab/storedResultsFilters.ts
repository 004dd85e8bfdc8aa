// The results filters in local storage: one set for every sweep, read once
// per page and written on every change. What another version or a damaged
// entry left there gives the defaults or is dropped piece by piece, so the
// table never opens on filters it cannot use.

import { ref, type Ref } from 'vue';
import { readStored, writeStored } from '../lib/storage';
import { isRecord } from '../strategy/numbers';
import { defaultFilters, FLAGS, isKnownField, normalRange, type RangeFilter, type ResultsFilters } from './resultsFilters';

export const FILTERS_KEY = 'talvor.sweep.results.filters';
const VERSION = 1;

const bound = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function readFilters(text: string | null): ResultsFilters {
  const filters = defaultFilters();
  if (text === null) return filters;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return filters;
  }
  if (!isRecord(stored) || stored.v !== VERSION) return filters;
  if (isRecord(stored.flags)) {
    for (const flag of FLAGS) {
      const value = stored.flags[flag];
      if (typeof value === 'boolean') filters.flags[flag] = value;
    }
  }
  if (Array.isArray(stored.ranges)) {
    const seen = new Set<string>();
    for (const item of stored.ranges) {
      if (!isRecord(item) || typeof item.field !== 'string' || !isKnownField(item.field) || seen.has(item.field)) continue;
      const range = normalRange(item.field, bound(item.min), bound(item.max));
      if (!range) continue;
      seen.add(item.field);
      filters.ranges.push(range);
    }
  }
  return filters;
}

export function filtersText(filters: ResultsFilters): string {
  const ranges = filters.ranges.map((r: RangeFilter) => ({ field: r.field, min: r.min, max: r.max }));
  return JSON.stringify({ v: VERSION, flags: filters.flags, ranges });
}

let shared: Ref<ResultsFilters> | null = null;

// The page's one set of filters, read from storage on first use.
export function useResultsFilters(): { filters: Ref<ResultsFilters>; set(next: ResultsFilters): void } {
  shared ??= ref(readFilters(readStored(FILTERS_KEY)));
  const filters = shared;
  return {
    filters,
    set(next) {
      filters.value = next;
      writeStored(FILTERS_KEY, filtersText(next));
    },
  };
}
