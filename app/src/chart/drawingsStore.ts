// The user's drawings of every chart (symbol and interval), kept in the
// page's local storage. A stored value that does not read is left out, so a
// damaged entry costs that entry and never the chart.
import { readStored, writeStored } from '../lib/storage';
import type { ChartPoint } from './measure';
import { storedObject } from './storedObject';

export type Drawing = { id: number; kind: 'hline'; price: number } | { id: number; kind: 'trend'; a: ChartPoint; b: ChartPoint };
export type NewDrawing = { kind: 'hline'; price: number } | { kind: 'trend'; a: ChartPoint; b: ChartPoint };

export const DRAWINGS_KEY = 'talvor.chart.drawings';

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function point(v: unknown): ChartPoint | null {
  if (typeof v !== 'object' || v === null) return null;
  const p = v as Record<string, unknown>;
  return finite(p.time) && finite(p.price) ? { time: p.time, price: p.price } : null;
}

function drawing(v: unknown): Drawing | null {
  if (typeof v !== 'object' || v === null) return null;
  const d = v as Record<string, unknown>;
  if (!Number.isSafeInteger(d.id) || (d.id as number) < 1) return null;
  const id = d.id as number;
  if (d.kind === 'hline') return finite(d.price) ? { id, kind: 'hline', price: d.price } : null;
  if (d.kind === 'trend') {
    const a = point(d.a);
    const b = point(d.b);
    return a && b ? { id, kind: 'trend', a, b } : null;
  }
  return null;
}

export function parseDrawings(text: string | null): Map<string, Drawing[]> {
  const out = new Map<string, Drawing[]>();
  const stored = storedObject(text);
  if (!stored) return out;
  for (const [key, list] of Object.entries(stored)) {
    if (!Array.isArray(list)) continue;
    const read = list.map(drawing).filter((d): d is Drawing => d !== null);
    if (read.length > 0) out.set(key, read);
  }
  return out;
}

export function nextIdAfter(map: ReadonlyMap<string, readonly Drawing[]>): number {
  let largest = 0;
  for (const list of map.values()) for (const d of list) largest = Math.max(largest, d.id);
  return largest + 1;
}

export function loadDrawings(): Map<string, Drawing[]> {
  return parseDrawings(readStored(DRAWINGS_KEY));
}

export function storeDrawings(map: ReadonlyMap<string, readonly Drawing[]>): void {
  const out: Record<string, readonly Drawing[]> = {};
  for (const [key, list] of map) if (list.length > 0) out[key] = list;
  writeStored(DRAWINGS_KEY, JSON.stringify(out));
}
