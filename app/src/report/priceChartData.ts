// The report chart's smaller rules: the end past which nothing
// is drawn while newer candles are still to load, the liquidation lines as
// series data, the sides the Korrivane band marks live, the open-at-end mark
// and the view a focused trade gets.

import { barIndexAt, barStartAt, type Candle } from '../chart/candles';
import type { Mark } from '../chart/tradeMarks';
import type { KorrivanePosition } from './chartTrades';
import type { LiqLine } from './liquidationLines';
import type { OpenAtEnd } from './tradeRows';

// The last millisecond drawn: the end of the last loaded bar while newer
// candles are still to come, else no limit.
export function endLimit(candles: readonly Candle[], hasNewer: boolean, barMs: number): number {
  const last = candles[candles.length - 1];
  return hasNewer && last ? last.time * 1000 + barMs - 1 : Infinity;
}

export interface LiqSeriesPoint {
  time: number;
  value: number;
  color?: string;
}

// One series per side. Each line ends with a transparent point at the next
// line's first price, so that the step from one trade's line to the next is
// not seen.
export function liqSeries(lines: readonly LiqLine[], candles: readonly Candle[], limit: number): Record<'long' | 'short', LiqSeriesPoint[]> {
  const out: Record<'long' | 'short', LiqSeriesPoint[]> = { long: [], short: [] };
  if (candles.length === 0) return out;
  for (const side of ['long', 'short'] as const) {
    const own = lines.filter((l) => l.side === side);
    const data = out[side];
    const put = (ms: number, value: number, color?: string) => {
      if (ms > limit) return;
      const time = barStartAt(candles, ms);
      const last = data[data.length - 1];
      if (last && time < last.time) return;
      const point = color ? { time, value, color } : { time, value };
      if (last && time === last.time) data[data.length - 1] = point;
      else data.push(point);
    };
    own.forEach((line, i) => {
      for (const p of line.points) put(p.ts_ms, p.price);
      const next = own[i + 1]?.points[0]?.price ?? line.points[line.points.length - 1]!.price;
      put(line.end_ms, next, 'transparent');
    });
  }
  return out;
}

// For each bar, the side of the Korrivane position open over it, if any.
export function openSides(positions: readonly KorrivanePosition[], candles: readonly Candle[]): ('long' | 'short' | null)[] {
  const sides: ('long' | 'short' | null)[] = candles.map(() => null);
  if (candles.length === 0) return sides;
  const lastMs = candles[candles.length - 1]!.time * 1000;
  for (const p of positions) {
    if (p.to < candles[0]!.time * 1000 || p.from > lastMs) continue;
    const from = barIndexAt(candles, Math.floor(p.from / 1000));
    const to = barIndexAt(candles, Math.floor(p.to / 1000));
    for (let i = Math.max(0, from); i <= to; i++) sides[i] = p.side;
  }
  return sides;
}

// A circle over the bar where the window ended with a position still open,
// labelled with what closing it would have given.
export function openAtEndMark(open: OpenAtEnd | null, candles: readonly Candle[]): Mark | null {
  if (!open || candles.length === 0) return null;
  return {
    time: barStartAt(candles, open.to),
    kind: 'open_at_end',
    position: 'above',
    tone: { name: open.net >= 0 ? 'success' : 'danger' },
    label: null,
    count: 1,
    shape: 'circle',
    size: 1,
  };
}

// The bars a focused span is shown on: the span with a margin of 60 % of its
// length, at least 30 bars, on each side, inside the loaded bars.
export function focusBars(candles: readonly Candle[], from: number, to: number, barMs: number): { from: number; to: number } | null {
  if (candles.length === 0) return null;
  const margin = Math.max((to - from) * 0.6, 30 * barMs);
  const first = candles[0]!.time * 1000;
  const last = candles[candles.length - 1]!.time * 1000;
  const a = barIndexAt(candles, Math.floor(Math.max(first, from - margin) / 1000));
  const b = barIndexAt(candles, Math.floor(Math.min(last, to + margin) / 1000));
  return { from: a, to: b };
}
