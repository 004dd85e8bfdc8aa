// The last price and the time left of its bar, as two labels on the price
// axis, green or red as the last candle goes.
import type { ISeriesPrimitive, ISeriesPrimitiveAxisView, SeriesAttachedParameter, Time, ISeriesApi, SeriesType } from 'lightweight-charts';
import { cssVar } from '../lib/theme';

const FIGURE_SPACE = '\u2007';
const BELOW_PX = 16;

// The countdown padded on both sides to the width of the price text.
export function paddedCountdown(text: string, priceText: string): string {
  const missing = Math.max(0, priceText.length - text.length);
  const left = Math.floor(missing / 2);
  return FIGURE_SPACE.repeat(left) + text + FIGURE_SPACE.repeat(missing - left);
}

export class CountdownLabel implements ISeriesPrimitive<Time> {
  private series: ISeriesApi<SeriesType> | null = null;
  private requestUpdate: (() => void) | null = null;
  private text = '';
  private price: number | null = null;
  private rising = true;
  private readonly views: readonly ISeriesPrimitiveAxisView[];

  constructor() {
    const colour = () => cssVar(this.rising ? 'success' : 'danger');
    const priceY = () => (this.price === null ? null : (this.series?.priceToCoordinate(this.price) ?? null));
    const priceText = () => (this.price === null || !this.series ? '' : this.series.priceFormatter().format(this.price));
    const common = {
      textColor: () => cssVar('on-accent'),
      backColor: colour,
      tickVisible: () => false,
      coordinate: () => -1000,
    };
    this.views = [
      { ...common, fixedCoordinate: () => priceY() ?? undefined, text: priceText, visible: () => priceY() !== null },
      {
        ...common,
        fixedCoordinate: () => {
          const y = priceY();
          return y === null ? undefined : y + BELOW_PX;
        },
        text: () => paddedCountdown(this.text, priceText()),
        visible: () => priceY() !== null && this.text !== '',
      },
    ];
  }

  attached(param: SeriesAttachedParameter<Time>): void {
    this.series = param.series;
    this.requestUpdate = param.requestUpdate;
  }

  detached(): void {
    this.series = null;
    this.requestUpdate = null;
  }

  priceAxisViews(): readonly ISeriesPrimitiveAxisView[] {
    return this.views;
  }

  // Repaints only when something shown changed, and not at all when told the
  // chart repaints anyway (a live candle's own update): a primitive's request
  // has the chart lay out every part again.
  set(text: string, price: number | null, rising: boolean, repaint = true): void {
    if (text === this.text && price === this.price && rising === this.rising) return;
    this.text = text;
    this.price = price;
    this.rising = rising;
    if (repaint) this.requestUpdate?.();
  }

  shownText(): string {
    return this.text;
  }

  // For a theme switch, which changes the colours but nothing set here.
  repaint(): void {
    this.requestUpdate?.();
  }
}
