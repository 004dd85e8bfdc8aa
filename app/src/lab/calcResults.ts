// How a calculator outcome reads: its refusals in words, bar counts as
// durations, the entry it measured, and where the depth curve is drawn.

import { t } from '../i18n';
import { formatNumber } from '../i18n/format';
import { readEntry } from '../strategy/entry';
import type { FormFilter } from '../strategy/filters';
import { isRecord, numberOf } from '../strategy/numbers';
import { timeframeLabel } from '../lib/timeframes';
import { ownTf } from '../strategy/filterTexts';

export interface CalcRefusal {
  kind: string;
  bars?: number;
  need?: number;
  points?: number;
}

export interface DepthRow {
  depth_pct: number;
  share: number;
  points: number;
  events: number;
}

export interface Excursions {
  points: number;
  percentile: [number, number][];
  depth: DepthRow[];
  max_depth_pct: number;
}

export interface Rung {
  depth_pct: number;
  price_ratio: number;
  cost: number;
  avg_ratio: number;
  required_rebound_pct: number;
  budget_used: number;
  placeable: boolean;
}

export interface CoverageRow {
  coverage_pct: number;
  share_beyond: number;
  required_rebound_pct: number;
  close_loss: number;
  cycles_to_recover: number | null;
  thin: boolean;
}

export interface PlanAxes {
  coverage: [number, number];
  orders: [number, number];
  multiplier: [number, number];
  power: [number, number];
  tp: [number, number];
  combinations: number;
}

export interface CalcPlan {
  coverage_pct: number;
  orders: number;
  multiplier_pct: number;
  power_coef: number;
  tp_pct: number;
  share_beyond: number;
  rebound_needed_pct: number;
  ladder: Rung[];
  coverage_table: CoverageRow[];
  axes: PlanAxes;
}

export interface TakeVariant {
  tp_pct: number;
  closed_share: number;
  median_bars: number;
  life: [number, number][];
  max_bars: number;
  excursions: Excursions;
  plan?: CalcPlan;
  refusal?: CalcRefusal;
}

export interface ReadyOutcome {
  outcome: 'ready';
  symbol: string;
  interval: string;
  from_ms: number;
  to_ms: number;
  bars: number;
  entry_points: number;
  picked: number;
  cap_bars: number;
  entry?: unknown;
  takes: TakeVariant[];
}

export type CalcOutcome = ReadyOutcome | ({ outcome: 'refused' } & CalcRefusal);

export const feeShown = '0.08';
export const thinEvents = 5;

export function calcRefusalText(refusal: CalcRefusal): string {
  switch (refusal.kind) {
    case 'not_enough_history':
      return t('calc.refusal.not_enough_history', { bars: refusal.bars ?? 0, need: refusal.need ?? 0 });
    case 'too_few_points':
      return t('calc.refusal.too_few_points', { points: refusal.points ?? 0 });
    case 'budget_too_small':
      return t('calc.refusal.budget_too_small', { need: (refusal.need ?? 0).toFixed(2) });
    case 'no_entries':
    case 'grid_too_dense':
      return t(`calc.refusal.${refusal.kind}`);
    default:
      return refusal.kind;
  }
}

// Minutes in one bar: a day is 1,440, a number its own, anything else 5.
export function barMinutes(interval: unknown): number {
  if (interval === 'D') return 1440;
  const n = numberOf(interval);
  return n !== null && typeof interval === 'string' && /^\d+$/.test(interval) ? n : 5;
}

export function barsDuration(bars: number, interval: unknown): string {
  const minutes = bars * barMinutes(interval);
  if (minutes < 90) return t('units.minutes_short', { n: Math.round(minutes) });
  const hours = minutes / 60;
  const decimals = (n: number, d: number) => formatNumber(n, { minimumFractionDigits: d, maximumFractionDigits: d });
  if (hours < 48) return t('units.hours_short', { n: hours < 10 ? decimals(hours, 1) : decimals(hours, 0) });
  return t('units.days_long', { n: decimals(hours / 24, 1) });
}

// The take the view shows: the chosen one, else the outcome's own pick, else the first.
export function selectedTake(outcome: ReadyOutcome, selected: number): TakeVariant | undefined {
  return outcome.takes[selected] ?? outcome.takes[outcome.picked] ?? outcome.takes[0];
}

export function isReady(outcome: unknown): outcome is ReadyOutcome {
  return isRecord(outcome) && outcome.outcome === 'ready' && Array.isArray(outcome.takes);
}

export function entryFilterText(f: FormFilter, coinTf: unknown): string {
  const own = ownTf(f, coinTf);
  const name = (base: string) => (own === null ? base : `${base} ${timeframeLabel(own)}`);
  const v = (key: string) => formatNumber(numberOf(f[key]) ?? 0, { maximumFractionDigits: 6 });
  const sign = f.above === true ? '>' : '<';
  switch (f.kind) {
    case 'rsi':
      return `${name('RSI')}(${v('period')}) < ${v('entry_below')}`;
    case 'stoch':
      return `${name('%K')}(${v('k_period')}/${v('smooth')}) < ${v('entry_below')}`;
    case 'sma':
      return t('calc.res.entry_sma', { period: own === null ? v('period') : `${v('period')} ${timeframeLabel(own)}` });
    case 'roc':
      return `${name('RoC')}(${v('period')}) < ${v('entry_below')}%`;
    case 'atr_pct':
      return `${name('ATR')}(${v('period')}) ${sign} ${v('entry_below')}%`;
    case 'macd':
      return `${name('MACD')}(${v('fast')}/${v('slow')}/${v('signal')}) < −${v('hist_below_pct')}%`;
    case 'dump':
      return `${name('DUMP')} ${v('drop_pct')}%`;
    case 'turtle':
      return `${name('Turtle')}(${v('period')}) × ${v('inner_amp')}`;
    case 'adx':
      return `${name('ADX')}(${v('period')}) ${sign} ${v('threshold')}`;
  }
}

export function entryChip(outcome: ReadyOutcome): string {
  const filters = readEntry(outcome.entry);
  if (filters.length === 0) return t('calc.res.entry_any');
  return t('calc.res.entry_list', { list: filters.map((f) => entryFilterText(f, outcome.interval)).join(t('calc.res.entry_and')) });
}

// The depth curve's drawing: 560 × 216, depths up to 50 %.
export const curve = {
  width: 560,
  height: 216,
  left: 60,
  right: 530,
  top: 40,
  bottom: 190,
  gridYs: [40, 77, 115, 152, 190],
  depthMax: 50,
};

export function curveX(depth: number): number {
  return curve.left + (Math.min(depth, curve.depthMax) / curve.depthMax) * (curve.right - curve.left);
}

export function curveY(share: number): number {
  return curve.bottom - share * 150;
}

export function curvePoints(rows: readonly DepthRow[]): string {
  return [[curve.left, curve.top], ...rows.map((r) => [curveX(r.depth_pct), curveY(r.share)])].map(([x, y]) => `${x},${y}`).join(' ');
}

export function firstThin(rows: readonly DepthRow[]): DepthRow | undefined {
  return rows.find((r) => r.events < thinEvents);
}
