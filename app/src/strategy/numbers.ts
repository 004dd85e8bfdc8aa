// How the strategy forms read the numbers they hold: a field may keep a number
// or the text the user typed, and stored settings may come from older builds.

// A number as it is; a text read as the decimal number it starts with. None
// (null) for anything else and for values that are not finite.
export function numberOf(value: unknown): number | null {
  let n: number;
  if (typeof value === 'number') n = value;
  else if (typeof value === 'string') n = Number.parseFloat(value);
  else return null;
  return Number.isFinite(n) ? n : null;
}

// Equal up to the rounding of the decimal forms the numbers went through.
export function nearlyEqual(a: number, b: number): boolean {
  if (!Number.isFinite(a) || !Number.isFinite(b)) return false;
  return Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a), Math.abs(b));
}

// The share of profit put back into the budget: a whole percent from 1 to 100.
export function reinvestShare(value: unknown): number {
  const n = numberOf(value);
  if (n === null) return 100;
  return Math.min(100, Math.max(1, Math.round(n)));
}

// JSON text with the keys of every object sorted, so that two values with the
// same members in another order give the same text.
export function canonicalText(value: unknown): string {
  return JSON.stringify(sortedKeys(value)) ?? 'null';
}

function sortedKeys(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortedKeys);
  if (isRecord(value)) {
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(value).sort()) out[key] = sortedKeys(value[key]);
    return out;
  }
  return value;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
