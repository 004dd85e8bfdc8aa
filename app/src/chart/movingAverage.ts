// The centre lines of the Korrivane band: simple and Hull moving averages.
export type LineType = 'sma' | 'hma';

function sma(values: readonly number[], p: number): (number | null)[] {
  const out: (number | null)[] = new Array(values.length).fill(null);
  let sum = 0;
  for (let i = 0; i < values.length; i++) {
    sum += values[i]!;
    if (i >= p) sum -= values[i - p]!;
    if (i >= p - 1) out[i] = sum / p;
  }
  return out;
}

// Weights 1 … p, the newest value weighted p.
function wma(values: readonly number[], p: number): (number | null)[] {
  const out: (number | null)[] = new Array(values.length).fill(null);
  const divisor = (p * (p + 1)) / 2;
  for (let i = p - 1; i < values.length; i++) {
    let sum = 0;
    for (let k = 0; k < p; k++) sum += values[i - k]! * (p - k);
    out[i] = sum / divisor;
  }
  return out;
}

function hma(values: readonly number[], p: number): (number | null)[] {
  const out: (number | null)[] = new Array(values.length).fill(null);
  if (values.length < p) return out;
  const half = wma(values, Math.max(1, Math.floor(p / 2)));
  const full = wma(values, p);
  const raw: number[] = [];
  for (let i = p - 1; i < values.length; i++) raw.push(2 * half[i]! - full[i]!);
  const smooth = wma(raw, Math.max(1, Math.floor(Math.sqrt(p))));
  smooth.forEach((v, k) => {
    out[p - 1 + k] = v;
  });
  return out;
}

export function movingAverage(type: LineType, values: readonly number[], period: number): (number | null)[] {
  const p = Math.max(1, Math.floor(period));
  return type === 'hma' ? hma(values, p) : sma(values, p);
}

export function warmupBars(type: LineType, period: number): number {
  const p = Math.max(1, Math.floor(period));
  return type === 'hma' ? p + Math.floor(Math.sqrt(p)) - 1 : p;
}

// The line's newest value from the closes it depends on alone, so a live
// candle moves the band's end without averaging the whole series again.
export function lastAverage(type: LineType, values: readonly number[], period: number): number | null {
  const needed = warmupBars(type, period);
  if (values.length < needed) return null;
  return movingAverage(type, values.slice(-needed), period).at(-1) ?? null;
}
