// The coin's price lines on a candle series, each with its axis label and,
// where it has one, a badge.
import type { IPriceLine, ISeriesApi, SeriesType } from 'lightweight-charts';
import { cssVar } from '../lib/theme';
import { toneColour } from './colours';
import { coinLineSpecs, type BadgeText, type CoinLineState, type LineVisibility } from './coinLineSpecs';
import { LINE_LOOKS } from './lineStyles';
import { PriceBadges } from './priceBadges';

export type BadgeTranslator = (badge: BadgeText) => string;

export class CoinLines {
  private lines: IPriceLine[] = [];
  private readonly badges = new PriceBadges();

  constructor(
    private readonly series: ISeriesApi<SeriesType>,
    private readonly translate: BadgeTranslator,
  ) {
    series.attachPrimitive(this.badges);
  }

  render(state: CoinLineState, visible: LineVisibility): void {
    this.clear();
    const badges = [];
    for (const spec of coinLineSpecs(state, visible)) {
      const look = LINE_LOOKS[spec.style];
      this.lines.push(
        this.series.createPriceLine({
          price: spec.price,
          color: toneColour(look.tone),
          lineWidth: look.width,
          lineStyle: look.dash,
          axisLabelVisible: spec.axisLabel,
          axisLabelColor: look.axis,
          axisLabelTextColor: cssVar('on-accent'),
          title: '',
        }),
      );
      if (spec.badge) badges.push({ price: spec.price, text: this.translate(spec.badge), colour: look.axis });
    }
    this.badges.set(badges);
  }

  // The price of every line drawn now, for the harness's read-only probe.
  prices(): number[] {
    return this.lines.map((l) => l.options().price);
  }

  clear(): void {
    for (const line of this.lines) this.series.removePriceLine(line);
    this.lines = [];
    this.badges.set([]);
  }

  destroy(): void {
    this.clear();
    this.series.detachPrimitive(this.badges);
  }
}
