// The compact picture of a report that a share link carries, so the account
// site can show the result without the parameters: candles at a timeframe of
// at most 6,000 bars, the last trades with their adds, the open position, a
// thinned equity curve and the summary's figures. Times are whole seconds.

import { barMs } from '../market/timeframes';
import { TF_IDS } from '../strategy/timeframes';
import { reportMetrics, type CandleColumns, type ReportPayload } from './payload';
import { openAtEnd } from './tradeRows';

export const SNAPSHOT_BARS = 6_000;
export const SNAPSHOT_TRADES = 3_000;
export const SNAPSHOT_ADDS = 6_000;
export const SNAPSHOT_EQUITY = 500;

const sec = (ms: number) => Math.floor(ms / 1000);

// The finest timeframe built from whole report bars that draws the window in
// at most 6,000 bars; else the coarsest of them.
export function snapshotTimeframe(report: ReportPayload): string {
  const bar = barMs(report.interval);
  if (bar === null) return report.interval;
  const coarser = TF_IDS.filter((tf) => barMs(tf)! >= bar && barMs(tf)! % bar === 0);
  const span = report.last_bar_ms - report.first_bar_ms;
  return coarser.find((tf) => span / barMs(tf)! + 1 <= SNAPSHOT_BARS) ?? coarser.at(-1) ?? report.interval;
}

// At most n positions of a list of `length`: every k-th from the first, and
// the last one.
export function thinIndices(length: number, n: number): number[] {
  if (length <= n) return Array.from({ length }, (_, i) => i);
  const k = Math.ceil(length / (n - 1));
  const out: number[] = [];
  for (let i = 0; i < length; i += k) out.push(i);
  if ((length - 1) % k !== 0) out.push(length - 1);
  return out;
}

const exitCode = (reason: unknown) => (reason === 'liquidation' ? 2 : typeof reason === 'string' && reason.startsWith('trail') ? 1 : 0);

export function reportSnapshot(report: ReportPayload, candles: CandleColumns, displayTf: string) {
  const trades = report.trades.slice(-SNAPSHOT_TRADES);
  const firstIdx = trades[0]?.idx ?? report.open_at_end?.idx ?? 0;
  const adds = report.grid_adds
    .filter((a) => (a.trade_idx ?? 0) >= firstIdx)
    .slice(-SNAPSHOT_ADDS)
    .map((a) => sec(a.ts_ms));
  const open = report.open_at_end;
  const tail = openAtEnd(report);
  const m = reportMetrics(report);
  return {
    interval: displayTf,
    candles: { t: candles.t.map(sec), o: candles.o, h: candles.h, l: candles.l, c: candles.c },
    trades: trades.map((t) => [
      sec(t.entry_ts_ms),
      t.first_price ?? t.entry_price,
      sec(t.exit_ts_ms),
      t.exit_price,
      t.net_pnl,
      Math.max(0, (t.orders_filled ?? 1) - 1),
      exitCode(t.exit_reason),
    ]),
    adds,
    open:
      open && tail
        ? [sec(open.entry_ts_ms), open.first_price ?? open.entry_price, Math.max(0, (open.orders_filled ?? 1) - 1), tail.net]
        : null,
    equity: thinIndices(report.equity.length, SNAPSHOT_EQUITY).map((i) => [sec(report.equity.ts_ms[i]!), report.equity.equity[i]!]),
    summary: {
      net_profit: m.net_profit,
      total_return_pct: m.total_return_pct,
      return_pct_per_month: report.summary.return_pct_per_month,
      closed_trades: m.closed_trades,
      trades_total: report.summary.trades_total,
      win_rate_pct: m.win_rate_pct,
      max_drawdown_pct: m.max_drawdown_pct,
      profit_factor: m.profit_factor,
      max_trade_days: m.max_trade_days ?? 0,
      days: report.summary.days,
    },
  };
}
