// How a sweep job reads in the sweep tab: its label, status, window length,
// summary line and the read-only summary of the settings it was started with.

import { t } from '../i18n';
import { formatDate, formatNumber } from '../i18n/format';
import { readAxesEntry } from '../strategy/axesEntry';
import { sweepFilterNames } from '../strategy/filterTexts';
import { KIND_PARAMS } from '../strategy/filters';
import { isRecord, numberOf } from '../strategy/numbers';
import { symbolLabel } from '../lib/symbols';
import { timeframeLabel } from '../lib/timeframes';
import type { JobView } from '../stores/sweep';
import { DAY_MS } from './dayWindow';

export function jobRequest(job: JobView): Record<string, unknown> | null {
  if (typeof job.params_json !== 'string') return null;
  try {
    const parsed: unknown = JSON.parse(job.params_json);
    return isRecord(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

// Whole days between the job's bounds, else its request's; none when unknown.
export function jobDays(job: JobView, request = jobRequest(job)): number | null {
  const from = numberOf(job.from_ms) ?? numberOf(request?.from_ms);
  const to = numberOf(job.to_ms) ?? numberOf(request?.to_ms);
  if (from === null || to === null) return null;
  const days = Math.round((to - from) / DAY_MS);
  return days > 0 ? days : null;
}

export function jobLabel(job: JobView): string {
  const request = jobRequest(job);
  if (!request || typeof request.symbol !== 'string') return t('sweep.job_no', { id: job.id });
  const parts = [symbolLabel(request.symbol), timeframeLabel(request.interval)];
  const days = jobDays(job, request);
  if (days !== null) parts.push(t('units.days_compact', { n: days }));
  return parts.join(' · ');
}

export function statusText(job: JobView): string {
  if (job.status === 'running') return t('sweep.status.running', { pct: Math.round(job.progress ?? 0) });
  return t(`sweep.status.${job.status}`);
}

// Results can be read once the job is done, or while a Talvor sweep runs its
// holdout check and its in-sample rows already stand.
export function hasResults(job: JobView): boolean {
  if (job.status === 'done') return true;
  return job.kind === 'sweep' && job.status === 'running' && typeof job.stage_params?.insample_to_ms === 'number';
}

const twoDigits = (ms: number) => formatDate(ms, { day: '2-digit', month: '2-digit', year: '2-digit', timeZone: 'UTC' });

export function createdText(ms: unknown): string {
  const n = numberOf(ms);
  if (n === null) return '';
  return formatDate(n, { day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit' });
}

export function signedPct(value: number): string {
  const text = formatNumber(Math.abs(value), { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  return `${value < 0 ? '−' : '+'}${text}%`;
}

export function hasSummary(job: JobView): boolean {
  return (job.rows !== null && job.rows !== undefined) || (job.best_return_pct !== null && job.best_return_pct !== undefined);
}

export function combosText(job: JobView): string {
  const from = numberOf(job.from_ms);
  const to = numberOf(job.to_ms);
  const over = from !== null && to !== null ? t('sweep.over_period', { from: twoDigits(from), to: twoDigits(to) }) : '';
  return t('sweep.combos', { n: formatNumber(numberOf(job.rows) ?? 0), over });
}

// One value of the summary: a range as "min … max, step s", or its one value.
export function rangeText(value: unknown): string {
  if (!isRecord(value)) return '—';
  const min = numberOf(value.min);
  const max = numberOf(value.max);
  const step = numberOf(value.step);
  if (min === null || max === null) return '—';
  const f = (n: number) => formatNumber(n, { maximumFractionDigits: 6 });
  if (min === max) return f(min);
  return t('sweep.axis_range', { min: f(min), max: f(max), step: f(step ?? 0) });
}

export interface SummaryItem {
  label: string;
  value: string;
}

const ENTRY_FIELD: Record<string, string> = {
  'rsi.period': 'rsi_period',
  'rsi.entry': 'rsi_below',
  'macd.fast': 'macd_fast',
  'macd.slow': 'macd_slow',
  'macd.signal': 'macd_signal',
  'macd.hist_below_pct': 'macd_hist',
  'stoch.k_period': 'stoch_period',
  'stoch.smooth': 'stoch_smooth',
  'stoch.entry': 'stoch_below',
  'sma.period': 'sma_period',
  'roc.period': 'roc_period',
  'roc.entry_below': 'roc_below',
  'atr_pct.period': 'atr_period',
  'atr_pct.entry_below': 'atr_below',
  'dump.drop_pct': 'dump',
  'turtle.period': 'turtle_period',
  'turtle.inner_amp': 'turtle_amp',
  'adx.period': 'adx_entry_period',
  'adx.threshold': 'adx_below',
};

function entryItems(request: Record<string, unknown>, axes: Record<string, unknown>): SummaryItem[] {
  const field = (key: string) => t(`sweep.field.${key}`);
  if (!('entry' in axes) || axes.entry === null || axes.entry === undefined) {
    return [
      { label: field('rsi_period'), value: rangeText(axes.rsi_period) },
      { label: field('rsi_below'), value: rangeText(axes.rsi_entry) },
    ];
  }
  const filters = readAxesEntry(axes.entry);
  if (filters.length === 0) return [{ label: field('entry'), value: t('sweep.entry_none') }];
  const names = sweepFilterNames(filters, request.interval);
  const out: SummaryItem[] = [];
  filters.forEach((f, i) => {
    for (const param of KIND_PARAMS[f.kind]) {
      let key = ENTRY_FIELD[`${f.kind}.${param.axis}`] ?? param.field;
      if (f.above === true && (key === 'atr_below' || key === 'adx_below')) key = key.replace('_below', '_above');
      const suffix = names[i]!.suffix;
      const label = suffix ? t('entry.field_of', { field: field(key), tf: suffix }) : field(key);
      out.push({ label, value: rangeText(f.axes[param.axis]) });
    }
  });
  return out;
}

// The settings a sweep was started with, item by item. A Korrivane request has
// none of the Talvor axes, so those read "—".
export function settingsSummary(request: Record<string, unknown>): SummaryItem[] {
  const axes = isRecord(request.axes) ? request.axes : {};
  const field = (key: string) => t(`sweep.field.${key}`);
  const out = entryItems(request, axes);
  const exit = axes.exit_mode === 'trailing' ? (axes.trail_linked === false ? 'exit_trail_split' : 'exit_trail_linked') : 'exit_take';
  out.push({ label: field('exit'), value: t(`sweep.${exit}`) });
  out.push({ label: t('sweep.field.exit_base'), value: axes.exit_base === 'breakeven' ? t('sweep.exit_base.breakeven') : t('sweep.exit_base.average') });
  if (exit === 'exit_take') out.push({ label: field('tp'), value: rangeText(axes.tp_pct) });
  else if (exit === 'exit_trail_linked') out.push({ label: field('trail'), value: rangeText(axes.trail_activation_pct) });
  else {
    out.push({ label: field('trail_arm'), value: rangeText(axes.trail_activation_pct) });
    out.push({ label: field('trail_gap'), value: rangeText(axes.trail_distance_pct) });
  }
  out.push({ label: field('orders'), value: rangeText(axes.orders) });
  out.push({ label: field('coverage'), value: rangeText(axes.coverage_pct) });
  out.push({ label: field('multiplier'), value: rangeText(axes.multiplier_pct) });
  if (axes.grid_shape === 'offset') out.push({ label: field('offset'), value: rangeText(axes.log_coef) });
  else out.push({ label: field('power'), value: rangeText(axes.power_coef) });
  const adxPeriod = numberOf(request.adx_period) ?? 0;
  const adxBelow = numberOf(request.adx_threshold) ?? 0;
  if (adxPeriod > 0 && adxBelow > 0) out.push({ label: field('adx'), value: t('sweep.adx_value', { period: adxPeriod, below: adxBelow }) });
  const margin = numberOf(request.margin);
  const leverage = numberOf(request.leverage) ?? 1;
  out.push({ label: field('account'), value: margin === null ? '—' : `${formatNumber(margin)} USDT · ×${formatNumber(leverage)}` });
  const share = Math.min(100, Math.max(1, Math.round(numberOf(request.reinvest_pct) ?? 100)));
  out.push({ label: t('sweep.form.reinvest'), value: request.reinvest === true ? `${share}%` : t('sweep.off') });
  const gap = numberOf(request.min_gap_pct) ?? 0;
  out.push({ label: field('min_gap'), value: gap > 0 ? t('sweep.min_gap_value', { pct: formatNumber(gap, { maximumFractionDigits: 6 }) }) : t('sweep.off') });
  const oos = numberOf(request.oos_pct) ?? 0;
  out.push({ label: field('holdout'), value: oos > 0 ? `${formatNumber(oos)}%` : t('sweep.off') });
  const days = numberOf(request.min_trade_days) ?? 0;
  if (days > 0) out.push({ label: field('max_trade'), value: t('units.days', days) });
  return out;
}
