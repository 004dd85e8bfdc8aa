// The report's months: each calendar month (UTC) of the window with the
// trades closed in it, their result in percent of the starting capital, and
// how much of the month the window covers.

import { DAY_MS } from '../lab/dayWindow';
import { isKorrivaneReport, startingCapital, type ReportPayload } from './payload';

export interface MonthReturn {
  start_ms: number;
  pct: number;
  pnl: number;
  closes: number;
  days: number;
  partial: boolean;
}

const dayStartOf = (ms: number) => Math.floor(ms / DAY_MS) * DAY_MS;

function closesOf(report: ReportPayload): { at: number; pnl: number }[] {
  if (isKorrivaneReport(report)) return report.korrivane.trades.map((t) => ({ at: t.exit_ts_ms, pnl: t.pnl }));
  return report.trades.map((t) => ({ at: t.exit_ts_ms, pnl: t.net_pnl }));
}

export function monthlyReturns(report: ReportPayload): MonthReturn[] {
  const start = startingCapital(report);
  if (!(start > 0) || report.last_bar_ms < report.first_bar_ms) return [];
  const spanFrom = dayStartOf(report.first_bar_ms);
  const spanTo = dayStartOf(report.last_bar_ms) + DAY_MS;
  const closes = closesOf(report);
  const out: MonthReturn[] = [];
  const first = new Date(spanFrom);
  for (let m = 0; ; m++) {
    const monthStart = Date.UTC(first.getUTCFullYear(), first.getUTCMonth() + m, 1);
    if (monthStart >= spanTo) break;
    const monthEnd = Date.UTC(first.getUTCFullYear(), first.getUTCMonth() + m + 1, 1);
    const inMonth = closes.filter((c) => c.at >= monthStart && c.at < monthEnd);
    const pnl = inMonth.reduce((sum, c) => sum + c.pnl, 0);
    const days = Math.round((Math.min(monthEnd, spanTo) - Math.max(monthStart, spanFrom)) / DAY_MS);
    out.push({
      start_ms: monthStart,
      pct: (pnl / start) * 100,
      pnl,
      closes: inMonth.length,
      days,
      partial: days < Math.round((monthEnd - monthStart) / DAY_MS),
    });
  }
  return out;
}
