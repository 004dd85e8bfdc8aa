import { describe, expect, it } from 'vitest';
import { displayChoices, extendedRange, firstLoadRange, focusRange, mergeColumns, warmupBars } from './candleWindows';
import type { CandleColumns } from './payload';

const MIN = 60_000;

describe('display timeframes of a report', () => {
  it.each([
    ['15', '0.60.0', ['1', '3', '5', '15', '30', '60', '120', '240', 'D']],
    ['15', '0.59.0', ['5', '15', '30', '60', '120', '240', 'D']],
    ['15', '', ['5', '15', '30', '60', '120', '240', 'D']],
    ['60', '0.59.1', ['1', '3', '5', '15', '30', '60', '120', '240', 'D']],
    ['240', '1.0.0', ['1', '3', '5', '15', '30', '60', '120', '240', 'D']],
    ['3', '1.0.0', ['1', '3', '15', '30', '60', '120', '240', 'D']],
    ['D', '0.1.0', ['5', '15', '30', '60', '120', '240', 'D']],
    ['7', '1.0.0', []],
  ])('%s on a server %s offers %j', (interval, version, expected) => {
    expect(displayChoices(interval, version)).toEqual(expected);
  });
});

describe('candle ranges', () => {
  const from = Date.UTC(2026, 0, 1);
  it('loads a window of up to 20,000 bars whole', () => {
    const report = { from, to: from + 15_000 * MIN };
    expect(firstLoadRange(report, MIN, 200)).toEqual(report);
  });

  it('loads the last 10,000 bars and the warm-up of a longer window', () => {
    const report = { from, to: from + 30_000 * MIN };
    expect(firstLoadRange(report, MIN, 200)).toEqual({ from: report.to - 10_200 * MIN, to: report.to });
  });

  it('extends one page at a time, never past the report, and says when there is nothing left', () => {
    const report = { from, to: from + 30_000 * MIN };
    const loaded = { from: from + 15_000 * MIN, to: report.to };
    expect(extendedRange(report, loaded, MIN, 'older')).toEqual({ from: from + 5_000 * MIN, to: report.to });
    expect(extendedRange(report, { from: from + 5_000 * MIN, to: report.to }, MIN, 'older')).toEqual({ from, to: report.to });
    expect(extendedRange(report, loaded, MIN, 'newer')).toBeNull();
    expect(extendedRange(report, { from, to: report.to }, MIN, 'older')).toBeNull();
  });

  it('widens a focused trade by 60 % of its span or 30 bars, with the warm-up before it', () => {
    const report = { from, to: from + 100_000 * MIN };
    const entry = from + 50_000 * MIN;
    expect(focusRange(report, entry, entry + 10 * MIN, MIN, 64)).toEqual({
      from: entry - (30 + 64) * MIN,
      to: entry + (10 + 30 + 1) * MIN,
    });
    const long = focusRange(report, entry, entry + 1000 * MIN, MIN, 0);
    expect(long).toEqual({ from: entry - 600 * MIN, to: entry + 1601 * MIN });
    expect(focusRange(report, from + MIN, from + 2 * MIN, MIN, 0).from).toBe(from);
  });

  it('cuts a focus to one whole load', () => {
    const report = { from, to: from + 100_000 * MIN };
    const wide = focusRange(report, from, from + 60_000 * MIN, MIN, 0);
    expect(wide.to - wide.from).toBe(20_000 * MIN);
  });
});

describe('merging candle columns', () => {
  const cols = (t: number[], display = '15'): CandleColumns => ({
    symbol: 'BTCUSDT',
    interval: '15',
    display,
    t,
    o: t.map((x) => x + 0.1),
    h: t.map((x) => x + 0.2),
    l: t.map((x) => x + 0.3),
    c: t.map((x) => x + 0.4),
  });

  it('keeps the older bars before the newer ones begin and lets the newer win the overlap', () => {
    const merged = mergeColumns(cols([1, 2, 3, 4]), cols([3, 4, 5], '60'));
    expect(merged.t).toEqual([1, 2, 3, 4, 5]);
    expect(merged.c).toEqual([1.4, 2.4, 3.4, 4.4, 5.4]);
    expect(merged.display).toBe('60');
  });

  it('keeps every older bar when the newer columns are empty', () => {
    expect(mergeColumns(cols([1, 2]), cols([])).t).toEqual([1, 2]);
  });
});

it('a moving average warms up over its period, HMA over √period more', () => {
  expect([warmupBars('sma', 200), warmupBars('hma', 200), warmupBars('hma', 2)]).toEqual([200, 213, 2]);
});
