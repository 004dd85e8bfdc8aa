// The magnet: a point goes to the open, high, low or close of the bar at its
// time, whichever is nearest to the cursor's price (ties in that order).
import { barIndexAt, type Candle } from './candles';
import type { ChartPoint } from './measure';

export function snapToBar(candles: readonly Candle[], time: number, price: number): ChartPoint | null {
  const bar = candles[barIndexAt(candles, time)];
  if (!bar || bar.time !== time) return null;
  let best = bar.open;
  for (const value of [bar.high, bar.low, bar.close]) if (Math.abs(value - price) < Math.abs(best - price)) best = value;
  return { time, price: best };
}
