// The cell texts both results tables share: numbers with a true minus sign,
// percentages, the liquidation buffer and the skipped-order counts.

import { formatDate, formatNumber } from '../i18n/format';
import { t } from '../i18n';
import { numberOf } from '../strategy/numbers';
import type { RowView } from '../stores/sweep';

export const DAY_MS = 86_400_000;
export const DASH = '—';

// The options of each number of decimals, made once: a scroll formats
// hundreds of cells a frame.
const DECIMALS: Intl.NumberFormatOptions[] = [];
const SHORT: Intl.NumberFormatOptions = { maximumFractionDigits: 6 };

// Locale digits, the minus sign U+2212 in place of a hyphen.
export function num(value: number, decimals: number): string {
  const options = (DECIMALS[decimals] ??= { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
  return formatNumber(value, options).replace('-', '−');
}

// At most six decimals, no trailing zeros.
export function shortNum(value: number): string {
  return formatNumber(Number(value.toFixed(6)) + 0, SHORT).replace('-', '−');
}

// A catalogue text with one named value, looked up once and then filled for
// each row: the lookup costs more than the rest of a row's cells together.
// Made anew with the columns, so a change of language brings its own text.
const SLOT = '\uE000';
export function filledText(key: string, param: string): (value: string) => string {
  const [before = '', after = ''] = t(key, { [param]: SLOT }).split(SLOT);
  return (value) => before + value + after;
}

export function pct(value: unknown, decimals: number): string {
  const n = numberOf(value);
  return n === null ? DASH : `${num(n, decimals)}%`;
}

export function fixed(value: unknown, decimals: number): string {
  const n = numberOf(value);
  return n === null ? DASH : num(n, decimals);
}

// Day, month and two-digit year in UTC.
export function shortDay(ms: number): string {
  return formatDate(ms, { timeZone: 'UTC', day: '2-digit', month: '2-digit', year: '2-digit' });
}

export function liqCell(row: RowView): string {
  if (row.liquidated === true) {
    const ts = numberOf(row.liq_ts_ms);
    return ts === null ? t('sweep.results.liq_short') : t('sweep.results.liq_on', { date: shortDay(ts) });
  }
  return pct(row.min_liq_dist_pct, 1);
}

// Skipped orders beside the grids cut short: "—" when not counted, "0" when
// neither happened.
export function countsCell(skips: unknown, cut: unknown): string {
  const a = numberOf(skips);
  if (a === null) return DASH;
  const b = numberOf(cut) ?? 0;
  return a === 0 && b === 0 ? '0' : `${formatNumber(a)} / ${formatNumber(b)}`;
}

export function holdoutCell(row: RowView): string {
  const text = pct(row.oos_return_pct, 1);
  if (text === DASH || row.oos_liquidated !== true) return text;
  return `${text} · ${t('sweep.results.liq_short')}`;
}

// The class of a results row: tinted when the run was liquidated.
export function liquidatedRowClass(row: RowView): string {
  return row.liquidated === true ? 'is-liquidated' : '';
}

export function toneOf(value: unknown): 'up' | 'down' | null {
  const n = numberOf(value);
  return n === null ? null : n >= 0 ? 'up' : 'down';
}

// Days between two moments, at least one; null when either is unknown.
export function daysBetween(from: number | null, to: number | null): number | null {
  if (from === null || to === null) return null;
  return Math.max(1, Math.round((to - from) / DAY_MS));
}
