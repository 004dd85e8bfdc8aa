import { describe, expect, it } from 'vitest';
import { candleColumns, DAY, talvorReport } from '../testing/reportFixtures';
import { reportSnapshot, snapshotTimeframe, thinIndices } from './snapshot';

describe('share snapshot', () => {
  it.each([
    ['1', 30 * DAY, '15'],
    ['15', 30 * DAY, '15'],
    ['1', 3 * DAY, '1'],
    ['60', 2 * 365 * DAY, '240'],
    ['60', 5 * 365 * DAY, 'D'],
    ['D', 40 * 365 * DAY, 'D'],
    ['7', DAY, '7'],
  ])('a %s report over %i ms is drawn at %s', (interval, span, tf) => {
    const report = talvorReport(0, { interval, first_bar_ms: 0, last_bar_ms: span });
    expect(snapshotTimeframe(report)).toBe(tf);
  });

  it.each([
    [10, 500, 10],
    [1001, 500, 335],
    [500, 500, 500],
  ])('%i points thin to %i', (length, n, count) => {
    const thin = thinIndices(length, n);
    expect(thin.length).toBe(count);
    expect(thin.at(-1)).toBe(length - 1);
    expect(thin.length).toBeLessThanOrEqual(n);
  });

  it('thins 1,001 points to every third and the last', () => {
    expect(thinIndices(1001, 500).slice(0, 4)).toEqual([0, 3, 6, 9]);
  });

  it('sends only the last 3,000 of 5,000 trades with their adds, in seconds', () => {
    const report = talvorReport(5000);
    report.grid_adds = [
      { ts_ms: 1_500_999, price: 1, qty: 1, trade_idx: 2000 },
      { ts_ms: 2_000_999, price: 1, qty: 1, trade_idx: 2001 },
    ];
    const snap = reportSnapshot(report, candleColumns(0, 3_600_000, 900_000, '15'), '15');
    expect(snap.trades).toHaveLength(3000);
    expect(snap.trades[0]!.slice(0, 1)).toEqual([Math.floor(report.trades[2000]!.entry_ts_ms / 1000)]);
    expect(snap.adds).toEqual([2000]);
    expect(snap.candles.t).toEqual([0, 900, 1800, 2700]);
    expect(snap.open).toEqual([Math.floor(report.open_at_end!.entry_ts_ms / 1000), 63_000, 1, -3.79]);
    expect(snap.summary).toMatchObject({ net_profit: 152.4, trades_total: 5000, max_trade_days: 2.5, days: 73 });
  });

  it('codes the exit of each trade', () => {
    const snap = reportSnapshot(talvorReport(5), candleColumns(0, 0, 900_000, '15'), '15');
    expect(snap.trades.map((t) => t[6])).toEqual([0, 1, 0, 2, 1]);
  });
});
