// How the results filters read: the label of each field for a job, the text
// of a range chip, and the reason an idle filter gives.

import { t } from '../i18n';
import { formatNumber } from '../i18n/format';
import { timeframeLabel } from '../lib/timeframes';
import { KIND_NAMES, type FilterKind } from '../strategy/filters';
import { coinTfOption } from '../strategy/filterTexts';
import { sweepFilterNames } from '../strategy/filterTexts';
import { TF_IDS, tfMinutes } from '../strategy/timeframes';
import {
  comparesAbove,
  fieldInfo,
  instanceOf,
  parseEntryField,
  type FilterJob,
  type Flag,
  type IdleReason,
  type RangeFilter,
} from './resultsFilters';

export const flagLabel = (flag: Flag) => t(`sweep.results.filters.flag.${flag}`);
export const idleText = (reason: IdleReason) => t(`sweep.results.filters.idle.${reason}`);

// The short name of each parameter of a kind, by position.
const PARAM_NAMES: Record<FilterKind, string[]> = {
  rsi: ['period', 'below'],
  macd: ['fast', 'slow', 'signal', 'hist'],
  stoch: ['k', 'smooth', 'below'],
  sma: ['period'],
  roc: ['period', 'below'],
  atr_pct: ['period', 'below'],
  dump: ['drop'],
  turtle: ['period', 'amp'],
  adx: ['period', 'below'],
};

// Slot-form labels: column headers, or "{name} period" / "{name} below".
const SLOT_LABELS: Record<string, () => string> = {
  rsi_period: () => t('sweep.results.filters.field.period', { name: 'RSI' }),
  rsi_entry: () => t('sweep.results.filters.field.below', { name: 'RSI' }),
  sma_period: () => t('sweep.results.filters.field.period', { name: 'SMA' }),
  roc_period: () => t('sweep.results.filters.field.period', { name: 'RoC' }),
  roc_entry: () => t('sweep.results.filters.field.below', { name: 'RoC' }),
  atr_pct_period: () => t('sweep.results.filters.field.period', { name: 'ATR%' }),
  atr_pct_entry: () => t('sweep.results.filters.field.below', { name: 'ATR%' }),
  stoch_entry: () => t('sweep.results.filters.field.below', { name: '%K' }),
  dump_pct: () => 'DUMP',
  macd_fast: () => t('sweep.results.col.macd_fast'),
  macd_slow: () => t('sweep.results.col.macd_slow'),
  macd_signal: () => t('sweep.results.col.macd_signal'),
  macd_hist_pct: () => t('sweep.results.col.macd_hist'),
  stoch_k: () => t('sweep.results.col.stoch_k'),
  stoch_smooth: () => t('sweep.results.col.stoch_smooth'),
  turtle_period: () => t('sweep.results.filters.field.period', { name: 'Turtle Zone' }),
  turtle_amp: () => `Turtle Zone ${t('sweep.results.filters.param.amp')}`,
  adx_entry_period: () => t('sweep.results.filters.field.period', { name: 'ADX' }),
  adx_entry: () => t('sweep.results.filters.field.below', { name: 'ADX' }),
};

const PLAIN_LABELS: Record<string, () => string> = {
  tp_pct: () => t('sweep.results.col.tp'),
  trail_activation_pct: () => t('sweep.results.col.trail_arm'),
  trail_distance_pct: () => t('sweep.results.col.trail_gap'),
  orders: () => t('sweep.results.col.orders'),
  coverage_pct: () => t('sweep.results.col.coverage'),
  multiplier_pct: () => t('sweep.results.col.multiplier'),
  log_coef: () => t('sweep.shape.offset'),
  power_coef: () => t('sweep.shape.power'),
  total_return_pct: () => t('sweep.results.col.total_return'),
  per_month: () => t('sweep.results.col.per_month'),
  closed_trades: () => t('sweep.results.col.trades'),
  win_rate_pct: () => t('sweep.results.col.win_rate'),
  profit_factor: () => t('sweep.results.col.profit_factor'),
  recovery_factor: () => t('sweep.results.col.recovery'),
  max_drawdown_pct: () => t('sweep.results.col.drawdown'),
  max_trade_days: () => t('sweep.results.col.max_trade'),
  open_trade_days: () => t('sweep.results.filters.label.open_trade_days'),
  open_trade_pnl_pct: () => t('sweep.results.filters.label.open_trade_pnl_pct'),
  min_liq_dist_pct: () => t('sweep.results.col.liq_dist'),
  oos_return_pct: () => t('sweep.results.col.oos'),
};

function paramName(kind: FilterKind, param: number | 'tf', above: boolean): string {
  if (param === 'tf') return t(`sweep.results.filters.param.${kind === 'dump' ? 'window' : 'tf'}`);
  const name = PARAM_NAMES[kind][param]!;
  const last = param === PARAM_NAMES[kind].length - 1;
  return t(`sweep.results.filters.param.${name === 'below' && above && last ? 'above' : name}`);
}

export function fieldLabel(field: string, job: FilterJob): string {
  const plain = PLAIN_LABELS[field];
  if (plain) return plain();
  const entry = parseEntryField(field);
  if (!entry) return field;
  const param = paramName(entry.kind, entry.param, comparesAbove(job, entry.kind, entry.n));
  if (job.entry.perInstance) {
    const found = instanceOf(job, entry.kind, entry.n);
    if (found) {
      const cards = job.entry.instances.map((i) => ({ kind: i.kind, tfs: i.tfs, axes: {} }));
      const name = sweepFilterNames(cards, job.interval)[found.position - 1]!.name;
      return t('sweep.results.filters.field.of', { name, param });
    }
  }
  if (entry.param === 'tf' || entry.n > 1) {
    const kind = KIND_NAMES[entry.kind];
    const name = entry.n > 1 ? t('entry.numbered', { name: kind, n: entry.n }) : kind;
    return t('sweep.results.filters.field.of', { name, param });
  }
  return SLOT_LABELS[field]?.() ?? field;
}

const number = (value: number) => formatNumber(value, { maximumFractionDigits: 6 });

// A timeframe in milliseconds as its label; 0 is the coin's own.
export function tfMsLabel(ms: number, interval: string): string {
  if (ms === 0) return coinTfOption(interval);
  const tf = TF_IDS.find((id) => tfMinutes(id)! * 60_000 === ms);
  return tf ? timeframeLabel(tf) : number(ms);
}

export function rangeText(range: RangeFilter, job: FilterJob): string {
  const info = fieldInfo(range.field);
  if (info?.tf && range.min !== null && range.min === range.max) return tfMsLabel(range.min, job.interval);
  const unit = info?.unit === '%' ? '%' : '';
  const value = (v: number) => (info?.unit === 'days' ? t('units.days_abbr', { n: number(v) }) : `${number(v)}${unit}`);
  if (range.min !== null && range.max !== null) return t('sweep.results.filters.range.both', { from: value(range.min), to: value(range.max) });
  if (range.min !== null) return t('sweep.results.filters.range.from', { v: value(range.min) });
  return t('sweep.results.filters.range.to', { v: value(range.max ?? 0) });
}

export function chipText(range: RangeFilter, job: FilterJob): string {
  const label = fieldLabel(range.field, job);
  const entry = fieldInfo(range.field)?.group === 'entry';
  return `${label}${entry ? ' ' : ': '}${rangeText(range, job)}`;
}
