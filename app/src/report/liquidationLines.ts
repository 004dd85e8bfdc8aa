// Where each position of a report would have been liquidated, as step lines:
// the price at entry and after each add, held to the position's end. The chart
// snaps them to its bars and keeps lines of separate trades apart.

import { addsOf } from './chartTrades';
import { korrivanePositions } from './chartTrades';
import { isKorrivaneReport, type ReportPayload } from './payload';

export interface LiqPoint {
  ts_ms: number;
  price: number;
}

export interface LiqLine {
  side: 'long' | 'short';
  points: LiqPoint[];
  end_ms: number;
}

const priced = (value: number | null | undefined): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

export function liquidationLines(report: ReportPayload): LiqLine[] {
  if (isKorrivaneReport(report)) {
    return korrivanePositions(report.korrivane).flatMap((p) =>
      priced(p.liq) ? [{ side: p.side, points: [{ ts_ms: p.from, price: p.liq }], end_ms: p.to }] : [],
    );
  }
  const lines: LiqLine[] = [];
  const add = (points: (LiqPoint | null)[], end_ms: number) => {
    const kept = points.filter((p): p is LiqPoint => p !== null);
    if (kept.length > 0) lines.push({ side: 'long', points: kept, end_ms });
  };
  const at = (ts_ms: number, price: number | null | undefined) => (priced(price) ? { ts_ms, price } : null);
  for (const t of report.trades) {
    const fills = addsOf(report.grid_adds, t, t.exit_ts_ms).map((a) => at(a.ts_ms, a.liq_after));
    add([at(t.entry_ts_ms, t.liq_at_entry), ...fills], t.exit_ts_ms);
  }
  const open = report.open_at_end;
  if (open) {
    const fills = addsOf(report.grid_adds, open, Infinity).map((a) => at(a.ts_ms, a.liq_after));
    add([at(open.entry_ts_ms, open.liq_at_entry), ...fills, at(open.end_ts_ms, open.liq_at_end)], open.end_ts_ms);
  }
  return lines;
}
