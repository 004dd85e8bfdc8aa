// How many decimals a price of the chart shows: those of the instrument's
// price step when known, else a guess from the price's size.

// The chart asks for the same step's decimals at every live candle, so the
// last answer is kept.
let lastTick = Number.NaN;
let lastTickDecimals = 2;

export function tickDecimals(tick: number): number {
  if (tick === lastTick) return lastTickDecimals;
  lastTickDecimals = decimalsOfStep(tick);
  lastTick = tick;
  return lastTickDecimals;
}

function decimalsOfStep(tick: number): number {
  if (!(tick > 0)) return 2;
  const text = tick.toString();
  const exp = text.match(/e-(\d+)$/);
  if (exp) return Number(exp[1]) + (text.split('e')[0]!.split('.')[1]?.length ?? 0);
  return text.split('.')[1]?.length ?? 0;
}

export function priceDecimals(tick: number, last: number): number {
  if (tick > 0) return tickDecimals(tick);
  const size = Math.abs(last);
  if (size === 0 || size >= 1000) return 2;
  return size >= 1 ? 3 : 6;
}
