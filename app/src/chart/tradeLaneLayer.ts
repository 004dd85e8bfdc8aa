// The lane of trade bars under the report's candles, and the span of the
// hovered one. Bars are looked up by binary search over the bars in view.
import { cssRgba, cssVar } from '../lib/theme';
import { LANE_SHARE, gradientAt, laneBarHeight, laneBarWidth, laneTone, type LaneBar, type Rgb } from '../report/lane';
import { PanePrimitive, type PaintArea } from './primitive';

const rgbOf = (name: string): Rgb => cssVar(`${name}-rgb`).split(',').map((v) => Number(v.trim())) as Rgb;

function firstEndingAtOrAfter(bars: readonly LaneBar[], time: number): number {
  // Bars are sorted by their start; a bar may reach into view from the left,
  // so the search starts one bar earlier than the first start in view.
  let lo = 0;
  let hi = bars.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (bars[mid]!.from < time) lo = mid + 1;
    else hi = mid;
  }
  return Math.max(0, lo - 1);
}

export class TradeLaneLayer extends PanePrimitive {
  private bars: LaneBar[] = [];
  private largest = 0;
  private mostAdds = 0;
  private hovered: LaneBar | null = null;

  constructor() {
    super('top');
  }

  set(bars: LaneBar[], mostAdds: number): void {
    this.bars = bars;
    this.mostAdds = mostAdds;
    this.largest = bars.reduce((max, b) => Math.max(max, Math.abs(b.row.pnl)), 0);
    this.hovered = null;
    this.update();
  }

  list(): readonly LaneBar[] {
    return this.bars;
  }

  hover(bar: LaneBar | null): void {
    if (bar === this.hovered) return;
    this.hovered = bar;
    this.update();
  }

  protected paint({ context, width, height }: PaintArea): void {
    const scale = this.chart!.timeScale();
    const laneHeight = height * LANE_SHARE;
    const h = this.hovered;
    if (h) {
      const x1 = this.x(h.from);
      const x2 = h.open ? width : this.x(h.to);
      if (x1 !== null && x2 !== null) {
        context.fillStyle = cssRgba('cyan', 0.08);
        context.fillRect(x1, 0, Math.max(2, x2 - x1), height);
      }
    }
    const range = scale.getVisibleRange();
    if (!range || this.bars.length === 0) return;
    const w = laneBarWidth(scale.options().barSpacing);
    const stops = [rgbOf('cyan'), rgbOf('lime'), rgbOf('heat')];
    const loss = cssVar('danger');
    for (let i = firstEndingAtOrAfter(this.bars, range.from as number); i < this.bars.length; i++) {
      const bar = this.bars[i]!;
      if (bar.from > (range.to as number)) break;
      const x = this.x(bar.from);
      if (x === null) continue;
      const tone = laneTone(bar.row, this.mostAdds);
      context.fillStyle = tone.loss ? loss : `rgb(${gradientAt(tone.at, stops).join(',')})`;
      const barHeight = laneBarHeight(bar.row.pnl, this.largest, laneHeight);
      context.fillRect(Math.round(x - w / 2), height - 2 - barHeight, w, barHeight);
    }
  }
}
