// The candle cache grouped by coin, with a colour that stays the same for a
// symbol on every run.
import { symbolLabel } from '../lib/symbols';

export interface CacheSeries {
  symbol: string;
  interval: string;
  rows: number;
}

export interface CacheStats {
  series: CacheSeries[];
  db_bytes: number;
  total_rows: number;
  backtest_bytes: number;
}

export interface CoinCache {
  symbol: string;
  rows: number;
  intervals: string[];
}

export const COIN_COLOURS = ['#7b5cff', '#2fa4ff', '#28c08a', '#a35cff', '#e0884a', '#3fb6c9', '#d4589a', '#8aa63a'];

export function symbolColour(symbol: string): string {
  let h = 0;
  for (let i = 0; i < symbol.length; i++) h = (Math.imul(h, 31) + symbol.charCodeAt(i)) >>> 0;
  return COIN_COLOURS[h % COIN_COLOURS.length]!;
}

// The two letters of the round mark: the label without its quote currency.
export function coinMark(symbol: string): string {
  return symbolLabel(symbol)
    .replace(/(USDT|USDC)$/, '')
    .slice(0, 2);
}

export function byCoin(series: readonly CacheSeries[]): CoinCache[] {
  const coins = new Map<string, CoinCache>();
  for (const s of series) {
    let coin = coins.get(s.symbol);
    if (!coin) {
      coin = { symbol: s.symbol, rows: 0, intervals: [] };
      coins.set(s.symbol, coin);
    }
    coin.rows += s.rows;
    coin.intervals.push(s.interval);
  }
  return [...coins.values()];
}
