// Which candles a report's price chart asks for: the display timeframes a
// report offers, how much of a long window loads at first, how far a scroll
// extends it, and how a focused trade widens it. Times are epoch ms; a range
// is [from, to) with `to` one past the last millisecond.

import { compareVersions } from '../i18n/format';
import { barMs } from '../market/timeframes';
import { TF_IDS, type TfId } from '../strategy/timeframes';
import type { CandleColumns } from './payload';

export interface MsRange {
  from: number;
  to: number;
}

export const CANDLE_PAGE = 10_000;
export const WHOLE_LOAD_BARS = 20_000;
export const HEIKIN_ASHI_WARMUP = 64;
// The first server version that draws one-minute candles under a report.
export const MINUTE_DISPLAY_VERSION = '0.59.1';

// Every timeframe built from whole bars of the report's, and the finer ones
// the server can fetch separately: down to a minute on newer servers, five
// minutes on older ones.
export function displayChoices(interval: string, serverVersion: string): TfId[] {
  const bar = barMs(interval);
  if (bar === null) return [];
  const finest = serverVersion !== '' && compareVersions(serverVersion, MINUTE_DISPLAY_VERSION) >= 0 ? 60_000 : 300_000;
  return TF_IDS.filter((tf) => {
    const ms = barMs(tf)!;
    if (ms >= bar) return ms % bar === 0;
    return bar % ms === 0 && ms >= finest;
  });
}

// The bar length of a timeframe, a minute when it is not known.
export function barLength(tf: string): number {
  return barMs(tf) ?? 60_000;
}

const align = (ms: number, bar: number): number => Math.floor(ms / bar) * bar;

// The first load: a report of up to 20,000 bars whole, a longer one its last
// 10,000 bars with the warm-up the band needs before them.
export function firstLoadRange(report: MsRange, bar: number, warm: number): MsRange {
  if ((report.to - report.from) / bar <= WHOLE_LOAD_BARS) return { ...report };
  return { from: Math.max(report.from, align(report.to - (CANDLE_PAGE + warm) * bar, bar)), to: report.to };
}

// One more page of candles on one side, or none when there is nothing there.
export function extendedRange(report: MsRange, loaded: MsRange, bar: number, side: 'older' | 'newer'): MsRange | null {
  const next =
    side === 'older'
      ? { from: Math.max(report.from, align(loaded.from - CANDLE_PAGE * bar, bar)), to: loaded.to }
      : { from: loaded.from, to: Math.min(report.to, loaded.to + CANDLE_PAGE * bar) };
  return next.from < loaded.from || next.to > loaded.to ? next : null;
}

// The candles a focused trade needs: its span with a margin around it and the
// warm-up before it, cut to the report and to one whole load.
export function focusRange(report: MsRange, from: number, to: number, bar: number, warm: number): MsRange {
  const margin = Math.max((to - from) * 0.6, 30 * bar);
  const start = Math.max(report.from, align(from - margin - warm * bar, bar));
  const end = Math.min(report.to, align(to + margin, bar) + bar, align(start + (WHOLE_LOAD_BARS + warm) * bar, bar));
  return { from: start, to: end };
}

export function covers(loaded: MsRange, wanted: MsRange): boolean {
  return loaded.from <= wanted.from && loaded.to >= wanted.to;
}

// Whether the wanted range is close enough to the loaded one to be reached by
// extending it rather than loading afresh.
export function nearLoaded(loaded: MsRange, wanted: MsRange, bar: number): boolean {
  const reach = CANDLE_PAGE * bar;
  return wanted.to >= loaded.from - reach && wanted.from <= loaded.to + reach;
}

// Older columns followed by newer ones; where they overlap the newer win.
export function mergeColumns(older: CandleColumns, newer: CandleColumns): CandleColumns {
  const first = newer.t[0];
  let keep = older.t.length;
  if (first !== undefined) {
    keep = older.t.findIndex((t) => t >= first);
    if (keep < 0) keep = older.t.length;
  }
  return {
    ...newer,
    t: [...older.t.slice(0, keep), ...newer.t],
    o: [...older.o.slice(0, keep), ...newer.o],
    h: [...older.h.slice(0, keep), ...newer.h],
    l: [...older.l.slice(0, keep), ...newer.l],
    c: [...older.c.slice(0, keep), ...newer.c],
  };
}

// The bars a moving average needs before its first value (HMA also smooths
// its difference over √period bars).
export function warmupBars(line: string, period: number): number {
  return line === 'hma' ? period + Math.floor(Math.sqrt(period)) - 1 : period;
}
