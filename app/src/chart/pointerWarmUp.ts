// The first time a pointer comes over the chart, the chart library runs code
// that nothing ran before: its pointer handlers, the crosshair's placement, the
// hit tests of the series and lines and the repaint a hovered line asks for.
// The engine compiles all of that in that very frame, which then takes half
// as long again as any later one, and it is the frame in which a drag of the
// stop line or a pan begins. A pointer passed over the plot once, unseen, in
// a quiet moment after the first candles are drawn takes that cost out of the
// user's first hover.
import { CrosshairMode, type IChartApi } from 'lightweight-charts';

// Heights, as shares of the plot, the unseen pointer passes through: over
// the candles and, most likely, over a price line or two.
const PASSES = [0.5, 0.25, 0.75];

// `quiet` is told when the unseen pass begins and ends, so the chart's own
// crosshair listeners can ignore it; `mode` is the crosshair mode to restore.
export function warmPointerPaths(chart: IChartApi, host: HTMLElement, mode: CrosshairMode, quiet: (on: boolean) => void): void {
  // A user's pointer already over the chart has done the warming, and the
  // unseen pointer's leaving would take their crosshair away.
  if (host.matches(':hover')) return;
  // The pane's row holds the price axes' canvases too; the library listens on
  // the plot's upper canvas, the later of the two widest.
  const canvases = [...(chart.panes()[0]?.getHTMLElement()?.querySelectorAll('canvas') ?? [])];
  const widest = Math.max(...canvases.map((c) => c.clientWidth));
  const target = canvases.filter((c) => c.clientWidth === widest).at(-1);
  const box = target?.getBoundingClientRect();
  if (!target || !box || box.width === 0 || box.height === 0) return;
  const at = (share: number) => ({ clientX: box.left + box.width / 2, clientY: box.top + box.height * share });
  quiet(true);
  chart.applyOptions({ crosshair: { mode: CrosshairMode.Hidden } });
  try {
    // Not bubbling: the page's own listeners above the canvas see nothing.
    target.dispatchEvent(new MouseEvent('mouseenter', at(PASSES[0]!)));
    for (const share of PASSES) target.dispatchEvent(new MouseEvent('mousemove', at(share)));
    target.dispatchEvent(new MouseEvent('mouseleave', at(PASSES[PASSES.length - 1]!)));
  } finally {
    chart.applyOptions({ crosshair: { mode } });
    quiet(false);
  }
}
