// The filters of a Talvor sweep's results: flags and column ranges, which of
// them apply to a given job (and why the others are off), and what they ask
// of the server in the rows query.

import { isDirectional, KIND_PARAMS, SLOT_KINDS, isFilterKind, type FilterKind } from '../strategy/filters';
import type { TfId } from '../strategy/timeframes';

export const FLAGS = ['profit', 'passed', 'no_liq', 'no_margin', 'no_lot'] as const;
export type Flag = (typeof FLAGS)[number];

export interface RangeFilter {
  field: string;
  min: number | null;
  max: number | null;
}

export interface ResultsFilters {
  flags: Record<Flag, boolean>;
  ranges: RangeFilter[];
}

export function defaultFilters(): ResultsFilters {
  return { flags: { profit: true, passed: false, no_liq: false, no_margin: false, no_lot: false }, ranges: [] };
}

export type IdleReason = 'axis' | 'tf' | 'oos' | 'period' | 'rules' | 'liq' | 'margin' | 'spot' | 'lot';
export type FieldGroup = 'entry' | 'exit' | 'grid' | 'result';
export type FieldUnit = '' | '%' | 'days';

// One instance of an entry filter the job swept; `tfMs` holds each interval it
// tried in milliseconds, 0 for the coin's own.
export interface JobInstance {
  kind: FilterKind;
  tfs: (TfId | null)[];
  tfMs: number[];
  above: boolean;
}

// What the filters need to know of the open job.
export interface FilterJob {
  entry: { instances: JobInstance[]; perInstance: boolean };
  interval: string;
  exit: 'fixed' | 'trailing';
  trailLinked: boolean;
  gridShape: 'power' | 'offset';
  oosPct: number;
  days: number;
  rowRules: number;
  spot: boolean;
  lot: boolean;
}

interface PlainField {
  group: Exclude<FieldGroup, 'entry'>;
  int: boolean;
  unit: FieldUnit;
  idle?: (job: FilterJob) => IdleReason | null;
}

const axisUnless = (applies: (job: FilterJob) => boolean) => (job: FilterJob) => (applies(job) ? null : 'axis');
const liqIdle = (job: FilterJob): IdleReason | null => (job.spot ? 'spot' : job.rowRules >= 3 ? null : 'liq');
const rulesIdle = (job: FilterJob): IdleReason | null => (job.rowRules >= 1 ? null : 'rules');

const PLAIN_FIELDS: Record<string, PlainField> = {
  tp_pct: { group: 'exit', int: false, unit: '', idle: axisUnless((j) => j.exit === 'fixed') },
  trail_activation_pct: { group: 'exit', int: false, unit: '', idle: axisUnless((j) => j.exit === 'trailing') },
  trail_distance_pct: { group: 'exit', int: false, unit: '', idle: axisUnless((j) => j.exit === 'trailing' && !j.trailLinked) },
  orders: { group: 'grid', int: true, unit: '' },
  coverage_pct: { group: 'grid', int: false, unit: '' },
  multiplier_pct: { group: 'grid', int: false, unit: '' },
  log_coef: { group: 'grid', int: false, unit: '', idle: axisUnless((j) => j.gridShape === 'offset') },
  power_coef: { group: 'grid', int: false, unit: '', idle: axisUnless((j) => j.gridShape === 'power') },
  total_return_pct: { group: 'result', int: false, unit: '%' },
  per_month: { group: 'result', int: false, unit: '%', idle: (j) => (j.days > 0 ? null : 'period') },
  closed_trades: { group: 'result', int: true, unit: '' },
  win_rate_pct: { group: 'result', int: false, unit: '' },
  profit_factor: { group: 'result', int: false, unit: '' },
  recovery_factor: { group: 'result', int: false, unit: '' },
  max_drawdown_pct: { group: 'result', int: false, unit: '%' },
  max_trade_days: { group: 'result', int: false, unit: 'days' },
  open_trade_days: { group: 'result', int: false, unit: 'days', idle: rulesIdle },
  open_trade_pnl_pct: { group: 'result', int: false, unit: '%', idle: rulesIdle },
  min_liq_dist_pct: { group: 'result', int: false, unit: '%', idle: liqIdle },
  oos_return_pct: { group: 'result', int: false, unit: '%', idle: (j) => (j.oosPct > 0 ? null : 'oos') },
};

export const EXIT_FIELDS = ['tp_pct', 'trail_activation_pct', 'trail_distance_pct'];
export const GRID_FIELDS = ['orders', 'coverage_pct', 'multiplier_pct', 'log_coef', 'power_coef'];
export const RESULT_FIELDS = [
  'total_return_pct',
  'per_month',
  'closed_trades',
  'win_rate_pct',
  'profit_factor',
  'recovery_factor',
  'max_drawdown_pct',
  'max_trade_days',
  'open_trade_days',
  'open_trade_pnl_pct',
  'min_liq_dist_pct',
  'oos_return_pct',
];

// Periods are whole numbers; thresholds, drops and widths are not.
const INTEGER_PARAMS = new Set(['rsi_period', 'macd_fast', 'macd_slow', 'macd_signal', 'stoch_k', 'stoch_smooth', 'sma_period', 'roc_period', 'atr_pct_period', 'turtle_period', 'adx_entry_period']);

// An entry field: the n-th filter of a kind, and its parameter (by position)
// or its timeframe.
export interface EntryField {
  kind: FilterKind;
  n: number;
  param: number | 'tf';
}

export function parseEntryField(field: string): EntryField | null {
  const hash = field.indexOf('#');
  const base = hash < 0 ? field : field.slice(0, hash);
  let n = 1;
  if (hash >= 0) {
    const suffix = field.slice(hash + 1);
    if (!/^[2-6]$/.test(suffix)) return null;
    n = Number(suffix);
  }
  if (base.endsWith('_tf')) {
    const kind = base.slice(0, -3);
    return isFilterKind(kind) ? { kind, n, param: 'tf' } : null;
  }
  for (const kind of Object.keys(KIND_PARAMS) as FilterKind[]) {
    const at = KIND_PARAMS[kind].findIndex((p) => p.flat === base);
    if (at >= 0) return { kind, n, param: at };
  }
  return null;
}

export function entryFieldName(kind: FilterKind, n: number, param: number | 'tf'): string {
  const base = param === 'tf' ? `${kind}_tf` : KIND_PARAMS[kind][param]!.flat;
  return n > 1 ? `${base}#${n}` : base;
}

export function isKnownField(field: string): boolean {
  return field in PLAIN_FIELDS || parseEntryField(field) !== null;
}

export interface FieldInfo {
  group: FieldGroup;
  int: boolean;
  unit: FieldUnit;
  tf: boolean;
}

export function fieldInfo(field: string): FieldInfo | null {
  const plain = PLAIN_FIELDS[field];
  if (plain) return { group: plain.group, int: plain.int, unit: plain.unit, tf: false };
  const entry = parseEntryField(field);
  if (!entry) return null;
  if (entry.param === 'tf') return { group: 'entry', int: true, unit: '', tf: true };
  return { group: 'entry', int: INTEGER_PARAMS.has(KIND_PARAMS[entry.kind][entry.param]!.flat), unit: '', tf: false };
}

// The job's n-th instance of a kind and its position among all its filters (from 1).
export function instanceOf(job: FilterJob, kind: FilterKind, n: number): { instance: JobInstance; position: number } | null {
  let seen = 0;
  for (let i = 0; i < job.entry.instances.length; i++) {
    const instance = job.entry.instances[i]!;
    if (instance.kind !== kind) continue;
    seen++;
    if (seen === n) return { instance, position: i + 1 };
  }
  return null;
}

const inRange = (value: number, range: Pick<RangeFilter, 'min' | 'max'>) =>
  (range.min === null || value >= range.min) && (range.max === null || value <= range.max);

// Why a field does not apply to the job, or null when it does. A stored
// timeframe range also needs one of the instance's timeframes inside it.
export function fieldIdle(field: string, job: FilterJob, range?: Pick<RangeFilter, 'min' | 'max'>): IdleReason | null {
  const plain = PLAIN_FIELDS[field];
  if (plain) return plain.idle?.(job) ?? null;
  const entry = parseEntryField(field);
  if (!entry) return 'axis';
  const found = instanceOf(job, entry.kind, entry.n);
  if (!found) return 'axis';
  if (entry.param === 'tf') {
    if (!job.entry.perInstance || found.instance.tfs.length < 2) return 'axis';
    if (range && !found.instance.tfMs.some((ms) => inRange(ms, range))) return 'tf';
    return null;
  }
  if (entry.n > 1 && !job.entry.perInstance) return 'axis';
  return null;
}

export function flagIdle(flag: Flag, job: FilterJob): IdleReason | null {
  switch (flag) {
    case 'no_liq':
      return liqIdle(job);
    case 'no_margin':
      return job.spot ? 'spot' : job.rowRules >= 4 ? null : 'margin';
    case 'no_lot':
      return job.lot ? null : 'lot';
    default:
      return null;
  }
}

// The entry fields the menu offers for the job, in order.
export function entryMenuFields(job: FilterJob): string[] {
  const out: string[] = [];
  const flat = (kind: FilterKind) => KIND_PARAMS[kind].map((_, k) => entryFieldName(kind, 1, k));
  if (!job.entry.perInstance) {
    for (const kind of SLOT_KINDS) out.push(...flat(kind));
    return out;
  }
  const counts = new Map<FilterKind, number>();
  for (const instance of job.entry.instances) {
    const n = (counts.get(instance.kind) ?? 0) + 1;
    counts.set(instance.kind, n);
    if (instance.tfs.length > 1) out.push(entryFieldName(instance.kind, n, 'tf'));
    KIND_PARAMS[instance.kind].forEach((_, k) => out.push(entryFieldName(instance.kind, n, k)));
  }
  for (const kind of SLOT_KINDS) if (!counts.has(kind)) out.push(...flat(kind));
  return out;
}

// Whether the n-th instance's last parameter is a threshold it stays above.
export function comparesAbove(job: FilterJob, kind: FilterKind, n: number): boolean {
  return isDirectional(kind) && instanceOf(job, kind, n)?.instance.above === true;
}

export interface QueryRange {
  field: string;
  min?: number;
  max?: number;
}

export interface FilterQuery {
  only_profitable: boolean;
  only_passed: boolean;
  ranges: QueryRange[];
}

function queryRange(field: string, min: number | null, max: number | null): QueryRange {
  const out: QueryRange = { field };
  if (min !== null) out.min = min;
  if (max !== null) out.max = max;
  return out;
}

// The server's name of a field for this job, or null when it has none.
function serverField(field: string, job: FilterJob): string | null {
  const entry = parseEntryField(field);
  if (!entry) return field;
  if (!job.entry.perInstance) return entry.param === 'tf' ? null : field.split('#')[0]!;
  const found = instanceOf(job, entry.kind, entry.n);
  if (!found) return null;
  return entry.param === 'tf' ? `e${found.position}_tf` : `e${found.position}_p${entry.param + 1}`;
}

// What the filters ask of the server for this job: idle filters ask nothing,
// a monthly return becomes a return over the whole in-sample period, and
// each flag becomes ranges of 0..0 on its counts.
export function filterQuery(filters: ResultsFilters, job: FilterJob): FilterQuery {
  const ranges: QueryRange[] = [];
  for (const range of filters.ranges) {
    if (range.min === null && range.max === null) continue;
    if (fieldIdle(range.field, job, range) !== null) continue;
    if (range.field === 'per_month') {
      const scale = job.days / 30;
      ranges.push(queryRange('total_return_pct', range.min === null ? null : range.min * scale, range.max === null ? null : range.max * scale));
      continue;
    }
    const name = serverField(range.field, job);
    if (name !== null) ranges.push(queryRange(name, range.min, range.max));
  }
  const on = (flag: Flag) => filters.flags[flag] && flagIdle(flag, job) === null;
  if (on('no_liq')) ranges.push({ field: 'liquidated', min: 0, max: 0 });
  if (on('no_margin')) ranges.push({ field: 'margin_skips', min: 0, max: 0 }, { field: 'grid_cut', min: 0, max: 0 });
  if (on('no_lot')) ranges.push({ field: 'lot_skips', min: 0, max: 0 }, { field: 'lot_cut', min: 0, max: 0 });
  return { only_profitable: filters.flags.profit, only_passed: filters.flags.passed, ranges };
}

// A range as typed: reversed bounds swapped; none at all when no bound is set.
export function normalRange(field: string, min: number | null, max: number | null): RangeFilter | null {
  if (min === null && max === null) return null;
  if (min !== null && max !== null && min > max) return { field, min: max, max: min };
  return { field, min, max };
}

// The filters with the field's range set (or removed, without bounds), in place of its old one.
export function withRange(filters: ResultsFilters, field: string, min: number | null, max: number | null): ResultsFilters {
  const next = normalRange(field, min, max);
  const at = filters.ranges.findIndex((r) => r.field === field);
  const ranges = [...filters.ranges];
  if (at >= 0) {
    if (next) ranges[at] = next;
    else ranges.splice(at, 1);
  } else if (next) ranges.push(next);
  return { flags: { ...filters.flags }, ranges };
}

export function sameAsDefaults(filters: ResultsFilters): boolean {
  const defaults = defaultFilters();
  return filters.ranges.length === 0 && FLAGS.every((f) => filters.flags[f] === defaults.flags[f]);
}

// A bound as typed: a comma is the decimal point; blank or unreadable is none.
export function typedBound(text: string): number | null {
  const clean = text.replace(/[\s\u00a0\u202f]/g, '').replace(',', '.');
  if (clean === '') return null;
  const n = Number(clean);
  return Number.isFinite(n) ? n : null;
}
