// A report's trades as the chart overlays read them: the marks on the candles
// and the rows closed cycles are built from, for both strategy families. The
// rows have the shape of the live journal's, so the live chart's marks and
// cycle boxes draw them unchanged.

import type { MarkTrade } from '../chart/tradeMarks';
import { isKorrivaneReport, type DetailedTrade, type KorrivaneReport, type OpenPositionAtEnd, type ReportPayload } from './payload';
import { numberedTrades } from './tradeRows';

type GridAdd = ReportPayload['grid_adds'][number];

export function reportExitKind(reason: string | undefined): string {
  if (reason === 'liquidation') return 'liq_close';
  if (reason === 'trail' || reason === 'trail_at_close') return 'trail_close';
  return 'tp_close';
}

const row = (ts_ms: number, kind: string, price: number, qty: number, cycle_id: number, pnl: number | null = null, side?: string): MarkTrade => ({
  ts_ms,
  kind,
  price,
  qty,
  fee: 0,
  pnl,
  cycle_id,
  ...(side ? { side } : {}),
});

const byTime = (a: MarkTrade, b: MarkTrade) => a.ts_ms - b.ts_ms;

// The add fills of one Talvor cycle: those the server tied to it, else those
// inside its span (an open position's span has no end).
export function addsOf(adds: readonly GridAdd[], cycle: { idx?: number; entry_ts_ms: number }, end: number): GridAdd[] {
  return adds.filter((a) =>
    a.trade_idx !== undefined && a.trade_idx !== null && cycle.idx !== undefined
      ? a.trade_idx === cycle.idx
      : a.ts_ms >= cycle.entry_ts_ms && a.ts_ms <= end,
  );
}

const firstFill = (t: DetailedTrade | OpenPositionAtEnd) => ({ price: t.first_price ?? t.entry_price, qty: t.first_qty ?? t.qty });

export function talvorMarks(report: ReportPayload): MarkTrade[] {
  const out: MarkTrade[] = [];
  report.trades.forEach((t, i) => {
    const first = firstFill(t);
    out.push(row(t.entry_ts_ms, 'entry', first.price, first.qty, i));
    out.push(row(t.exit_ts_ms, reportExitKind(t.exit_reason), t.exit_price, t.qty, i, t.net_pnl));
  });
  const open = report.open_at_end;
  if (open) {
    const first = firstFill(open);
    out.push(row(open.entry_ts_ms, 'entry', first.price, first.qty, report.trades.length));
  }
  for (const a of report.grid_adds) out.push(row(a.ts_ms, 'grid_add', a.price, a.qty, a.trade_idx ?? -1));
  for (const s of report.skipped) {
    const kind = s.reason === 'margin_shortfall' ? 'margin_skip' : s.reason === 'below_exchange_minimum' ? 'lot_skip' : null;
    if (kind) out.push(row(s.ts_ms, kind, s.exec_price, 0, -1));
  }
  return out.sort(byTime);
}

export function talvorCycleRows(report: ReportPayload): MarkTrade[] {
  const out: MarkTrade[] = [];
  report.trades.forEach((t, i) => {
    const first = firstFill(t);
    out.push(row(t.entry_ts_ms, 'entry', first.price, first.qty, i));
    for (const a of addsOf(report.grid_adds, t, t.exit_ts_ms)) out.push(row(a.ts_ms, 'grid_add', a.price, a.qty, i));
    out.push(row(t.exit_ts_ms, reportExitKind(t.exit_reason), t.exit_price, t.qty, i, t.net_pnl));
  });
  return out;
}

export interface KorrivanePosition {
  side: 'long' | 'short';
  from: number;
  to: number;
  liq: number | null;
}

const samePosition = (a: { entry_ts_ms: number; side: string }, entry: { ts_ms: number; side: string }) =>
  a.entry_ts_ms === entry.ts_ms && a.side === entry.side;

export function korrivanePositions(kr: KorrivaneReport): KorrivanePosition[] {
  const out: KorrivanePosition[] = [];
  for (const entry of kr.entries) {
    const own = kr.trades.filter((t) => samePosition(t, entry));
    if (kr.open_at_end && samePosition(kr.open_at_end, entry)) own.push(kr.open_at_end);
    if (own.length === 0) continue;
    const to = Math.max(...own.map((t) => t.exit_ts_ms));
    out.push({ side: entry.side, from: entry.ts_ms, to, liq: entry.liq_price ?? null });
  }
  return out;
}

const KORRIVANE_EXITS: Record<string, string> = {
  flip: 'flip_close',
  stop: 'stop_close',
  target: 'tp_close',
  forbidden: 'manual_close',
  liquidation: 'liq_close',
};

export function korrivaneMarks(kr: KorrivaneReport): MarkTrade[] {
  const out: MarkTrade[] = kr.entries.map((e) => row(e.ts_ms, 'flip_open', e.price, 0, -1, null, e.side));
  for (const t of kr.trades) {
    const kind = KORRIVANE_EXITS[t.reason];
    if (kind) out.push(row(t.exit_ts_ms, kind, t.exit_price, t.qty, -1, t.pnl, t.side));
  }
  return out.sort(byTime);
}

export function korrivaneCycleRows(kr: KorrivaneReport): MarkTrade[] {
  const open = kr.open_at_end;
  const closed = numberedTrades(kr.trades).filter(({ trade }) => !open || !(trade.entry_ts_ms === open.entry_ts_ms && trade.side === open.side));
  const out: MarkTrade[] = [];
  const entries = new Map<number, MarkTrade>();
  for (const { trade, no } of closed) {
    const entry = entries.get(no);
    if (entry) entry.qty += trade.qty;
    else {
      const made = row(trade.entry_ts_ms, 'entry', trade.entry_price, trade.qty, no, null, trade.side);
      entries.set(no, made);
      out.push(made);
    }
    out.push(row(trade.exit_ts_ms, 'manual_close', trade.exit_price, trade.qty, no, trade.pnl, trade.side));
  }
  return out;
}

export function reportMarks(report: ReportPayload): MarkTrade[] {
  return isKorrivaneReport(report) ? korrivaneMarks(report.korrivane) : talvorMarks(report);
}

export function reportCycleRows(report: ReportPayload): MarkTrade[] {
  return isKorrivaneReport(report) ? korrivaneCycleRows(report.korrivane) : talvorCycleRows(report);
}
