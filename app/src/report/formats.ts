// How the report writes its numbers, durations and times: signed results with
// a true minus sign, "—" for what is missing, trade durations in the unit that
// reads best, and dates in UTC, as the server measured them.

import { formatDate, formatDateTime, formatNumber } from '../i18n/format';
import { t } from '../i18n';
import type { LotRules } from './payload';

export const MINUS = '\u2212';
export const QUOTE = 'USDT';
// A profit factor this large means the run had (next to) no losing trades.
export const NO_LOSSES_FACTOR = 9999;

const fixed = (value: number, decimals: number) =>
  formatNumber(value, { minimumFractionDigits: decimals, maximumFractionDigits: decimals });

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

// "+1.50" for a gain, "−1.50" for a loss, "0.00" for nothing.
export function signed(value: number, decimals = 2): string {
  if (!finite(value)) return '—';
  const text = fixed(Math.abs(value), decimals);
  if (Number(Math.abs(value).toFixed(decimals)) === 0) return text;
  return (value > 0 ? '+' : MINUS) + text;
}

export function plain(value: number | null | undefined, decimals = 2): string {
  if (!finite(value)) return '—';
  return fixed(value, decimals).replace(/^-/, MINUS);
}

export function factorText(value: number | null | undefined): string {
  if (finite(value) && value >= NO_LOSSES_FACTOR) return t('report.sum.no_losses');
  return plain(value);
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function tradeDuration(ms: number | null | undefined): string {
  if (!finite(ms)) return '—';
  if (ms < HOUR) return t('report.dur.min', { n: formatNumber(Math.round(ms / MINUTE)) });
  if (ms < DAY) return t('report.dur.h', { n: fixed(ms / HOUR, 1) });
  return t('report.dur.d', { n: fixed(ms / DAY, 1) });
}

export function daysText(days: number): string {
  return t('report.dur.d', { n: fixed(days, 1) });
}

const UTC = { timeZone: 'UTC' } as const;

export function tradeTime(ms: number): string {
  return formatDateTime(ms, { ...UTC, day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
}

export function reportDay(ms: number): string {
  return formatDate(ms, { ...UTC, day: '2-digit', month: '2-digit', year: 'numeric' });
}

// Up to 8 decimals, without trailing zeros.
const upTo8 = (value: number) => formatNumber(value, { maximumFractionDigits: 8 });

export function lotRulesText(rules: LotRules, quote = QUOTE): string {
  let text = t('report.lot.rules', { step: upTo8(rules.qty_step), min: upTo8(rules.min_qty) });
  if (finite(rules.min_notional)) text += t('report.lot.notional', { notional: upTo8(rules.min_notional), quote });
  return text;
}

// Decimals of the trade table's prices, judged on one price of the report.
export function tablePriceDecimals(price: number): number {
  const size = Math.abs(price);
  if (size >= 100) return 2;
  if (size >= 1) return 4;
  if (size >= 0.01) return 5;
  return 7;
}

export function priceText(price: number, decimals: number): string {
  return plain(price, decimals);
}

// Sizes: one decimal from 100, three from 1, else three significant digits.
export function qtyText(qty: number): string {
  if (!finite(qty)) return '—';
  const size = Math.abs(qty);
  if (size >= 100) return plain(qty, 1);
  if (size >= 1) return plain(qty, 3);
  return formatNumber(qty, { maximumSignificantDigits: 3 }).replace(/^-/, MINUS);
}
