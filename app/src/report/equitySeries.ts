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
  const { ts_ms: times, equity: values } = report.equity;
  const t = new Float64Array(times.length + 1);
  const v = new Float64Array(times.length + 1);
  t[0] = report.first_bar_ms;
  v[0] = start;
  if (strictlyRisingFrom(times, t[0])) {
    // As a run writes them: the columns as they are, after the start.
    t.set(times, 1);
    v.set(values, 1);
    return { start, t, v, length: times.length + 1 };
  }
  const order = Array.from(times, (_, k) => k).sort((a, b) => times[a]! - times[b]! || a - b);
  let length = 1;
  for (const i of order) {
    const time = times[i]!;
    if (time < t[0]!) continue;
    if (time === t[length - 1]) v[length - 1] = values[i]!;
    else {
      t[length] = time;
      v[length] = values[i]!;
      length++;
    }
  }
  return { start, t, v, length };
}

// Every time after the one before it, the first after `from`.
function strictlyRisingFrom(times: Float64Array, from: number): boolean {
  let last = from;
  for (let i = 0; i < times.length; i++) {
    if (!(times[i]! > last)) return false;
    last = times[i]!;
  }
  return true;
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
