// The chart's conversions for one candle series, as the overlays ask for them.
import type { IChartApi, ISeriesApi, SeriesType, Time } from 'lightweight-charts';
import type { ChartCoords } from './chartCoords';

export function seriesCoords(chart: IChartApi, series: ISeriesApi<SeriesType>): ChartCoords {
  const scale = chart.timeScale();
  return {
    timeToX: (time) => scale.timeToCoordinate(time as Time),
    xToTime: (x) => {
      const t = scale.coordinateToTime(x);
      return typeof t === 'number' ? t : null;
    },
    priceToY: (price) => series.priceToCoordinate(price),
    yToPrice: (y) => series.coordinateToPrice(y),
    xToLogical: (x) => scale.coordinateToLogical(x),
    barSpacing: () => scale.options().barSpacing,
  };
}
