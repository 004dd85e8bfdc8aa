// A read-only view of where the chart draws its lines, for the browser
// harness alone: it exists only when the harness sets its flag before the
// page loads, and it can read positions but change nothing.
declare global {
  interface Window {
    __TALVOR_CHART_PROBE__?: boolean;
    __talvorChartProbe?: Readonly<ChartProbe>;
  }
}

export interface ChartProbe {
  linePrices(): number[];
  priceToY(price: number): number | null;
  timeToX(time: number): number | null;
  marks(): number;
  drawings(): number;
  bars(): number;
  countdown(): string;
  upColour(): string;
}

export function exposeProbe(probe: ChartProbe): () => void {
  if (window.__TALVOR_CHART_PROBE__ !== true) return () => {};
  window.__talvorChartProbe = Object.freeze({ ...probe });
  return () => {
    delete window.__talvorChartProbe;
  };
}
