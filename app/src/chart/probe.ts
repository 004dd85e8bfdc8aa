// A read-only view of where the chart draws its lines, for the test harnesses
// alone: it exists only when a harness sets its flag before the chart mounts
// (the browser harness on the window, the window's own tests in the page's
// session storage, which a reload keeps), and it reads positions only.
declare global {
  interface Window {
    __TALVOR_CHART_PROBE__?: boolean;
    __talvorChartProbe?: Readonly<ChartProbe>;
  }
}

export interface ChartProbe {
  linePrices(): number[];
  badgeTexts(): string[];
  priceToY(price: number): number | null;
  timeToX(time: number): number | null;
  marks(): number;
  markTexts(): string[];
  drawings(): number;
  bars(): number;
  bandEnd(): number | null; // the band's centre line at the last bar
  countdown(): string;
  upColour(): string;
}

const SESSION_FLAG = 'talvor.chart.probe';

function flagged(): boolean {
  if (window.__TALVOR_CHART_PROBE__ === true) return true;
  try {
    return sessionStorage.getItem(SESSION_FLAG) === '1';
  } catch {
    return false;
  }
}

export function exposeProbe(probe: ChartProbe): () => void {
  if (!flagged()) return () => {};
  window.__talvorChartProbe = Object.freeze({ ...probe });
  return () => {
    delete window.__talvorChartProbe;
  };
}

declare global {
  interface Window {
    __talvorReportChartProbe?: Readonly<ReportChartProbe>;
  }
}

// The report chart's view, for the same harnesses: the time range in view
// (seconds) and where a moment lies on the chart.
export interface ReportChartProbe {
  visible(): { from: number; to: number } | null;
  timeToX(time: number): number | null;
  laneTop(): number;
}

export function exposeReportProbe(probe: ReportChartProbe): () => void {
  if (!flagged()) return () => {};
  window.__talvorReportChartProbe = Object.freeze({ ...probe });
  return () => {
    delete window.__talvorReportChartProbe;
  };
}
