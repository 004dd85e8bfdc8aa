// Trade marks and band signals drawn by one painter over the bars in view.
// Series markers slow down sharply on long series; this looks up only the
// marks whose bars are visible, by binary search over marks sorted by time.
import type { Time } from 'lightweight-charts';
import { barIndexAt, type Candle } from './candles';
import { toneColour, type Tone } from './colours';
import { PanePrimitive, UI_FONT, type PaintArea } from './primitive';
import type { Mark } from './tradeMarks';

interface Placed {
  mark: Mark;
  text: string;
  high: number;
  low: number;
}

const ARROW = 8;
const GAP = 4;

function firstAtOrAfter(list: readonly Placed[], time: number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid]!.mark.time < time) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export class MarkLayer extends PanePrimitive {
  private placed: Placed[] = [];

  constructor() {
    super('normal');
  }

  count(): number {
    return this.placed.length;
  }

  // The texts beside the marks, for the harness's read-only probe.
  texts(): string[] {
    return this.placed.map((p) => p.text);
  }

  // Marks sorted by time, each beside the candle of its bar.
  set(marks: readonly Mark[], candles: readonly Candle[], text: (mark: Mark) => string): void {
    this.placed = marks.flatMap((mark) => {
      const bar = candles[barIndexAt(candles, mark.time)];
      return bar ? [{ mark, text: text(mark), high: bar.high, low: bar.low }] : [];
    });
    this.update();
  }

  protected paint({ context }: PaintArea): void {
    const range = this.chart?.timeScale().getVisibleRange();
    if (!range || this.placed.length === 0) return;
    const from = firstAtOrAfter(this.placed, range.from as number);
    const spacing = Math.max(1, this.chart!.timeScale().options().barSpacing);
    const scale = Math.min(1, Math.max(0.6, spacing / 8));
    context.font = `10px ${UI_FONT}`;
    context.textAlign = 'center';
    const stacked = new Map<string, number>();
    // Marks share a few tones; each resolved once a frame.
    const colours = new Map<Tone, string>();
    const colour = (tone: Tone) => colours.get(tone) ?? colours.set(tone, toneColour(tone)).get(tone)!;
    const timeScale = this.chart!.timeScale();
    for (let i = from; i < this.placed.length && this.placed[i]!.mark.time <= (range.to as number); i++) {
      const { mark, text, high, low } = this.placed[i]!;
      const x = timeScale.timeToCoordinate(mark.time as Time);
      const anchor = this.y(mark.position === 'above' ? high : low);
      if (x === null || anchor === null) continue;
      const key = `${mark.time}|${mark.position}`;
      const depth = stacked.get(key) ?? 0;
      const size = ARROW * mark.size * scale;
      stacked.set(key, depth + size + GAP + (text ? 12 : 0));
      const dir = mark.position === 'above' ? -1 : 1;
      const near = anchor + dir * (GAP + depth);
      const far = near + dir * size;
      context.fillStyle = colour(mark.tone);
      context.beginPath();
      if (mark.shape === 'circle') {
        context.arc(x, (near + far) / 2, size / 2, 0, Math.PI * 2);
      } else {
        const tip = mark.shape === 'arrowDown' ? Math.max(near, far) : Math.min(near, far);
        const base = mark.shape === 'arrowDown' ? Math.min(near, far) : Math.max(near, far);
        context.moveTo(x, tip);
        context.lineTo(x - size / 2, base);
        context.lineTo(x + size / 2, base);
        context.closePath();
      }
      context.fill();
      if (text) {
        context.textBaseline = dir < 0 ? 'bottom' : 'top';
        context.fillText(text, x, far + dir * 2);
      }
    }
  }
}
