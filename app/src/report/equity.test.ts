import { describe, expect, it } from 'vitest';
import { DAY, REPORT_FROM, korrivaneReport, talvorReport } from '../testing/reportFixtures';
import { equityColumnsOf } from './equityColumns';
import { equityDrawing, type EquityInput } from './equityDrawing';
import { monthLabels, monthRange, niceTicks, paddedRange, stackTags } from './equityScale';
import { equitySeries, seriesPoints, stepPath, thinPoints, valueAt, type EquitySeries, type ValuePoint } from './equitySeries';
import { monthlyReturns, type MonthReturn } from './monthlyReturns';

const columns = ([first, ...rest]: ValuePoint[]): EquitySeries => ({
  start: first!.v,
  first: first!,
  t: Float64Array.from(rest.map((p) => p.t)),
  v: Float64Array.from(rest.map((p) => p.v)),
  length: rest.length + 1,
});

describe('the equity series', () => {
  it('starts with the starting capital at the first bar, sorts the points and lets the later of equal times win', () => {
    const report = talvorReport(0, {
      equity: equityColumnsOf([
        { ts_ms: REPORT_FROM + 3 * DAY, equity: 1010, drawdown_pct: 0 },
        { ts_ms: REPORT_FROM + DAY, equity: 990, drawdown_pct: 0 },
        { ts_ms: REPORT_FROM + DAY, equity: 995, drawdown_pct: 0 },
      ]),
    });
    const series = equitySeries(report);
    expect(series.start).toBeCloseTo(1000, 9);
    expect(seriesPoints(series).map((p) => [(p.t - REPORT_FROM) / DAY, Number(p.v.toFixed(2))])).toEqual([
      [0, 1000],
      [1, 995],
      [3, 1010],
    ]);
  });

  it.each([
    ['after the first bar', [1, 2, 3], [[0, 1000], [1, 10], [2, 11], [3, 12]]],
    ['one at the first bar, which takes the start’s place', [0, 2, 3], [[0, 10], [2, 11], [3, 12]]],
    ['some before the first bar, which are left out', [-2, -1, 0, 5], [[0, 12], [5, 13]]],
    ['out of order, sorted', [3, 1, 2], [[0, 1000], [1, 11], [2, 12], [3, 10]]],
    ['two at one time, the later kept', [1, 1, 2], [[0, 1000], [1, 11], [2, 12]]],
  ])('takes points %s', (_, days, expected) => {
    const report = talvorReport(0, {
      equity: equityColumnsOf(days.map((d, i) => ({ ts_ms: REPORT_FROM + d * DAY, equity: 10 + i, drawdown_pct: 0 }))),
    });
    expect(seriesPoints(equitySeries(report)).map((p) => [(p.t - REPORT_FROM) / DAY, Number(p.v.toFixed(2))])).toEqual(expected);
  });

  it('reads the capital at a moment as the last point at or before it', () => {
    const points = [{ t: 10, v: 1 }, { t: 20, v: 2 }, { t: 30, v: 3 }];
    expect([5, 10, 19, 20, 99].map((t) => valueAt(columns(points), t)?.v ?? null)).toEqual([null, 1, 1, 2, 3]);
  });

  it('thins a long series to the first, lowest, highest and last point of each pixel column', () => {
    const points: ValuePoint[] = Array.from({ length: 10_000 }, (_, i) => ({ t: i, v: Math.sin(i) * 10 + (i === 4321 ? 500 : 0) - (i === 7777 ? 900 : 0) }));
    const thin = thinPoints(columns(points), 0, 10_000, 100);
    expect(thin.length).toBeLessThanOrEqual(400);
    expect(Math.max(...thin.map((p) => p.v))).toBe(Math.max(...points.map((p) => p.v)));
    expect(Math.min(...thin.map((p) => p.v))).toBe(Math.min(...points.map((p) => p.v)));
    expect(thin[0]).toEqual(points[0]);
    expect(thin[thin.length - 1]).toEqual(points[points.length - 1]);
    expect(thin.every((p, i) => i === 0 || p.t > thin[i - 1]!.t)).toBe(true);
  });

  it('leaves a short series whole', () => {
    const points = [{ t: 0, v: 1 }, { t: 1, v: 2 }];
    expect(thinPoints(columns(points), 0, 1, 100)).toEqual(points);
  });

  it('draws steps: across to the next time, then up or down, then on to the end', () => {
    expect(stepPath([{ t: 0, v: 0 }, { t: 1, v: 0 }, { t: 2, v: 1 }], (t) => t * 10, (v) => 50 - v * 10, 40)).toBe('M0.0,50.0H10.0H20.0V40.0H40.0');
  });
});

describe('the equity chart’s measures', () => {
  it.each([
    [0, 100, [0, 50, 100]],
    [1000, 1180, [1000, 1100]],
    [-3, 7, [-5 + 5, 5]],
    [990, 1003, [990, 1000]],
    [5, 5, []],
  ])('nice grid values from %s to %s', (min, max, ticks) => expect(niceTicks(min, max)).toEqual(ticks));

  it('pads the value range by 8 %, of the value itself when the range is nothing', () => {
    expect(paddedRange([100, 200])).toEqual({ min: 92, max: 208 });
    expect(paddedRange([50, 50])).toEqual({ min: 46, max: 54 });
    expect(paddedRange([0])).toEqual({ min: -0.08, max: 0.08 });
  });

  it('stacks tags of equal values 17 px apart', () => {
    expect(stackTags([{ y: 40, id: 'a' }, { y: 40, id: 'b' }, { y: 45, id: 'c' }, { y: 100, id: 'd' }]).map((t) => t.y)).toEqual([40, 57, 74, 100]);
  });

  const month = (m: number, pct = 1, partial = false): MonthReturn => ({ start_ms: Date.UTC(2026, m, 1), pct, pnl: pct * 10, closes: 1, days: 30, partial });

  it('uses full labels only when every month is at least 140 px wide', () => {
    expect(monthLabels([month(2), month(3)], [140, 150], 290)).toMatchObject({ full: true, padding: 18, named: [true, true] });
    expect(monthLabels([month(2), month(3)], [139, 150], 290).full).toBe(false);
  });

  it('names January, a wide enough first month, and on a crowded plot only every third month', () => {
    const months = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12].map((m) => month(m));
    const crowded = monthLabels(months, months.map(() => 30), 360);
    expect(crowded.named).toEqual([true, false, true, false, false, true, false, false, true, false, false, true]);
    expect(crowded.padding).toBe(6);
    expect(monthLabels([month(4)], [10], 10).named).toEqual([true]);
    expect(monthLabels([month(4), month(5), month(6)], [20, 20, 20], 60).named).toEqual([false, false, true]);
  });

  it('scales months from zero and the average, widened by a tenth', () => {
    expect(monthRange([month(1, 5), month(2, -2)], 1.5)).toEqual({ min: -2.2, max: 5.5 });
    expect(monthRange([month(1, 0)], 0)).toEqual({ min: 0, max: 1 });
  });
});

describe('the equity drawing', () => {
  const input = (width: number, extra: Partial<EquityInput> = {}): EquityInput => {
    const report = talvorReport(6);
    return {
      width,
      firstBar: report.first_bar_ms,
      lastBar: report.last_bar_ms,
      series: equitySeries(report),
      original: null,
      open: null,
      months: monthlyReturns(report),
      average: report.summary.return_pct_per_month,
      ...extra,
    };
  };

  it('draws nothing below 160 px of width', () => {
    expect(equityDrawing(input(150), true)).toBeNull();
    expect(equityDrawing(input(160), true)).not.toBeNull();
  });

  it('lays the equity and month parts out by the width', () => {
    expect(equityDrawing(input(500), true)).toMatchObject({ equityHeight: 65, height: 65 + 14 + 65 + 20, plotWidth: 430 });
    expect(equityDrawing(input(900, { months: [] }), true)).toMatchObject({ equityHeight: 85, height: 105, months: null });
  });

  it('draws a month without closes as a 1.5 px bar at zero, idle', () => {
    const drawing = equityDrawing(input(900), true)!;
    const idle = drawing.months!.bars.filter((b) => b.idle);
    expect(idle.length).toBeGreaterThan(0);
    for (const bar of idle) {
      expect(bar.height).toBe(1.5);
      expect(bar.y + bar.height).toBeCloseTo(drawing.months!.zeroY, 6);
    }
  });

  it('keeps the month grid’s lines but drops labels within 13 px of the average line', () => {
    const months = monthlyReturns(talvorReport(6)).map((m, i) => ({ ...m, pct: [10, 0, 0][i]! }));
    const drawing = equityDrawing(input(900, { months, average: 9.5 }), true)!;
    const { grid, averageY } = drawing.months!;
    expect(grid.map((g) => g.value)).toEqual([0, 10]);
    expect(grid.map((g) => g.label)).toEqual([true, false]);
    expect(grid.every((g) => !g.label || Math.abs(g.y - averageY) >= 13)).toBe(true);
  });

  it('fills partial months with hatching, losses red and strong months by the gradient', () => {
    const months = [
      { ...monthlyReturns(talvorReport(6))[0]!, pct: 8, partial: true },
      { ...monthlyReturns(talvorReport(6))[1]!, pct: -2, partial: false },
      { ...monthlyReturns(talvorReport(6))[2]!, pct: 7, partial: false },
      { start_ms: Date.UTC(2027, 0, 1), pct: 1, pnl: 1, closes: 1, days: 31, partial: false },
    ];
    const drawing = equityDrawing(input(900, { months, average: 5, lastBar: Date.UTC(2027, 0, 31) }), true)!;
    expect(drawing.months!.bars.map((b) => b.fill)).toEqual(['partial', 'loss', 'strong', 'plain']);
  });

  it('ends the curve at the last point and adds a dashed tail when a position is still open after it', () => {
    const report = talvorReport(6);
    const last = seriesPoints(equitySeries(report)).at(-1)!;
    const drawing = equityDrawing(input(900, { open: { from: last.t - DAY, to: report.last_bar_ms, net: -3 } }), true)!;
    expect(drawing.tail).toMatchObject({ value: last.v - 3 });
    expect(drawing.tail!.x1).toBeCloseTo(drawing.timeToX(last.t), 6);
    expect(drawing.tags.map((t) => t.kind).sort()).toEqual(['gain', 'start', 'tail']);
  });

  it('has no months for a Korrivane run that started without capital, only the two end days', () => {
    const report = korrivaneReport();
    report.korrivane!.metrics.final_equity = report.korrivane!.metrics.net_profit;
    expect(monthlyReturns(report)).toEqual([]);
  });
});
