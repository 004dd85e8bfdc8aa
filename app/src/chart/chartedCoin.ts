// What the chart reads of the charted coin: its lines, whether its stop and
// take lines may be edited on the chart, and its side.
import type { CoinStatusView } from '../stores/coins';
import type { CoinLineState } from './coinLineSpecs';
import type { LineType } from './movingAverage';
import type { Side } from './moveChecks';

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const config = (coin: CoinStatusView): Record<string, unknown> => (coin.config as Record<string, unknown> | undefined) ?? {};

export function sideOf(coin: CoinStatusView): Side {
  return coin.side === 'short' ? 'short' : 'long';
}

export function isKorrivane(coin: CoinStatusView): boolean {
  return config(coin).strategy === 'korrivane';
}

export function coinLineState(coin: CoinStatusView, stopOverride: number | null, tpIntent: number | null): CoinLineState {
  const prices = Array.isArray(coin.grid_prices) ? (coin.grid_prices as unknown[]) : [];
  const qty = Array.isArray(coin.grid_qty) ? (coin.grid_qty as unknown[]) : [];
  const targets = Array.isArray(coin.targets) ? (coin.targets as { price?: unknown }[]) : [];
  const tp = num(coin.tp_price);
  return {
    avg: num(coin.avg_entry),
    breakeven: num(coin.breakeven_price),
    tp,
    stop: stopOverride ?? num(coin.stop_price),
    liq: num(coin.liq_price),
    tpIntent: tpIntent !== null && tpIntent !== tp ? tpIntent : null,
    trailArmed: coin.trail_armed === true,
    // The first target is the take itself.
    targets: targets
      .map((t) => num(t.price))
      .filter((p): p is number => p !== null && p !== tp),
    grid: prices.map((p, i) => {
      const price = num(p) ?? 0;
      const q = num(qty[i]);
      return { price, cost: q !== null && q > 0 ? price * q : null };
    }),
  };
}

export function stopEditable(coin: CoinStatusView | undefined): boolean {
  return !!coin && coin.in_position === true && num(coin.stop_price) !== null;
}

// A Talvor coin in position with a fixed take on the exchange.
export function takeEditable(coin: CoinStatusView | undefined): boolean {
  if (!coin || coin.in_position !== true || isKorrivane(coin)) return false;
  const exit = config(coin).exit_mode ?? 'fixed';
  return exit === 'fixed' && num(coin.tp_price) !== null && !coin.tp_error;
}

export interface BandLine {
  period: number;
  bandPct: number;
  type: LineType;
}

// The Korrivane band of a coin charted on its own interval and candle type.
export function bandLine(coin: CoinStatusView | undefined, interval: string, candleType: string): BandLine | null {
  if (!coin || !isKorrivane(coin)) return null;
  const c = config(coin);
  const k = (c.korrivane as Record<string, unknown> | undefined) ?? {};
  if (typeof c.interval === 'string' && c.interval !== interval) return null;
  if ((k.candle_type ?? 'japanese') !== candleType) return null;
  const period = num(k.sma_period) ?? 0;
  if (period < 2) return null;
  return { period, bandPct: num(k.band_pct) ?? 0, type: k.line_type === 'hma' ? 'hma' : 'sma' };
}

// The position's own lines that autoscale keeps in view with the candles: a
// trader reads the stop and the take against the price, not as labels pinned
// to the scale's edge. Grid levels and liquidation may lie far off and would
// squash the candles, so they are left to scrolling.
export function pricesKeptInView(coin: CoinStatusView | undefined, shown: { avg: boolean; breakeven: boolean; tp: boolean; stop: boolean }): number[] {
  if (!coin || coin.in_position !== true) return [];
  const wanted: [boolean, unknown][] = [
    [shown.avg, coin.avg_entry],
    [shown.breakeven, coin.breakeven_price],
    [shown.tp, coin.tp_price],
    [shown.stop, coin.stop_price],
  ];
  return wanted.map(([on, p]) => (on ? num(p) : null)).filter((p): p is number => p !== null && p > 0);
}

export function widenedRange(range: { minValue: number; maxValue: number }, prices: number[]): { minValue: number; maxValue: number } {
  return { minValue: Math.min(range.minValue, ...prices), maxValue: Math.max(range.maxValue, ...prices) };
}
