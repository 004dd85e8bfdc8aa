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

export class PriceBadges extends PanePrimitive {
  private badges: Badge[] = [];

  constructor() {
    super('top');
  }

  set(badges: Badge[]): void {
    this.badges = badges;
    this.update();
  }

  protected paint({ context, width }: PaintArea): void {
    const placed: (Badge & { y: number })[] = [];
    for (const b of this.badges) {
      const y = this.y(b.price);
      if (y !== null) placed.push({ ...b, y });
    }
    context.font = `11px ${UI_FONT}`;
    context.textBaseline = 'middle';
    const ink = cssVar('on-accent');
    for (const b of keptBadges(placed)) {
      const w = context.measureText(b.text).width + 12;
      const left = width - 6 - w;
      roundedRect(context, left, b.y - BADGE_HEIGHT / 2, w, BADGE_HEIGHT, 3);
      context.fillStyle = b.colour;
      context.fill();
      context.fillStyle = ink;
      context.fillText(b.text, left + 6, b.y);
    }
  }
}
