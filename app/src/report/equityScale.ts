// The equity chart's measures: the heights of its two parts, "nice" grid
// values, value tags kept apart, and which months get names and labels.

import type { MonthReturn } from './monthlyReturns';

export const AXIS_WIDTH = 70;
export const GAP = 14;
export const NAME_ROW = 20;
export const MIN_WIDTH = 160;
export const TAG_GAP = 17;

export function equityHeight(width: number): number {
  return width < 560 ? 65 : 85;
}

// Grid steps of 1, 2, 2.5, 5 or 10 times a power of ten, the first at least
// half the range; the values on the steps inside [min, max].
export function niceTicks(min: number, max: number): number[] {
  const range = max - min;
  if (!(range > 0) || !Number.isFinite(range)) return [];
  const wanted = range / 2;
  const power = 10 ** Math.floor(Math.log10(wanted));
  const step = [1, 2, 2.5, 5, 10].map((m) => m * power).find((s) => s >= wanted * (1 - 1e-12)) ?? 10 * power;
  const out: number[] = [];
  for (let v = Math.ceil(min / step) * step; v <= max + step * 1e-9; v += step) out.push(Math.abs(v) < step * 1e-9 ? 0 : v);
  return out;
}

// The value range with 8 % of it added above and below (8 % of the value, or
// of 1, when the range is nothing).
export function paddedRange(values: readonly number[]): { min: number; max: number } {
  let min = Infinity;
  let max = -Infinity;
  for (const v of values) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  if (!Number.isFinite(min)) return { min: 0, max: 1 };
  const range = max - min;
  const pad = 0.08 * (range > 0 ? range : Math.abs(max) || 1);
  return { min: min - pad, max: max + pad };
}

// Tags sorted by height and pushed down to keep TAG_GAP px between them.
export function stackTags<T extends { y: number }>(tags: readonly T[]): T[] {
  const sorted = [...tags].sort((a, b) => a.y - b.y).map((t) => ({ ...t }));
  for (let i = 1; i < sorted.length; i++) sorted[i]!.y = Math.max(sorted[i]!.y, sorted[i - 1]!.y + TAG_GAP);
  return sorted;
}

export interface MonthLabels {
  full: boolean;
  padding: number;
  named: boolean[];
}

// Which months show what, from the width each month gets on the plot.
export function monthLabels(months: readonly MonthReturn[], widths: readonly number[], plotWidth: number): MonthLabels {
  const full = widths.length > 0 && widths.every((w) => w >= 140);
  const any56 = widths.some((w) => w >= 56);
  const roomy = months.length > 0 && plotWidth / months.length >= 34;
  const named = months.map((m, i) => {
    const month = new Date(m.start_ms).getUTCMonth();
    if (full || month === 0) return true;
    if (i === 0) return widths[0]! >= 24 || months.length === 1;
    return roomy || month % 3 === 0;
  });
  return { full, padding: any56 ? 18 : 6, named };
}

// The monthly scale: from min(0, the average, every month) to max(0, …), both
// widened by a tenth (1 when that is nothing).
export function monthRange(months: readonly MonthReturn[], average: number): { min: number; max: number } {
  const values = [0, average, ...months.map((m) => m.pct)];
  const min = Math.min(...values) * 1.1;
  const max = Math.max(...values) * 1.1;
  return { min, max: max === 0 && min === 0 ? 1 : max };
}
