// The ruler's reading between two points of the chart.
export interface ChartPoint {
  time: number; // seconds
  price: number;
}

export interface Measured {
  priceDelta: number;
  percent: number;
  bars: number;
  elapsedMs: number;
  rising: boolean;
}

export function measureMove(a: ChartPoint, b: ChartPoint, barMs: number): Measured {
  const priceDelta = b.price - a.price;
  const elapsedMs = Math.abs(b.time - a.time) * 1000;
  return {
    priceDelta,
    percent: a.price === 0 ? 0 : (priceDelta / a.price) * 100,
    bars: barMs > 0 ? Math.round(elapsedMs / barMs) : 0,
    elapsedMs,
    rising: priceDelta >= 0,
  };
}
