// A report's equity as the equity chart draws it: the starting capital at the
// first bar, then every equity point in time order (equal times keep the later
// value); the capital at a moment; and the series thinned to the pixels it
// covers, so that a year of minute points draws as fast as a few thousand.

import { startingCapital, type ReportPayload } from './payload';

export interface ValuePoint {
  t: number;
  v: number;
}

// The first point, then the others as times and values in two columns: a
// year of minute points as objects would cost the page more in allocation and
// collection than everything else it does to open a report. The columns are
// the report's own where its points are in order, as a run writes them: a
// copy of them would fill megabytes of fresh memory for nothing.
export interface EquitySeries {
  start: number;
  first: ValuePoint; // at the first bar: the starting capital, or the run's own point there
  t: Float64Array; // the points after the first
  v: Float64Array;
  length: number; // the first point and the ones after it
}

export function equitySeries(report: ReportPayload): EquitySeries {
  const start = startingCapital(report);
  const { ts_ms: times, equity: values } = report.equity;
  const first = { t: report.first_bar_ms, v: start };
  if (strictlyRising(times)) {
    // Past any points before the first bar; a point at the first bar takes
    // the start's place.
    let from = 0;
    while (from < times.length && times[from]! < first.t) from++;
    if (times[from] === first.t) first.v = values[from++]!;
    return { start, first, t: times.subarray(from), v: values.subarray(from), length: times.length - from + 1 };
  }
  const t = new Float64Array(times.length);
  const v = new Float64Array(times.length);
  const order = Array.from(times, (_, k) => k).sort((a, b) => times[a]! - times[b]! || a - b);
  let length = 0;
  for (const i of order) {
    const time = times[i]!;
    if (time < first.t) continue;
    if (time === first.t) first.v = values[i]!;
    else if (length > 0 && time === t[length - 1]) v[length - 1] = values[i]!;
    else {
      t[length] = time;
      v[length] = values[i]!;
      length++;
    }
  }
  return { start, first, t: t.subarray(0, length), v: v.subarray(0, length), length: length + 1 };
}

// Every time after the one before it.
function strictlyRising(times: Float64Array): boolean {
  for (let i = 1; i < times.length; i++) if (!(times[i]! > times[i - 1]!)) return false;
  return true;
}

const timeOf = (series: EquitySeries, i: number) => (i === 0 ? series.first.t : series.t[i - 1]!);
const valueOf = (series: EquitySeries, i: number) => (i === 0 ? series.first.v : series.v[i - 1]!);

export function pointAt(series: EquitySeries, i: number): ValuePoint {
  return { t: timeOf(series, i), v: valueOf(series, i) };
}

export function seriesPoints(series: EquitySeries): ValuePoint[] {
  return Array.from({ length: series.length }, (_, i) => pointAt(series, i));
}

// The capital at a moment: the last point at or before it.
export function valueAt(series: EquitySeries, time: number): ValuePoint | null {
  let lo = 0;
  let hi = series.length - 1;
  if (hi < 0 || timeOf(series, 0) > time) return null;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (timeOf(series, mid) <= time) lo = mid;
    else hi = mid - 1;
  }
  return pointAt(series, lo);
}

// At most four points per pixel column — the first, the lowest, the highest
// and the last, in time order — so that no peak or trough a pixel could show
// is lost. Columns run from `from` to `to` over `columns` pixels.
export function thinPoints(series: EquitySeries, from: number, to: number, columns: number): ValuePoint[] {
  if (series.length <= columns * 4 || !(to > from) || columns < 1) return seriesPoints(series);
  const out: ValuePoint[] = [];
  const perMs = columns / (to - from);
  let i = 0;
  while (i < series.length) {
    const column = Math.floor((timeOf(series, i) - from) * perMs);
    let low = i;
    let high = i;
    let j = i + 1;
    for (; j < series.length && Math.floor((timeOf(series, j) - from) * perMs) === column; j++) {
      const value = valueOf(series, j);
      if (value < valueOf(series, low)) low = j;
      if (value > valueOf(series, high)) high = j;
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
