// Which overlays the chart shows, kept in the page's local storage. A stored
// value that does not read leaves the defaults in place.
import { readStored, writeStored } from '../lib/storage';
import type { CoinLineStyle } from './lineStyles';
import { storedObject } from './storedObject';

export const TOGGLE_IDS = ['avg', 'breakeven', 'tp', 'stop', 'grid', 'liq', 'bands', 'drawings', 'markers', 'signals', 'cycles'] as const;
export type ToggleId = (typeof TOGGLE_IDS)[number];
export type LineToggles = Record<ToggleId, boolean>;

export const DEFAULT_TOGGLES: LineToggles = {
  avg: true,
  breakeven: true,
  tp: true,
  stop: true,
  grid: true,
  liq: false,
  bands: true,
  drawings: true,
  markers: true,
  signals: true,
  cycles: true,
};

// The swatch of each toggle in the menu: a line style, or the band and drawings tones.
export const TOGGLE_SWATCH: Record<ToggleId, CoinLineStyle | 'band' | 'drawings'> = {
  avg: 'avg',
  breakeven: 'breakeven',
  tp: 'tp',
  stop: 'stop',
  grid: 'grid',
  liq: 'liq',
  bands: 'band',
  drawings: 'drawings',
  markers: 'tp',
  signals: 'band',
  cycles: 'tp',
};

export const TOGGLES_KEY = 'talvor.chart.lines';

export function parseToggles(text: string | null): LineToggles {
  const out = { ...DEFAULT_TOGGLES };
  const stored = storedObject(text);
  if (!stored) return out;
  for (const id of TOGGLE_IDS) {
    const value = stored[id];
    if (typeof value === 'boolean') out[id] = value;
  }
  return out;
}

export function loadToggles(): LineToggles {
  return parseToggles(readStored(TOGGLES_KEY));
}

export function storeToggles(toggles: LineToggles): void {
  writeStored(TOGGLES_KEY, JSON.stringify(toggles));
}
