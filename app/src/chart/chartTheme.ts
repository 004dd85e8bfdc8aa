// The option sets that colour a chart and its candles from the theme in force.
import type { CandlestickSeriesPartialOptions, DeepPartial, ChartOptions } from 'lightweight-charts';
import { cssVar } from '../lib/theme';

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
