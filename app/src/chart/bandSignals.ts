// The Korrivane band's crossings: small marks where a close leaves the band.
import type { Candle } from './candles';
import type { Mark } from './tradeMarks';
import { movingAverage, type LineType } from './movingAverage';

export function bandSignals(candles: readonly Candle[], period: number, bandPct: number, type: LineType): Mark[] {
  if (period < 2 || candles.length <= period) return [];
  const line = movingAverage(
    type,
    candles.map((c) => c.close),
    period,
  );
  const b = bandPct / 100;
  const out: Mark[] = [];
  let previous: { close: number; line: number } | null = null;
  candles.forEach((c, i) => {
    const value = line[i];
    if (value === null || value === undefined) return;
    if (previous) {
      if (c.close > value * (1 + b) && previous.close <= previous.line * (1 + b)) {
        out.push({ time: c.time, kind: 'signal', position: 'below', tone: { name: 'success', alpha: 0.5 }, label: null, count: 1, shape: 'arrowUp', size: 0.5 });
      } else if (c.close < value * (1 - b) && previous.close >= previous.line * (1 - b)) {
        out.push({ time: c.time, kind: 'signal', position: 'above', tone: { name: 'danger', alpha: 0.5 }, label: null, count: 1, shape: 'arrowDown', size: 0.5 });
      }
    }
    previous = { close: c.close, line: value };
  });
  return out;
}
