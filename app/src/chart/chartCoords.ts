// The chart's conversions between its values and pixels, as the overlays use
// them; beyond the loaded candles, times are extrapolated a bar at a time.
import type { Candle } from './candles';

export interface ChartCoords {
  timeToX(time: number): number | null;
  xToTime(x: number): number | null;
  priceToY(price: number): number | null;
  yToPrice(y: number): number | null;
  xToLogical(x: number): number | null;
  barSpacing(): number | null;
}

export function timeAtX(coords: ChartCoords, candles: readonly Candle[], barMs: number, x: number): number | null {
  const own = coords.xToTime(x);
  if (own !== null) return own;
  const spacing = coords.barSpacing();
  if (candles.length === 0 || !(barMs > 0) || !spacing) return null;
  const end = x < 0 ? candles[0]! : candles[candles.length - 1]!;
  const endX = coords.timeToX(end.time);
  if (endX === null) return null;
  return end.time + Math.round((x - endX) / spacing) * (barMs / 1000);
}

export function xAtTime(coords: ChartCoords, candles: readonly Candle[], barMs: number, time: number): number | null {
  const first = candles[0];
  const last = candles[candles.length - 1];
  if (!first || !last || !(barMs > 0) || (time >= first.time && time <= last.time)) return coords.timeToX(time);
  const end = time < first.time ? first : last;
  const endX = coords.timeToX(end.time);
  const spacing = coords.barSpacing();
  if (endX === null || !spacing) return null;
  return endX + ((time - end.time) / (barMs / 1000)) * spacing;
}

// Distance from a point to the segment between a and b (the projection clamped to it).
export function distanceToSegment(px: number, py: number, ax: number, ay: number, bx: number, by: number): number {
  const dx = bx - ax;
  const dy = by - ay;
  const length2 = dx * dx + dy * dy;
  const t = length2 === 0 ? 0 : Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / length2));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}
