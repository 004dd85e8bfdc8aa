// The split between the chart and the lower tabs: the chart's share of the
// column's height, kept per layout as a decimal text with four places.
import { readStored, writeStored } from '../lib/storage';

export const SPLIT_KEYS = {
  desktop: 'talvor.layout.chart_split.desktop',
  phone: 'talvor.layout.chart_split.phone',
} as const;
export const MIN_CHART_PX = 160;
export const MIN_TABS_PX = 150;

export function readFraction(key: string): number | null {
  const text = readStored(key);
  if (text === null || text.trim() === '') return null;
  const f = Number(text);
  return Number.isFinite(f) && f > 0 && f < 1 ? f : null;
}

export function storeFraction(key: string, f: number | null): void {
  if (f === null) {
    try {
      localStorage.removeItem(key);
    } catch {
      // the default then lives only for this page
    }
    return;
  }
  writeStored(key, f.toFixed(4));
}

// The share for a chart of height h in a column of height H, within the limits
// that keep both the chart and the tabs usable.
export function fractionFor(h: number, H: number): number {
  return Math.min(Math.max(h, MIN_CHART_PX), Math.max(MIN_CHART_PX, H - MIN_TABS_PX)) / H;
}

// The chart never gets less than its minimum, however short the window or
// tall the banner above it.
export function splitRows(f: number | null, narrow: boolean): string {
  if (f === null)
    return narrow ? 'minmax(200px, 1fr) minmax(240px, 1.1fr)' : `minmax(${MIN_CHART_PX}px, 2fr) minmax(${MIN_TABS_PX}px, 1fr)`;
  const b = Math.round(f * 1000);
  return `minmax(${MIN_CHART_PX}px, ${b}fr) minmax(${MIN_TABS_PX}px, ${1000 - b}fr)`;
}
