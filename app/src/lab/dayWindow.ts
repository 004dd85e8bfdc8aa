// Date windows of backtests and sweeps: whole UTC days, the last one cut at
// the present moment.

import { i18n } from '../i18n';

export const DAY_MS = 86_400_000;

export interface MsWindow {
  from_ms: number;
  to_ms: number;
}

// The UTC day of a moment, "2026-03-14".
export function isoDay(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}

export function today(now = Date.now()): string {
  return isoDay(now);
}

export function daysAgo(n: number, now = Date.now()): string {
  return isoDay(now - n * DAY_MS);
}

// The start of a day in UTC, or none for text that is not a calendar day.
export function dayStart(day: unknown): number | null {
  if (typeof day !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(day)) return null;
  const ms = Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)));
  // Date.UTC rolls 2026-02-31 over into March; such a day does not exist.
  return isoDay(ms) === day ? ms : null;
}

// From the start of the first day to the end of the last one, but not past now.
export function dayWindow(fromDay: unknown, toDay: unknown, now = Date.now()): MsWindow | null {
  const from = dayStart(fromDay);
  const to = dayStart(toDay);
  if (from === null || to === null) return null;
  const window = { from_ms: from, to_ms: Math.min(to + DAY_MS - 1, now) };
  return window.to_ms > window.from_ms ? window : null;
}

// The window's length in days; its last millisecond counts.
export function windowDays(window: MsWindow | null): number {
  return window ? (window.to_ms - window.from_ms + 1) / DAY_MS : 0;
}

// What is wrong with the two days as a window, or empty.
export function windowProblem(fromDay: unknown, toDay: unknown, minDays: number, now = Date.now()): string {
  const t = i18n.global.t;
  const to = dayStart(toDay);
  if (dayStart(fromDay) === null || to === null) return t('window.both_dates');
  if (to > now) return t('window.to_in_future');
  const window = dayWindow(fromDay, toDay, now);
  if (window === null) return t('window.from_after_to');
  if (windowDays(window) < minDays) return t('window.too_short', { days: minDays });
  return '';
}

export interface SavedWindow {
  from_day: unknown;
  to_day: unknown;
  saved_day?: unknown;
}

// A remembered window. One that ended on the day it was saved meant "up to
// today" and moves forward with the calendar, keeping its length.
export function restoreWindow(saved: SavedWindow, now = Date.now()): { from_day: string; to_day: string } | null {
  const from = dayStart(saved.from_day);
  const to = dayStart(saved.to_day);
  if (from === null || to === null) return null;
  if (typeof saved.saved_day === 'string' && saved.saved_day === saved.to_day) {
    const shift = dayStart(today(now))! - to;
    return { from_day: isoDay(from + shift), to_day: today(now) };
  }
  return { from_day: saved.from_day as string, to_day: saved.to_day as string };
}
