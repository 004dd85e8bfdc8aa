// The candles as two series on one price scale: every bar but the newest, and
// the newest alone. A live candle then changes a series of one bar, where
// changing the last bar of a long series makes the chart library rebuild every
// bar of it before the next frame.
import type { CandlestickData, ISeriesApi, MouseEventParams, Time, UTCTimestamp } from 'lightweight-charts';

export type Bar = CandlestickData<UTCTimestamp>;

export class CandleSeriesPair {
  constructor(
    readonly rest: ISeriesApi<'Candlestick'>,
    readonly newest: ISeriesApi<'Candlestick'>,
  ) {}

  // A lone bar stays with the rest, so the overlays measured against that
  // series always have a bar to measure against.
  setAll(bars: readonly Bar[]): void {
    if (bars.length < 2) {
      this.rest.setData([...bars]);
      this.newest.setData([]);
      return;
    }
    this.rest.setData(bars.slice(0, -1));
    this.newest.setData(bars.slice(-1));
  }

  // The newest bar changed, or was added after `finished`, the bar it ends;
  // `count` is the number of bars now.
  update(newest: Bar, finished: Bar | null, count: number): void {
    if (count < 2) {
      this.rest.update(newest);
      return;
    }
    if (!finished) {
      this.newest.update(newest);
      return;
    }
    // With two bars the finished one was the lone bar, already with the rest.
    if (count > 2) this.rest.update(finished);
    this.newest.setData([newest]);
  }

  // The bar under the crosshair, from whichever series holds it.
  hovered(param: MouseEventParams<Time>): Bar | undefined {
    const data = param.seriesData.get(this.rest) ?? param.seriesData.get(this.newest);
    return data && 'open' in data ? (data as Bar) : undefined;
  }
}
