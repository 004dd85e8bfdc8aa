import { describe, expect, it } from 'vitest';
import type { Candle } from '../chart/candles';
import { HOUR, REPORT_FROM, korrivaneReport, talvorReport } from '../testing/reportFixtures';
import { korrivanePositions } from './chartTrades';
import { gridOverlay, takeFactor } from './gridOverlay';
import { gradientAt, laneBarHeight, laneBarWidth, laneBars, laneTone, pickLaneBar } from './lane';
import type { LaneRow } from './laneRows';
import { endLimit, focusBars, liqSeries, openAtEndMark, openSides } from './priceChartData';

const hourBars = (count: number, from = REPORT_FROM): Candle[] =>
  Array.from({ length: count }, (_, i) => ({ time: (from + i * HOUR) / 1000, open: 1, high: 2, low: 0.5, close: 1 }));
const at = (hours: number) => REPORT_FROM + hours * HOUR;
const sec = (hours: number) => at(hours) / 1000;
const GRID = { levels: [0.01, 0.02, 0.03, 0.04, 0.05, 0.06], exit_pct: 1, exit_base: 'first', trailing: false };

describe('the end limit', () => {
  it('ends at the last loaded bar while newer candles are to come', () => {
    const bars = hourBars(3);
    expect(endLimit(bars, true, HOUR)).toBe(at(3) - 1);
    expect(endLimit(bars, false, HOUR)).toBe(Infinity);
  });
});

describe('the Talvor grid over the candles', () => {
  const oneTrade = (extra: Record<string, unknown> = {}) => {
    const report = talvorReport(1);
    report.open_at_end = null;
    Object.assign(report.trades[0]!, { entry_ts_ms: at(1), exit_ts_ms: at(6), first_price: 100, first_qty: 1, ...extra });
    return report;
  };

  it('draws only the levels a trade that placed 3 orders of a 6-level grid had waiting', () => {
    const overlay = gridOverlay(oneTrade({ orders_placed: 3 }), GRID, hourBars(10), Infinity);
    expect(overlay.cycles[0]!.rungs.map((r) => [Number(r.price.toFixed(6)), r.to])).toEqual([
      [99, sec(6)],
      [98, sec(6)],
    ]);
  });

  it('puts each fill at its price ending at its time, then the waiting levels, and steps the average down', () => {
    const report = oneTrade({ orders_placed: 0 });
    report.grid_adds = [
      { ts_ms: at(2) + 60_000, price: 99, qty: 1, trade_idx: 1 },
      { ts_ms: at(2) + 120_000, price: 98, qty: 2, trade_idx: 1 },
    ];
    const cycle = gridOverlay(report, GRID, hourBars(10), Infinity).cycles[0]!;
    expect(cycle.rungs.map((r) => [Number(r.price.toFixed(6)), r.to])).toEqual([
      [99, sec(2)],
      [98, sec(2)],
      [97, sec(6)],
      [96, sec(6)],
      [95, sec(6)],
      [94, sec(6)],
    ]);
    // Two fills in one bar keep the later average.
    expect(cycle.avg).toEqual([
      { time: sec(1), price: 100 },
      { time: sec(2), price: (100 + 99 + 196) / 4 },
    ]);
  });

  it('drops cycles that end before the loaded bars or start after the end limit, and cuts later average points', () => {
    const report = oneTrade();
    report.grid_adds = [{ ts_ms: at(5), price: 99, qty: 1, trade_idx: 1 }];
    expect(gridOverlay(report, GRID, hourBars(3, at(7)), Infinity).cycles).toEqual([]);
    expect(gridOverlay(report, GRID, hourBars(10), at(0.5)).cycles).toEqual([]);
    expect(gridOverlay(report, GRID, hourBars(10), at(3)).cycles[0]!.avg).toEqual([{ time: sec(1), price: 100 }]);
  });

  it('lifts the take line by the entry fee both ways when the exit counts from break-even', () => {
    const report = oneTrade({ qty: 1, entry_price: 100, entry_fee: 0.055 });
    expect(takeFactor(report, { ...GRID, exit_base: 'breakeven' })).toBeCloseTo((1.00055 / 0.99945) * 1.01, 12);
    expect((1.00055 / 0.99945)).toBeCloseTo(1.0011006, 7);
    expect(takeFactor(report, GRID)).toBeCloseTo(1.01, 12);
  });
});

describe('liquidation series', () => {
  it('snaps points to bars, keeps the last of a bar, and parts lines with a transparent point', () => {
    const data = liqSeries(
      [
        { side: 'long', points: [{ ts_ms: at(1), price: 50 }, { ts_ms: at(1) + 60_000, price: 49 }, { ts_ms: at(3), price: 48 }], end_ms: at(4) },
        { side: 'long', points: [{ ts_ms: at(6), price: 60 }], end_ms: at(8) },
        { side: 'short', points: [{ ts_ms: at(2), price: 150 }], end_ms: at(9) },
      ],
      hourBars(10),
      Infinity,
    );
    expect(data.long).toEqual([
      { time: sec(1), value: 49 },
      { time: sec(3), value: 48 },
      { time: sec(4), value: 60, color: 'transparent' },
      { time: sec(6), value: 60 },
      { time: sec(8), value: 60, color: 'transparent' },
    ]);
    expect(data.short).toEqual([
      { time: sec(2), value: 150 },
      { time: sec(9), value: 150, color: 'transparent' },
    ]);
  });

  it('drops a point earlier than the last one and cuts points after the end limit', () => {
    const data = liqSeries(
      [
        { side: 'long', points: [{ ts_ms: at(5), price: 50 }], end_ms: at(6) },
        { side: 'long', points: [{ ts_ms: at(2), price: 40 }], end_ms: at(9) },
      ],
      hourBars(10),
      at(6.5),
    );
    expect(data.long).toEqual([
      { time: sec(5), value: 50 },
      { time: sec(6), value: 40, color: 'transparent' },
    ]);
  });
});

describe('the Korrivane band’s live side', () => {
  it('marks the bars each position is open over', () => {
    const sides = openSides(korrivanePositions(korrivaneReport().korrivane!), hourBars(70));
    expect([sides[9], sides[10], sides[39], sides[40], sides[52], sides[53], sides[60], sides[69]]).toEqual([
      null, 'long', 'long', 'short', 'short', null, 'long', 'long',
    ]);
  });
});

describe('the open-at-end mark', () => {
  it.each([
    [2.5, 'success'],
    [-0.1, 'danger'],
  ])('a net of %s is a circle over the end bar in %s', (net, tone) => {
    const mark = openAtEndMark({ from: at(2), to: at(7) + 5, net }, hourBars(10));
    expect(mark).toMatchObject({ time: sec(7), shape: 'circle', position: 'above', tone: { name: tone } });
  });

  it('is absent without an open position', () => expect(openAtEndMark(null, hourBars(3))).toBeNull());
});

describe('focusing a span', () => {
  it.each([
    ['a short trade gets 30 bars each side', at(50), at(52), { from: 20, to: 82 }],
    ['a long trade gets 60 % of its length', at(100), at(200), { from: 40, to: 260 }],
    ['the margin stops at the loaded bars', at(2), at(3), { from: 0, to: 33 }],
  ])('%s', (_name, from, to, bars) => expect(focusBars(hourBars(300), from, to, HOUR)).toEqual(bars));
});

describe('the trade lane', () => {
  const row = (entryH: number, exitH: number, pnl: number, adds: number | null = 0): LaneRow => ({
    entry: at(entryH),
    exit: at(exitH),
    entryPrice: 1,
    exitPrice: 1,
    pnl,
    adds,
  });

  it('keeps one bar per entry bar, the largest result winning, and marks rows still open past the loaded bars', () => {
    const bars = laneBars([row(1, 2, 3), row(1.5, 3, -7), row(4, 20, 1), row(-5, 2, 1), row(30, 31, 1)], hourBars(10), HOUR, Infinity);
    expect(bars.map((b) => [b.from, b.to, b.row.pnl, b.open])).toEqual([
      [sec(0), sec(2), 1, false],
      [sec(1), sec(3), -7, false],
      [sec(4), sec(9), 1, true],
    ]);
  });

  it('draws no row that enters after the end limit', () => {
    expect(laneBars([row(1, 2, 3), row(8, 9, 1)], hourBars(10), HOUR, at(5))).toHaveLength(1);
  });

  it('colours a loss red whatever its adds, and gains by their adds', () => {
    expect(laneTone(row(0, 1, -1, 9), 9)).toEqual({ loss: true });
    expect(laneTone(row(0, 1, 1, 0), 8)).toEqual({ loss: false, at: 0 });
    expect(laneTone(row(0, 1, 1, 4), 8)).toEqual({ loss: false, at: 0.5 });
    expect(gradientAt(0.5, [[0, 0, 0], [100, 50, 0], [200, 0, 0]])).toEqual([100, 50, 0]);
    expect(gradientAt(0.75, [[0, 0, 0], [100, 50, 0], [200, 0, 0]])).toEqual([150, 25, 0]);
  });

  it.each([
    [1, 2],
    [10, 6],
    [40, 8],
  ])('bars are 0.6 of a spacing of %s px, between 2 and 8: %s', (spacing, width) => expect(laneBarWidth(spacing)).toBe(width));

  it('sizes bars by the square root of their share of the largest result', () => {
    expect(laneBarHeight(100, 100, 54)).toBe(50);
    expect(laneBarHeight(25, 100, 54)).toBeCloseTo((0.08 + 0.46) * 50, 9);
    expect(laneBarHeight(0, 100, 5)).toBe(1);
  });

  it('picks the bar under the pointer, then the one starting at the hovered bar, then one spanning it, then one within 6 px', () => {
    const bars = laneBars([row(1, 3, 1), row(5, 9, 1), row(6, 7, 2)], hourBars(12), HOUR, Infinity);
    const xOf = (time: number) => ((time - sec(0)) / 3600) * 10;
    expect(pickLaneBar(bars, xOf, 12, 6, null)?.from).toBe(sec(1));
    expect(pickLaneBar(bars, xOf, 33, 6, sec(5))?.from).toBe(sec(5));
    expect(pickLaneBar(bars, xOf, 75, 6, sec(7))?.from).toBe(sec(6));
    expect(pickLaneBar(bars, xOf, 85, 6, sec(8))?.from).toBe(sec(5));
    expect(pickLaneBar(bars, xOf, 15, 6, null)?.from).toBe(sec(1));
    expect(pickLaneBar(bars, xOf, 25, 6, sec(10))).toBeNull();
  });
});
