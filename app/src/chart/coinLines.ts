// The coin's price lines on a candle series, each with its axis label and,
// where it has one, a badge.
import type { IPriceLine, ISeriesApi, PriceLineOptions, SeriesType } from 'lightweight-charts';
import { cssVar } from '../lib/theme';
import { toneColour } from './colours';
import { coinLineSpecs, type BadgeText, type CoinLineState, type LineVisibility } from './coinLineSpecs';
import { LINE_LOOKS } from './lineStyles';
import { PriceBadges, sameBadges, type Badge } from './priceBadges';

export type BadgeTranslator = (badge: BadgeText) => string;

type LineLook = Pick<PriceLineOptions, 'price' | 'color' | 'lineWidth' | 'lineStyle' | 'axisLabelVisible' | 'axisLabelColor' | 'axisLabelTextColor' | 'title'>;

const sameLook = (a: LineLook, b: LineLook) => (Object.keys(a) as (keyof LineLook)[]).every((k) => a[k] === b[k]);

// A drag step moves one line of a dozen: the lines drawn are kept and only
// what changed is handed to the chart, which would otherwise take every line
// away and add it again, and work out its scale and labels each time.
export class CoinLines {
  private lines: { line: IPriceLine; look: LineLook }[] = [];
  private badgeList: Badge[] = [];
  private readonly badges = new PriceBadges();

  constructor(
    private readonly series: ISeriesApi<SeriesType>,
    private readonly translate: BadgeTranslator,
  ) {
    series.attachPrimitive(this.badges);
  }

  render(state: CoinLineState, visible: LineVisibility): void {
    const specs = coinLineSpecs(state, visible);
    const badges: Badge[] = [];
    let linesChanged = this.lines.length !== specs.length;
    specs.forEach((spec, i) => {
      const look = LINE_LOOKS[spec.style];
      const wanted: LineLook = {
        price: spec.price,
        color: toneColour(look.tone),
        lineWidth: look.width,
        lineStyle: look.dash,
        axisLabelVisible: spec.axisLabel,
        axisLabelColor: look.axis,
        axisLabelTextColor: cssVar('on-accent'),
        title: '',
      };
      const drawn = this.lines[i];
      if (!drawn) this.lines.push({ line: this.series.createPriceLine(wanted), look: wanted });
      else if (!sameLook(drawn.look, wanted)) {
        drawn.line.applyOptions(wanted);
        drawn.look = wanted;
        linesChanged = true;
      }
      if (spec.badge) badges.push({ price: spec.price, text: this.translate(spec.badge), colour: look.axis });
    });
    for (const { line } of this.lines.splice(specs.length)) this.series.removePriceLine(line);
    this.setBadges(badges, !linesChanged);
  }

  // The price of every line drawn now, for the harness's read-only probe.
  prices(): number[] {
    return this.lines.map((l) => l.line.options().price);
  }

  // The badges' texts, for the same probe.
  badgeTexts(): string[] {
    return this.badgeList.map((b) => b.text);
  }

  clear(): void {
    const hadLines = this.lines.length > 0;
    for (const { line } of this.lines) this.series.removePriceLine(line);
    this.lines = [];
    this.setBadges([], !hadLines);
  }

  destroy(): void {
    this.clear();
    this.series.detachPrimitive(this.badges);
  }

  // Badges that move with their lines are painted by the lines' repaint.
  private setBadges(badges: Badge[], repaint: boolean): void {
    if (sameBadges(badges, this.badgeList)) return;
    this.badgeList = badges;
    this.badges.set(badges, repaint);
  }
}
