// The chart's candle series kept whole: live candles joined at its end, older
// pages joined at its front, and the checks that tell a page with holes.
export interface WireKline {
  start_ts_ms: number;
  open: number;
  high: number;
  low: number;
  close: number;
  volume?: number;
  turnover?: number;
}

export type CandleJoin = 'appended' | 'replaced' | 'ignored';

// A live candle: a later start opens a new bar, the same start updates the
// forming one, an earlier start is a late echo and is dropped.
export function joinLive(candles: WireKline[], candle: WireKline): CandleJoin {
  const last = candles[candles.length - 1];
  if (!last || candle.start_ts_ms > last.start_ts_ms) {
    candles.push(candle);
    return 'appended';
  }
  if (candle.start_ts_ms === last.start_ts_ms) {
    candles[candles.length - 1] = candle;
    return 'replaced';
  }
  return 'ignored';
}

// Neighbours more than one bar apart; an interval we do not know has no holes.
export function holed(candles: readonly WireKline[], bar: number | null): boolean {
  if (bar === null) return false;
  for (let i = 1; i < candles.length; i++) {
    if (candles[i]!.start_ts_ms - candles[i - 1]!.start_ts_ms > bar) return true;
  }
  return false;
}

// An older page that does not reach the series' first candle.
export function detached(page: readonly WireKline[], nextStart: number, bar: number | null): boolean {
  const last = page[page.length - 1];
  if (!last || bar === null) return false;
  return nextStart - last.start_ts_ms > bar;
}

// The page before the series, sorted and with one candle per start; on equal
// starts the candle already in the series wins.
export function prependPage(page: readonly WireKline[], series: readonly WireKline[]): { candles: WireKline[]; added: number } {
  const joined = [...page, ...series].sort((a, b) => a.start_ts_ms - b.start_ts_ms);
  const candles: WireKline[] = [];
  for (const candle of joined) {
    const last = candles[candles.length - 1];
    if (last && last.start_ts_ms === candle.start_ts_ms) candles[candles.length - 1] = candle;
    else candles.push(candle);
  }
  return { candles, added: candles.length - series.length };
}

// Pages refreshed from the exchange during this page's life, so each page of a
// series is asked again at most once; the oldest key goes beyond the limit.
export class RefreshMemory {
  private readonly keys = new Set<string>();
  constructor(private readonly limit = 200) {}

  // True (and remembered) the first time a key is asked for.
  claim(key: string): boolean {
    if (this.keys.has(key)) return false;
    if (this.keys.size >= this.limit) {
      const oldest = this.keys.values().next().value;
      if (oldest !== undefined) this.keys.delete(oldest);
    }
    this.keys.add(key);
    return true;
  }

  has(key: string): boolean {
    return this.keys.has(key);
  }
}

export function refreshKey(venue: string, symbol: string, interval: string, endMs: number | null): string {
  return [venue, symbol, interval, endMs === null ? 'head' : String(endMs)].join('|');
}
