// Which of the report chart's lines the user keeps on: the grid, average and
// take lines (shown unless stored as false) and the liquidation lines (off
// unless stored as "on"). A damaged stored value leaves the defaults.
import { storedObject } from '../chart/storedObject';
import { readStored, writeStored } from '../lib/storage';

export interface GridLines {
  grid: boolean;
  avg: boolean;
  take: boolean;
}

export const LINES_KEY = 'talvor.report.lines';
export const LIQ_KEY = 'talvor.report.liq';

export function parseLines(text: string | null): GridLines {
  const stored = storedObject(text) ?? {};
  return { grid: stored.grid !== false, avg: stored.avg !== false, take: stored.take !== false };
}

export function parseLiq(text: string | null): boolean {
  return text === 'on';
}

export const loadLines = () => parseLines(readStored(LINES_KEY));
export const loadLiq = () => parseLiq(readStored(LIQ_KEY));
export const storeLines = (lines: GridLines) => writeStored(LINES_KEY, JSON.stringify(lines));
export const storeLiq = (on: boolean) => writeStored(LIQ_KEY, on ? 'on' : 'off');
