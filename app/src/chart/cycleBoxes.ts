// Closed cycles as boxes beneath the candles: from the first fill to the
// close, between the average entry and the exit, green or red by the result.
import { cssRgba } from '../lib/theme';
import { BOX_LABEL_MIN_WIDTH } from './badgeLayout';
import { moneyShort } from './format';
import { PanePrimitive, UI_FONT, type PaintArea } from './primitive';
import type { Cycle } from './tradeMarks';

interface Boxed extends Cycle {
  label: string;
}

// The colours of a result, resolved once a frame: a pan repaints every box.
function inks(tone: 'success' | 'danger') {
  return { fill: cssRgba(tone, 0.1), edge: cssRgba(tone, 0.35), text: cssRgba(tone, 0.9) };
}

export class CycleBoxes extends PanePrimitive {
  private cycles: Boxed[] = [];

  constructor() {
    super('bottom');
  }

  set(cycles: Cycle[]): void {
    this.cycles = cycles.map((c) => ({ ...c, label: `${c.pnl >= 0 ? '+' : '\u2212'}${moneyShort(Math.abs(c.pnl))}` }));
    this.update();
  }

  protected paint({ context }: PaintArea): void {
    const range = this.chart?.timeScale().getVisibleRange();
    if (!range || this.cycles.length === 0) return;
    const from = range.from as number;
    const to = range.to as number;
    const gain = inks('success');
    const loss = inks('danger');
    context.font = `10px ${UI_FONT}`;
    // The result sits over the box's opening end: its closing end carries the
    // close's trade mark and label, which a result there would run into.
    context.textAlign = 'left';
    context.textBaseline = 'alphabetic';
    context.lineWidth = 1;
    context.setLineDash([4, 3]);
    for (const c of this.cycles) {
      if (c.to < from || c.from > to) continue;
      const x1 = this.x(c.from);
      const x2 = this.x(c.to);
      const y1 = this.y(c.avg);
      const y2 = this.y(c.exit);
      if (x1 === null || x2 === null || y1 === null || y2 === null) continue;
      const ink = c.pnl >= 0 ? gain : loss;
      const left = Math.min(x1, x2);
      const w = Math.max(2, Math.abs(x2 - x1));
      const top = Math.min(y1, y2);
      const h = Math.max(1, Math.abs(y2 - y1));
      context.fillStyle = ink.fill;
      context.fillRect(left, top, w, h);
      context.strokeStyle = ink.edge;
      context.strokeRect(left + 0.5, top + 0.5, w - 1, h - 1);
      // A box that opened left of the pane carries its result from the pane's edge.
      const shownLeft = Math.max(left, 0);
      if (left + w - shownLeft >= BOX_LABEL_MIN_WIDTH) {
        context.fillStyle = ink.text;
        context.fillText(c.label, shownLeft + 4, top - 7);
      }
    }
    context.setLineDash([]);
  }
}
