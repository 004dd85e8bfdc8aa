// Numbers, dates and times in the current locale, and version comparison.
import { localeTag } from './index';

// Making a formatter costs far more than using one (a long journal would spend
// most of its render making them), so each locale-and-options pair is made once.
const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

// A caller formatting many numbers alike (a table's cells) passes one options
// object it never changes, found here without writing its options out as a key.
const byOptions = new WeakMap<Intl.NumberFormatOptions, { tag: string; made: Intl.NumberFormat }>();

function numberFormat(tag: string, options: Intl.NumberFormatOptions | undefined): Intl.NumberFormat {
  const known = options && byOptions.get(options);
  if (known && known.tag === tag) return known.made;
  const key = `${tag}|${JSON.stringify(options ?? {})}`;
  let made = numberFormats.get(key);
  if (!made) numberFormats.set(key, (made = new Intl.NumberFormat(tag, options)));
  if (options) byOptions.set(options, { tag, made });
  return made;
}

function dateTimeFormat(tag: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${tag}|${JSON.stringify(options)}`;
  let made = dateFormats.get(key);
  if (!made) dateFormats.set(key, (made = new Intl.DateTimeFormat(tag, options)));
  return made;
}

export function formatNumber(value: number, options?: Intl.NumberFormatOptions): string {
  return numberFormat(localeTag(), options).format(value);
}

// English dates never read month-first in digits: a numeric month becomes a
// short month name in the British order (14 Dec 2026).
function dateFormat(options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const tag = localeTag();
  const numericMonth = options.month === '2-digit' || options.month === 'numeric';
  if (tag.startsWith('en') && numericMonth) {
    const british: Intl.DateTimeFormatOptions = { ...options, month: 'short' };
    if (options.year === '2-digit') british.year = 'numeric';
    return dateTimeFormat('en-GB', british);
  }
  return dateTimeFormat(tag, options);
}

const DATE: Intl.DateTimeFormatOptions = { day: '2-digit', month: '2-digit', year: 'numeric' };
const TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };

export function formatDate(ms: number, options: Intl.DateTimeFormatOptions = DATE): string {
  return dateFormat(options).format(ms);
}

export function formatDateTime(
  ms: number,
  options: Intl.DateTimeFormatOptions = { ...DATE, ...TIME },
): string {
  return dateFormat(options).format(ms);
}

export function formatTime(ms: number, options: Intl.DateTimeFormatOptions = TIME): string {
  return dateTimeFormat(localeTag(), options).format(ms);
}

// Piece by piece at the dots; a piece that is no number counts as 0 ("1-beta"
// reads as 1, as parseInt does), a missing piece too.
export function compareVersions(a: string, b: string): number {
  const pa = a.split('.');
  const pb = b.split('.');
  const piece = (parts: string[], i: number): number => {
    const n = Number.parseInt((parts[i] ?? '').trim(), 10);
    return Number.isNaN(n) ? 0 : n;
  };
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = piece(pa, i) - piece(pb, i);
    if (d !== 0) return d;
  }
  return 0;
}

