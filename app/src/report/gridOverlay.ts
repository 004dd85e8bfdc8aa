// The Talvor grid of each cycle of a report, on the chart's bars: the rungs
// (each fill where it happened, then the levels still waiting), the average
// price as it stepped down with every fill, and the take price above it.
// Times are bar starts in seconds, as the chart draws them.

import { barStartAt, type Candle } from '../chart/candles';
import type { GridParams } from './chartParams';
import { addsOf } from './chartTrades';
import type { DetailedTrade, OpenPositionAtEnd, ReportPayload } from './payload';

export interface Rung {
  price: number;
  to: number;
}

export interface StepPoint {
  time: number;
  price: number;
}

export interface GridCycle {
  from: number;
  to: number;
  rungs: Rung[];
  avg: StepPoint[];
}

export interface GridOverlay {
  cycles: GridCycle[];
  // The take line is the average line times this.
  takeFactor: number;
}

// The entry fee as a share of the first order, from the first trade that has
// one, else the open position.
function entryFeeRate(report: ReportPayload): number {
  const from = [...report.trades, ...(report.open_at_end ? [report.open_at_end] : [])];
  const t = from.find((x) => x.qty > 0 && x.entry_price > 0);
  if (!t) return 0;
  const fee = t.entry_fee ?? 0;
  return fee / (t.qty * t.entry_price);
}

export function takeFactor(report: ReportPayload, grid: GridParams): number {
  const f = grid.exit_base === 'breakeven' ? entryFeeRate(report) : 0;
  return ((1 + f) / (1 - f)) * (1 + grid.exit_pct / 100);
}

type Cycle = (DetailedTrade | OpenPositionAtEnd) & { idx?: number };

export function gridOverlay(report: ReportPayload, grid: GridParams, candles: readonly Candle[], endLimit: number): GridOverlay {
  const out: GridOverlay = { cycles: [], takeFactor: takeFactor(report, grid) };
  if (candles.length === 0) return out;
  const firstMs = candles[0]!.time * 1000;
  const spans: { cycle: Cycle; end: number }[] = report.trades.map((t) => ({ cycle: t, end: t.exit_ts_ms }));
  if (report.open_at_end) spans.push({ cycle: report.open_at_end, end: report.open_at_end.end_ts_ms });
  const snap = (ms: number) => barStartAt(candles, ms);
  for (const { cycle, end } of spans) {
    const firstPrice = cycle.first_price ?? cycle.entry_price;
    const firstQty = cycle.first_qty ?? cycle.qty;
    if (!(firstPrice > 0) || !(firstQty > 0)) continue;
    if (end < firstMs || cycle.entry_ts_ms > endLimit) continue;
    const fills = addsOf(report.grid_adds, cycle, end);
    const placed = cycle.orders_placed && cycle.orders_placed > 0 ? cycle.orders_placed - 1 : grid.levels.length;
    const waiting = grid.levels.slice(fills.length, Math.max(fills.length, Math.min(grid.levels.length, placed)));
    const to = snap(end);
    const rungs: Rung[] = [
      ...fills.filter((f) => f.ts_ms >= firstMs).map((f) => ({ price: f.price, to: snap(f.ts_ms) })),
      ...waiting.map((depth) => ({ price: firstPrice * (1 - depth), to })),
    ];
    const avg: StepPoint[] = [];
    const push = (ms: number, price: number) => {
      if (ms > endLimit) return;
      const time = snap(ms);
      if (avg.length > 0 && avg[avg.length - 1]!.time === time) avg[avg.length - 1]!.price = price;
      else avg.push({ time, price });
    };
    push(cycle.entry_ts_ms, firstPrice);
    let qty = firstQty;
    let cost = firstPrice * firstQty;
    for (const f of fills) {
      qty += f.qty;
      cost += f.price * f.qty;
      push(f.ts_ms, cost / qty);
    }
    out.cycles.push({ from: snap(cycle.entry_ts_ms), to, rungs, avg });
  }
  return out;
}
