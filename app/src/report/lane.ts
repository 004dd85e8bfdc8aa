// The trade lane's bars: one per entry bar (the trade with the largest result
// wins the bar), sized by the result and coloured by loss or by the number of
// adds, and which bar the pointer is on.

import { barIndexAt, type Candle } from '../chart/candles';
import type { LaneRow } from './laneRows';

export interface LaneBar {
  row: LaneRow;
  // Bar starts in seconds.
  from: number;
  to: number;
  // Still open after the last loaded bar.
  open: boolean;
}

export function laneBars(rows: readonly LaneRow[], candles: readonly Candle[], barMs: number, limit: number): LaneBar[] {
  if (candles.length === 0) return [];
  const first = candles[0]!.time * 1000;
  const lastEnd = candles[candles.length - 1]!.time * 1000 + barMs;
  const byBar = new Map<number, LaneBar>();
  for (const row of rows) {
    if (row.exit < first || row.entry >= lastEnd || row.entry > limit) continue;
    const from = candles[barIndexAt(candles, Math.floor(Math.max(row.entry, first) / 1000))]!.time;
    const open = row.exit >= lastEnd;
    const to = candles[barIndexAt(candles, Math.floor(row.exit / 1000))]!.time;
    const seen = byBar.get(from);
    if (!seen || Math.abs(row.pnl) > Math.abs(seen.row.pnl)) byBar.set(from, { row, from, to, open });
  }
  return [...byBar.values()].sort((a, b) => a.from - b.from);
}

export const LANE_SHARE = 0.18;

export function laneBarWidth(barSpacing: number): number {
  return Math.min(8, Math.max(2, barSpacing * 0.6));
}

export function laneBarHeight(pnl: number, largest: number, laneHeight: number): number {
  const share = largest > 0 ? Math.sqrt(Math.abs(pnl) / largest) : 0;
  return Math.max(1, (0.08 + 0.92 * share) * (laneHeight - 4));
}

export type Rgb = [number, number, number];

// A point on a gradient through evenly spaced stops, at `at` from 0 to 1.
export function gradientAt(at: number, stops: readonly Rgb[]): Rgb {
  const clamped = Math.min(1, Math.max(0, Number.isFinite(at) ? at : 0));
  const span = clamped * (stops.length - 1);
  const i = Math.min(stops.length - 2, Math.floor(span));
  const f = span - i;
  const a = stops[i]!;
  const b = stops[i + 1]!;
  return [0, 1, 2].map((k) => Math.round(a[k]! + (b[k]! - a[k]!) * f)) as Rgb;
}

// A losing trade is red whatever its adds; others go from cyan (no adds)
// through lime to heat (the most adds of the report).
export function laneTone(row: LaneRow, mostAdds: number): { loss: true } | { loss: false; at: number } {
  if (row.pnl < 0) return { loss: true };
  return { loss: false, at: mostAdds > 0 ? (row.adds ?? 0) / mostAdds : 0 };
}

// The bar under the pointer: the nearest one when the pointer is on it, else
// the one starting at the hovered bar, else the latest one spanning it, else
// the nearest one within 6 px.
export function pickLaneBar(
  bars: readonly LaneBar[],
  xOf: (time: number) => number | null,
  pointerX: number,
  width: number,
  hoveredTime: number | null,
): LaneBar | null {
  let nearest: LaneBar | null = null;
  let distance = Infinity;
  for (const bar of bars) {
    const x = xOf(bar.from);
    if (x === null) continue;
    const d = Math.abs(x - pointerX);
    if (d < distance) {
      distance = d;
      nearest = bar;
    }
  }
  if (nearest && distance <= width / 2 + 1) return nearest;
  if (hoveredTime !== null) {
    const starting = bars.find((b) => b.from === hoveredTime);
    if (starting) return starting;
    const spanning = bars.filter((b) => b.from <= hoveredTime && (b.open || b.to >= hoveredTime));
    if (spanning.length > 0) return spanning[spanning.length - 1]!;
  }
  return nearest && distance <= 6 ? nearest : null;
}
