import { describe, expect, it } from 'vitest';
import { korrivaneReport, talvorReport } from '../testing/reportFixtures';
import { monthlyReturns } from './monthlyReturns';

describe('monthly returns', () => {
  it('splits a window from 15 March to 10 May into March and May partial and April whole', () => {
    const report = talvorReport(0, { first_bar_ms: Date.UTC(2026, 2, 15, 6), last_bar_ms: Date.UTC(2026, 4, 10, 23) });
    report.trades = [
      { ...talvorReport(1).trades[0]!, exit_ts_ms: Date.UTC(2026, 2, 31, 23, 59), net_pnl: 20 },
      { ...talvorReport(1).trades[0]!, exit_ts_ms: Date.UTC(2026, 3, 1), net_pnl: -5 },
      { ...talvorReport(1).trades[0]!, exit_ts_ms: Date.UTC(2026, 3, 2), net_pnl: 15 },
    ];
    const months = monthlyReturns(report);
    expect(months.map((m) => [new Date(m.start_ms).toISOString().slice(0, 7), m.days, m.partial, m.closes, m.pnl])).toEqual([
      ['2026-03', 17, true, 1, 20],
      ['2026-04', 30, false, 2, 10],
      ['2026-05', 10, true, 0, 0],
    ]);
    expect(months[0]!.pct).toBeCloseTo(2, 9);
  });

  it('has no months without a positive starting capital', () => {
    const report = talvorReport();
    report.summary.row!.final_equity = report.summary.row!.net_profit;
    expect(monthlyReturns(report)).toEqual([]);
  });

  it('counts a Korrivane run’s closes by their own results', () => {
    const months = monthlyReturns(korrivaneReport());
    expect(months[0]!.closes).toBe(4);
    expect(months[0]!.pnl).toBeCloseTo(0.45 + 0.94 - 0.12 - 6.2, 9);
  });
});
