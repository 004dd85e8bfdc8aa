// The badges beside the coin's price lines: "average", "stop", a grid level's
// cost; none overlapping another.
import { cssVar } from '../lib/theme';
import { BADGE_HEIGHT, keptBadges } from './badgeLayout';
import { PanePrimitive, UI_FONT, roundedRect, type PaintArea } from './primitive';

export interface Badge {
  price: number;
  text: string;
  colour: string;
}

export function sameBadges(a: readonly Badge[], b: readonly Badge[]): boolean {
  return a.length === b.length && a.every((x, i) => x.price === b[i]!.price && x.text === b[i]!.text && x.colour === b[i]!.colour);
}

const FONT = `11px ${UI_FONT}`;

export class PriceBadges extends PanePrimitive {
  private badges: Badge[] = [];
  // The badge texts, each measured once rather than on every frame.
  private readonly widths = new Map<string, number>();

  constructor() {
    super('top');
  }

  // `repaint` false when the chart repaints anyway (a price line moved with
  // them): a primitive's own request has the chart lay out every part again.
  set(badges: Badge[], repaint = true): void {
    this.badges = badges;
    if (repaint) this.update();
  }

  protected paint({ context, width }: PaintArea): void {
    const placed: (Badge & { y: number })[] = [];
    for (const b of this.badges) {
      const y = this.y(b.price);
      if (y !== null) placed.push({ ...b, y });
    }
    if (placed.length === 0) return;
    context.font = FONT;
    context.textBaseline = 'middle';
    const ink = cssVar('on-accent');
    for (const b of keptBadges(placed)) {
      const w = this.textWidth(context, b.text) + 12;
      const left = width - 6 - w;
      roundedRect(context, left, b.y - BADGE_HEIGHT / 2, w, BADGE_HEIGHT, 3);
      context.fillStyle = b.colour;
      context.fill();
      context.fillStyle = ink;
      context.fillText(b.text, left + 6, b.y);
    }
  }

  private textWidth(context: CanvasRenderingContext2D, text: string): number {
    let width = this.widths.get(text);
    if (width === undefined) {
      if (this.widths.size >= 256) this.widths.clear();
      width = context.measureText(text).width;
      this.widths.set(text, width);
    }
    return width;
  }
}
