// The option sets that colour a chart and its candles from the theme in force,
// and the price chart both the terminal and the report draw on.
import {
  createChart,
  CrosshairMode,
  type CandlestickSeriesPartialOptions,
  type ChartOptions,
  type DeepPartial,
  type IChartApi,
  type Time,
  type UTCTimestamp,
} from 'lightweight-charts';
import { localeTag } from '../i18n';
import { cssVar } from '../lib/theme';
import { crosshairTimeFormatter } from './crosshairTime';

// A price chart in `host`, coloured by the theme in force.
export function createPriceChart(host: HTMLElement, rightOffset: number): IChartApi {
  const chart = createChart(host, {
    localization: chartLocalization(),
    // The library's licence asks for its credit; its logo stays in the corner.
    layout: { attributionLogo: true },
    // No conflation of thin bars: at the half-pixel bar spacing the scale
    // allows, it would merge only pairs, and building the merged series of a
    // long history inside a wheel zoom takes a frame many times over.
    timeScale: { timeVisible: true, secondsVisible: false, rightOffset },
    crosshair: { mode: CrosshairMode.Normal },
  });
  chart.applyOptions(chartTheme());
  return chart;
}

// The chart's own texts (its crosshair time, its numbers) in the language in
// force; applied again when the user switches language.
export function chartLocalization(): { locale: string; timeFormatter: (time: Time) => string } {
  const timeFormatter = crosshairTimeFormatter(localeTag());
  // The platform's first month name takes it several milliseconds (it sets up
  // its date patterns); asked for now, in a task of its own, it no longer
  // stalls the frame in which the crosshair first appears.
  setTimeout(() => timeFormatter(Math.floor(Date.now() / 1000) as UTCTimestamp), 0);
  return { locale: localeTag(), timeFormatter };
}

export function chartTheme(): DeepPartial<ChartOptions> {
  return {
    layout: { background: { color: 'transparent' }, textColor: cssVar('text-dim'), fontSize: 11 },
    grid: { vertLines: { color: cssVar('grid') }, horzLines: { color: cssVar('grid') } },
    rightPriceScale: { borderColor: cssVar('border') },
    timeScale: { borderColor: cssVar('border') },
  };
}

export function candleColours(): CandlestickSeriesPartialOptions {
  return {
    upColor: cssVar('success'),
    downColor: cssVar('danger'),
    wickUpColor: cssVar('success'),
    wickDownColor: cssVar('danger'),
  };
}
