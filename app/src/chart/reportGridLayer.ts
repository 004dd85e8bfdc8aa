// The Talvor grid of each cycle in view on the report chart: dashed rungs, and
// the average and take prices as steps to the cycle's end. Cycles narrower
// than 10 px are left bare.
import { cssRgba } from '../lib/theme';
import type { GridLines } from '../report/chartToggles';
import type { GridCycle, GridOverlay, StepPoint } from '../report/gridOverlay';
import { PanePrimitive, type PaintArea } from './primitive';

const MIN_WIDTH = 10;
const CLIP = 12;
const RUNG_DASH = [3, 3];
const STEP_DASH = [6, 3];

export class ReportGridLayer extends PanePrimitive {
  private overlay: GridOverlay = { cycles: [], takeFactor: 1 };
  private shown: GridLines = { grid: true, avg: true, take: true };

  constructor() {
    super('normal');
  }

  set(overlay: GridOverlay, shown: GridLines): void {
    this.overlay = overlay;
    this.shown = shown;
    this.update();
  }

  count(): number {
    return this.overlay.cycles.length;
  }

  protected paint({ context, width }: PaintArea): void {
    const range = this.chart?.timeScale().getVisibleRange();
    if (!range || this.overlay.cycles.length === 0) return;
    const { grid, avg, take } = this.shown;
    if (!grid && !avg && !take) return;
    context.lineWidth = 1;
    for (const cycle of this.overlay.cycles) {
      if (cycle.to < (range.from as number) || cycle.from > (range.to as number)) continue;
      const x1 = this.x(cycle.from);
      const x2 = this.x(cycle.to);
      if (x1 === null || x2 === null || x2 - x1 < MIN_WIDTH) continue;
      if (grid) this.rungs(context, cycle, x1, x2, width);
      if (avg) this.steps(context, cycle.avg, x2, 1, cssRgba('text-dim', 0.85));
      if (take) this.steps(context, cycle.avg, x2, this.overlay.takeFactor, cssRgba('success', 0.9));
    }
    context.setLineDash([]);
  }

  private rungs(context: CanvasRenderingContext2D, cycle: GridCycle, x1: number, cycleEnd: number, width: number): void {
    const period = RUNG_DASH[0]! + RUNG_DASH[1]!;
    // A line entering from the left starts a whole number of dash periods
    // later, so its dashes stay where they were as the chart pans.
    const start = x1 < -CLIP ? x1 + Math.floor((-CLIP - x1) / period) * period : x1;
    context.setLineDash(RUNG_DASH);
    context.strokeStyle = cssRgba('heat', 0.75);
    context.beginPath();
    for (const rung of cycle.rungs) {
      const end = rung.to === cycle.to ? cycleEnd : this.x(rung.to);
      const y = this.y(rung.price);
      if (end === null || y === null) continue;
      const to = Math.min(end, width + CLIP);
      if (to <= start) continue;
      const yy = Math.round(y) + 0.5;
      context.moveTo(start, yy);
      context.lineTo(to, yy);
    }
    context.stroke();
  }

  private steps(context: CanvasRenderingContext2D, points: readonly StepPoint[], end: number, factor: number, colour: string): void {
    if (points.length === 0) return;
    context.setLineDash(STEP_DASH);
    context.strokeStyle = colour;
    context.beginPath();
    let started = false;
    let lastY = 0;
    for (let i = 0; i < points.length; i++) {
      const x = this.x(points[i]!.time);
      const y = this.y(points[i]!.price * factor);
      if (x === null || y === null) continue;
      if (!started) context.moveTo(x, y);
      else {
        context.lineTo(x, lastY);
        context.lineTo(x, y);
      }
      started = true;
      lastY = y;
    }
    if (started) context.lineTo(end, lastY);
    context.stroke();
  }
}
