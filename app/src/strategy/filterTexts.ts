// The texts every screen uses to name entry filters, list their unfinished
// fields, explain their problems and describe them in one line.

import { formatNumber } from '../i18n/format';
import { timeframeLabel } from '../lib/timeframes';
import { i18n } from '../i18n';
import type { SweepFilter } from './axesEntry';
import { filterLimit, fitsSlots, KIND_NAMES, KIND_PARAMS, type FilterKind, type FormFilter } from './filters';
import type { RangeProblem } from './filterLimits';
import { numberOf } from './numbers';
import { parseTf, tfAllowed, tfMinutes, type TfId } from './timeframes';

const t = (key: string, params: Record<string, unknown> = {}): string => i18n.global.t(key, params);

type Filterish = { kind: FilterKind; tf?: unknown };

// The filter's own interval when it differs from the coin's.
export function ownTf(filter: Filterish, coinTf: unknown): TfId | null {
  const tf = parseTf(filter.tf);
  return tf !== null && tf !== parseTf(coinTf) ? tf : null;
}

// The interval the filter is computed on.
export function effectiveTf(filter: Filterish, coinTf: unknown): TfId | null {
  return parseTf(filter.tf) ?? parseTf(coinTf);
}

export function filterTitle(filter: Filterish, coinTf: unknown): string {
  const name = KIND_NAMES[filter.kind];
  const own = ownTf(filter, coinTf);
  if (own === null) return name;
  return t(filter.kind === 'dump' ? 'entry.name_window' : 'entry.name_tf', { name, tf: timeframeLabel(own) });
}

export function fieldLabel(field: string): string {
  return t(`start.field.${field}`);
}

// The labels of the fields that do not hold a number.
export function missingNumbers(filters: readonly FormFilter[], coinTf: unknown): string[] {
  const out: string[] = [];
  for (const f of filters) {
    const own = ownTf(f, coinTf);
    for (const param of KIND_PARAMS[f.kind]) {
      if (numberOf(f[param.form]) !== null) continue;
      const label = fieldLabel(param.field);
      out.push(own === null ? label : t('entry.field_of', { field: label, tf: timeframeLabel(own) }));
    }
  }
  return out;
}

export function rangeProblemText(problem: RangeProblem, coinTf: unknown): string {
  const text = t('start.problem.range', {
    field: fieldLabel(problem.field),
    min: formatNumber(problem.min),
    max: formatNumber(problem.max),
  });
  if (!problem.filter || ownTf(problem.filter, coinTf) === null) return text;
  return t('entry.problem_of', { filter: filterTitle(problem.filter, coinTf), text });
}

// What stops the list from being sent: too many filters, or a filter on an
// interval the coin's candles do not add up to. Empty when nothing does.
export function filterListProblem(filters: readonly FormFilter[], coinTf: unknown): string {
  if (filters.length > filterLimit && !fitsSlots(filters)) {
    return t('errors.entry_filters_too_many', { count: filters.length, max: filterLimit });
  }
  const wrong = filters.find((f) => f.tf !== null && f.tf !== undefined && !tfAllowed(f.kind, f.tf, coinTf));
  if (wrong) return t('errors.entry_tf_not_multiple', { filter: filterTitle(wrong, coinTf) });
  return '';
}

// The first choice of a filter's interval select.
export function coinTfOption(tf: unknown): string {
  return t('entry.coin_tf', { tf: timeframeLabel(tf) });
}

// Names for the filters of a sweep, told apart by their intervals and, when
// two still read alike, by a number.
export function sweepFilterNames(filters: readonly SweepFilter[], coinTf: unknown): { name: string; suffix: string }[] {
  const coin = parseTf(coinTf);
  const seen = new Map<string, number>();
  return filters.map((f) => {
    const tfs = (f.tfs.length > 0 ? f.tfs : [null]).map((tf) => parseTf(tf) ?? coin);
    let suffix = '';
    if (tfs.some((tf) => tf !== coin)) {
      const labels = [...new Set(tfs.map(timeframeLabel))].join(' / ');
      suffix = f.kind === 'dump' ? t('entry.window_chip', { tf: labels }) : labels;
    }
    let name = suffix === '' ? KIND_NAMES[f.kind] : t('entry.group', { name: KIND_NAMES[f.kind], tfs: suffix });
    const count = (seen.get(name) ?? 0) + 1;
    seen.set(name, count);
    if (count > 1) {
      name = t('entry.numbered', { name, n: count });
      suffix = t('entry.numbered', { name: suffix, n: count }).trim();
    }
    return { name, suffix };
  });
}

// A value as short as it reads: at most six decimals, no trailing zeros.
export function short(value: unknown): string {
  const n = numberOf(value);
  if (n === null) return '—';
  // Adding 0 turns a negative zero (from rounding -0.0000001) into "0".
  return String(Number(n.toFixed(6)) + 0);
}

export function filterLine(filter: FormFilter, coinTf: unknown): string {
  const own = ownTf(filter, coinTf);
  const label = own === null ? '' : timeframeLabel(own);
  const head = (name: string) => (own === null ? name : `${name} ${label}`);
  const v = (key: string) => short(filter[key]);
  const sign = filter.above === true ? '>' : '<';
  switch (filter.kind) {
    case 'rsi':
      return `${head('RSI')} ${v('period')}<${v('entry_below')}`;
    case 'macd':
      return `${head('MACD')} ${v('fast')}/${v('slow')}/${v('signal')}<−${v('hist_below_pct')}%`;
    case 'stoch':
      return own === null
        ? t('entry.stoch_line', { k: v('k_period'), entry: v('entry_below') })
        : t('entry.stoch_line_tf', { tf: label, k: v('k_period'), entry: v('entry_below') });
    case 'sma':
      return `${head('SMA')} ${v('period')}↑`;
    case 'roc':
      return `${head('RoC')} ${v('period')}<${v('entry_below')}%`;
    case 'atr_pct':
      return `${head('ATR%')} ${v('period')}${sign}${v('entry_below')}%`;
    case 'dump':
      return own === null ? `DUMP ${v('drop_pct')}%` : t('entry.dump_line_tf', { pct: v('drop_pct'), tf: label });
    case 'turtle':
      return `${head('Turtle')} ${v('period')}×${v('inner_amp')}`;
    case 'adx':
      return `${head('ADX')} ${v('period')}${sign}${v('threshold')}`;
  }
}

// The filters in one line that wraps only between filters.
export function filtersLine(filters: readonly FormFilter[], coinTf: unknown): string {
  return filters.map((f) => filterLine(f, coinTf).replaceAll(' ', '\u00a0')).join(' + ');
}

// The span a DUMP filter measures its fall over, as the hints name it.
export function dumpWindow(tf: unknown): string {
  const minutes = tfMinutes(tf);
  if (minutes === null) return t('dump.window_chosen');
  if (minutes < 60) return i18n.global.t('dump.window_minutes', minutes);
  return i18n.global.t('dump.window_hours', minutes / 60);
}

export function dumpShortHint(tf: unknown): string {
  return t('dump.short_hint', { window: dumpWindow(tf) });
}

export function dumpLongHint(tf: unknown): string {
  const window = dumpWindow(tf);
  return [t('dump.long_hint_1', { window }), t('dump.long_hint_2', { window }), t('dump.long_hint_3')].join('\n\n');
}
