// Candles as the charts draw them: times in seconds, and the transforms the
// overlays share.
import type { WireKline } from '../market/series';

export interface Candle {
  time: number; // bar start, seconds
  open: number;
  high: number;
  low: number;
  close: number;
}

export function fromWire(c: WireKline): Candle {
  return { time: Math.floor(c.start_ts_ms / 1000), open: c.open, high: c.high, low: c.low, close: c.close };
}

// One Heikin-Ashi bar from its candle and the Heikin-Ashi bar before it (none
// for the first): what a live candle needs without going over the series.
export function heikinAshiBar(previous: Candle | undefined, c: Candle): Candle {
  const close = (c.open + c.high + c.low + c.close) / 4;
  const open = previous ? (previous.open + previous.close) / 2 : (c.open + c.close) / 2;
  return { ...c, open, close, high: Math.max(c.high, open, close), low: Math.min(c.low, open, close) };
}

export function heikinAshi(candles: readonly Candle[]): Candle[] {
  const out: Candle[] = [];
  for (const c of candles) out.push(heikinAshiBar(out[out.length - 1], c));
  return out;
}

// The index of the latest candle starting at or before `time` (seconds); the
// first candle for earlier times, -1 without candles.
export function barIndexAt(candles: readonly Candle[], time: number): number {
  if (candles.length === 0) return -1;
  let lo = 0;
  let hi = candles.length - 1;
  if (time >= candles[hi]!.time) return hi;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (candles[mid]!.time <= time) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// The start (seconds) of the bar that holds a moment given in milliseconds.
export function barStartAt(candles: readonly Candle[], ms: number): number {
  return candles[barIndexAt(candles, Math.floor(ms / 1000))]!.time;
}
