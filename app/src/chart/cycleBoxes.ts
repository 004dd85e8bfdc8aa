// Closed cycles as boxes beneath the candles: from the first fill to the
// close, between the average entry and the exit, green or red by the result.
import { cssRgba } from '../lib/theme';
import { BOX_LABEL_MIN_WIDTH } from './badgeLayout';
import { moneyShort } from './format';
import { PanePrimitive, UI_FONT, type PaintArea } from './primitive';
import type { Cycle } from './tradeMarks';

export class CycleBoxes extends PanePrimitive {
  private cycles: Cycle[] = [];

  constructor() {
    super('bottom');
  }

  set(cycles: Cycle[]): void {
    this.cycles = cycles;
    this.update();
  }

  protected paint({ context }: PaintArea): void {
    context.font = `10px ${UI_FONT}`;
    // The result sits over the box's opening end: its closing end carries the
    // close's trade mark and label, which a result there would run into.
    context.textAlign = 'left';
    context.textBaseline = 'alphabetic';
    for (const c of this.cycles) {
      const x1 = this.x(c.from);
      const x2 = this.x(c.to);
      const y1 = this.y(c.avg);
      const y2 = this.y(c.exit);
      if (x1 === null || x2 === null || y1 === null || y2 === null) continue;
      const tone = c.pnl >= 0 ? 'success' : 'danger';
      const left = Math.min(x1, x2);
      const w = Math.max(2, Math.abs(x2 - x1));
      const top = Math.min(y1, y2);
      const h = Math.max(1, Math.abs(y2 - y1));
      context.fillStyle = cssRgba(tone, 0.1);
      context.fillRect(left, top, w, h);
      context.setLineDash([4, 3]);
      context.lineWidth = 1;
      context.strokeStyle = cssRgba(tone, 0.35);
      context.strokeRect(left + 0.5, top + 0.5, w - 1, h - 1);
      context.setLineDash([]);
      // A box that opened left of the pane carries its result from the pane's edge.
      const shownLeft = Math.max(left, 0);
      if (left + w - shownLeft >= BOX_LABEL_MIN_WIDTH) {
        context.fillStyle = cssRgba(tone, 0.9);
        context.fillText(`${c.pnl >= 0 ? '+' : '\u2212'}${moneyShort(Math.abs(c.pnl))}`, shownLeft + 4, top - 7);
      }
    }
  }
}
