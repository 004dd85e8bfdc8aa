// A report's equity as the equity chart draws it: the starting capital at the
// first bar, then every equity point in time order (equal times keep the later
// value); the capital at a moment; and the series thinned to the pixels it
// covers, so that a year of minute points draws as fast as a few thousand.

import { startingCapital, type ReportPayload } from './payload';

export interface ValuePoint {
  t: number;
  v: number;
}

export interface EquitySeries {
  start: number;
  points: ValuePoint[];
}

export function equitySeries(report: ReportPayload): EquitySeries {
  const start = startingCapital(report);
  const raw = report.equity;
  let sorted = true;
  for (let i = 1; i < raw.length && sorted; i++) sorted = raw[i - 1]!.ts_ms <= raw[i]!.ts_ms;
  const list = sorted ? raw : [...raw].sort((a, b) => a.ts_ms - b.ts_ms);
  const points: ValuePoint[] = [{ t: report.first_bar_ms, v: start }];
  for (const p of list) {
    const last = points[points.length - 1]!;
    if (p.ts_ms === last.t) last.v = p.equity;
    else points.push({ t: p.ts_ms, v: p.equity });
  }
  if (points.length > 1 && points[1]!.t < points[0]!.t) points.sort((a, b) => a.t - b.t);
  return { start, points };
}

// The capital at a moment: the last point at or before it.
export function valueAt(points: readonly ValuePoint[], t: number): ValuePoint | null {
  let lo = 0;
  let hi = points.length - 1;
  if (hi < 0 || points[0]!.t > t) return null;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (points[mid]!.t <= t) lo = mid;
    else hi = mid - 1;
  }
  return points[lo]!;
}

// At most four points per pixel column — the first, the lowest, the highest
// and the last, in time order — so that no peak or trough a pixel could show
// is lost. Columns run from `from` to `to` over `columns` pixels.
export function thinPoints(points: readonly ValuePoint[], from: number, to: number, columns: number): ValuePoint[] {
  if (points.length <= columns * 4 || !(to > from) || columns < 1) return points.slice();
  const out: ValuePoint[] = [];
  const perMs = columns / (to - from);
  let i = 0;
  while (i < points.length) {
    const column = Math.floor((points[i]!.t - from) * perMs);
    const first = points[i]!;
    let low = first;
    let high = first;
    let last = first;
    let j = i + 1;
    for (; j < points.length && Math.floor((points[j]!.t - from) * perMs) === column; j++) {
      const p = points[j]!;
      if (p.v < low.v) low = p;
      if (p.v > high.v) high = p;
      last = p;
    }
    const kept = [first, low, high, last].filter((p, k, all) => all.indexOf(p) === k).sort((a, b) => a.t - b.t);
    out.push(...kept);
    i = j;
  }
  return out;
}

// A step path through the points (across to the next point's time, then up or
// down), to x = `endX` at the last value.
export function stepPath(points: readonly ValuePoint[], x: (t: number) => number, y: (v: number) => number, endX: number): string {
  if (points.length === 0) return '';
  const parts: string[] = [];
  let prevY = y(points[0]!.v);
  parts.push(`M${x(points[0]!.t).toFixed(1)},${prevY.toFixed(1)}`);
  for (let i = 1; i < points.length; i++) {
    const px = x(points[i]!.t).toFixed(1);
    const py = y(points[i]!.v);
    parts.push(`H${px}`);
    if (py !== prevY) parts.push(`V${py.toFixed(1)}`);
    prevY = py;
  }
  parts.push(`H${endX.toFixed(1)}`);
  return parts.join('');
}
