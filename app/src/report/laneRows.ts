// The trade lane under the report's candles: one row per Talvor trade, or per
// Korrivane position with its trades merged.

import { isKorrivaneReport, type ReportPayload } from './payload';

export interface LaneRow {
  entry: number;
  exit: number;
  entryPrice: number;
  exitPrice: number;
  pnl: number;
  adds: number | null;
}

export function laneRows(report: ReportPayload): LaneRow[] {
  if (!isKorrivaneReport(report)) {
    return report.trades.map((t) => ({
      entry: t.entry_ts_ms,
      exit: t.exit_ts_ms,
      entryPrice: t.first_price ?? t.entry_price,
      exitPrice: t.exit_price,
      pnl: t.net_pnl,
      adds: Math.max(0, (t.orders_filled ?? 1) - 1),
    }));
  }
  const merged = new Map<string, LaneRow>();
  for (const t of report.korrivane.trades) {
    const key = `${t.entry_ts_ms}|${t.side}`;
    const seen = merged.get(key);
    if (!seen) {
      merged.set(key, { entry: t.entry_ts_ms, exit: t.exit_ts_ms, entryPrice: t.entry_price, exitPrice: t.exit_price, pnl: t.pnl, adds: null });
      continue;
    }
    seen.pnl += t.pnl;
    if (t.exit_ts_ms >= seen.exit) {
      seen.exit = t.exit_ts_ms;
      seen.exitPrice = t.exit_price;
    }
  }
  return [...merged.values()].sort((a, b) => a.entry - b.entry);
}
