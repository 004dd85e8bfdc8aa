// A report's equity as the equity chart draws it: the starting capital at the
// first bar, then every equity point in time order (equal times keep the later
// value); the capital at a moment; and the series thinned to the pixels it
// covers, so that a year of minute points draws as fast as a few thousand.

import { startingCapital, type ReportPayload } from './payload';

export interface ValuePoint {
  t: number;
  v: number;
}

// Times and values in two columns: a year of minute points as objects would
// cost the page more in allocation and collection than everything else it
// does to open a report.
export interface EquitySeries {
  start: number;
  t: Float64Array;
  v: Float64Array;
  length: number;
}

export function equitySeries(report: ReportPayload): EquitySeries {
  const start = startingCapital(report);
  const raw = report.equity;
  let sorted = true;
  for (let i = 1; i < raw.length && sorted; i++) sorted = raw[i - 1]!.ts_ms <= raw[i]!.ts_ms;
  const list = sorted ? raw : [...raw].sort((a, b) => a.ts_ms - b.ts_ms);
  const t = new Float64Array(list.length + 1);
  const v = new Float64Array(list.length + 1);
  t[0] = report.first_bar_ms;
  v[0] = start;
  let length = 1;
  for (let i = 0; i < list.length; i++) {
    const p = list[i]!;
    if (p.ts_ms < t[0]!) continue;
    if (p.ts_ms === t[length - 1]) v[length - 1] = p.equity;
    else {
      t[length] = p.ts_ms;
      v[length] = p.equity;
      length++;
    }
  }
  return { start, t, v, length };
}

export function pointAt(series: EquitySeries, i: number): ValuePoint {
  return { t: series.t[i]!, v: series.v[i]! };
}

export function seriesPoints(series: EquitySeries): ValuePoint[] {
  return Array.from({ length: series.length }, (_, i) => pointAt(series, i));
}

// The capital at a moment: the last point at or before it.
export function valueAt(series: EquitySeries, time: number): ValuePoint | null {
  let lo = 0;
  let hi = series.length - 1;
  if (hi < 0 || series.t[0]! > time) return null;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (series.t[mid]! <= time) lo = mid;
    else hi = mid - 1;
  }
  return pointAt(series, lo);
}

// At most four points per pixel column — the first, the lowest, the highest
// and the last, in time order — so that no peak or trough a pixel could show
// is lost. Columns run from `from` to `to` over `columns` pixels.
export function thinPoints(series: EquitySeries, from: number, to: number, columns: number): ValuePoint[] {
  if (series.length <= columns * 4 || !(to > from) || columns < 1) return seriesPoints(series);
  const { t, v } = series;
  const out: ValuePoint[] = [];
  const perMs = columns / (to - from);
  let i = 0;
  while (i < series.length) {
    const column = Math.floor((t[i]! - from) * perMs);
    let low = i;
    let high = i;
    let j = i + 1;
    for (; j < series.length && Math.floor((t[j]! - from) * perMs) === column; j++) {
      if (v[j]! < v[low]!) low = j;
      if (v[j]! > v[high]!) high = j;
    }
    const kept = [i, low, high, j - 1].filter((k, n, all) => all.indexOf(k) === n).sort((a, b) => a - b);
    for (const k of kept) out.push(pointAt(series, k));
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
