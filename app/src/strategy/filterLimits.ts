// The ranges within which the server accepts a filter's values. The start
// dialog and the report check them before they send anything, so the user
// reads the problem next to the field instead of a refusal.

import type { FilterKind, FormFilter } from './filters';
import { numberOf } from './numbers';
import type { TfId } from './timeframes';

interface Check {
  form: string;
  field: string;
  min: number;
  max: number;
  // Limits that differ when the filter looks above its threshold.
  above?: { min: number; max: number };
}

export const FILTER_LIMITS: Record<FilterKind, readonly Check[]> = {
  rsi: [
    { form: 'period', field: 'rsi_period', min: 2, max: 500 },
    { form: 'entry_below', field: 'rsi_below', min: 0, max: 100 },
  ],
  macd: [{ form: 'hist_below_pct', field: 'macd_hist', min: 0, max: 100 }],
  stoch: [{ form: 'entry_below', field: 'stoch_below', min: 0, max: 100 }],
  sma: [],
  roc: [{ form: 'entry_below', field: 'roc_below', min: -100, max: 100 }],
  atr_pct: [{ form: 'entry_below', field: 'atr_below', min: 0.01, max: 100 }],
  dump: [{ form: 'drop_pct', field: 'dump', min: 0.1, max: 100 }],
  turtle: [
    { form: 'period', field: 'turtle_period', min: 2, max: 500 },
    { form: 'inner_amp', field: 'turtle_amp', min: 0.1, max: 50 },
  ],
  adx: [
    { form: 'period', field: 'adx_entry_period', min: 2, max: 500 },
    { form: 'threshold', field: 'adx_entry', min: 0.01, max: 100, above: { min: 0, max: 99.99 } },
  ],
};

export interface RangeProblem {
  field: string;
  min: number;
  max: number;
  // The filter the field belongs to: its place in the list from 1.
  filter?: { n: number; kind: FilterKind; tf: TfId | null };
}

// The first value outside its range, filter by filter in list order; a value
// that does not read as a number fails as well.
export function filterRangeProblem(
  filters: readonly FormFilter[],
  read: (value: unknown) => number | null = numberOf,
): RangeProblem | null {
  for (const [i, f] of filters.entries()) {
    for (const check of FILTER_LIMITS[f.kind]) {
      const { min, max } = f.above === true && check.above ? check.above : check;
      const value = read(f[check.form]);
      if (value === null || value < min || value > max) {
        return { field: check.field, min, max, filter: { n: i + 1, kind: f.kind, tf: f.tf } };
      }
    }
  }
  return null;
}
