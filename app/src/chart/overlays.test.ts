import { describe, expect, it } from 'vitest';
import type { UTCTimestamp } from 'lightweight-charts';
import { bandSignals } from './bandSignals';
import { barStartAt, heikinAshi, heikinAshiBar, type Candle } from './candles';
import { coinLineSpecs, ALL_VISIBLE, type CoinLineState } from './coinLineSpecs';
import { keptBadges } from './badgeLayout';
import { crosshairTimeFormatter } from './crosshairTime';
import { countdownText, moneyShort, shortDuration, signedPct, tickDecimals, roundToStep } from './format';
import { measureMove } from './measure';
import { lastAverage, movingAverage, warmupBars } from './movingAverage';
import { closedCycles, markText, tradeMarks, type MarkTrade } from './tradeMarks';

const bars = (closes: number[], start = 1000, step = 60): Candle[] =>
  closes.map((c, i) => ({ time: start + i * step, open: c, high: c + 1, low: c - 1, close: c }));

const trade = (kind: string, ts_ms: number, extra: Partial<MarkTrade> = {}): MarkTrade => ({
  ts_ms,
  kind,
  qty: 1,
  price: 100,
  fee: 0.1,
  pnl: null,
  cycle_id: 1,
  ...extra,
});

describe('number and time texts', () => {
  it.each([
    [1234, '$1.2k'],
    [-2500, '$-2.5k'],
    [57.4, '$57'],
    [10, '$10'],
    [3.44, '$3.4'],
    [0.254, '$0.25'],
  ])('moneyShort(%d) is %s', (amount, text) => expect(moneyShort(amount)).toBe(text));

  it.each([
    [0, '0:00'],
    [-5, '0:00'],
    [59_000, '0:59'],
    [247_000, '4:07'],
    [3_729_000, '1:02:09'],
  ])('countdownText(%d) is %s', (ms, text) => expect(countdownText(ms)).toBe(text));

  const words = {
    min: (n: number) => `${n} min`,
    hours: (n: number) => `${n} h`,
    hoursMinutes: (h: number, m: number) => `${h} h ${m} min`,
    days: (n: number) => `${n} d`,
    daysHours: (d: number, h: number) => `${d} d ${h} h`,
  };
  it.each([
    [89_000, '1 min'],
    [59 * 60_000, '59 min'],
    [2 * 3_600_000, '2 h'],
    [(2 * 60 + 5) * 60_000, '2 h 5 min'],
    [3 * 86_400_000, '3 d'],
    [3 * 86_400_000 + 4 * 3_600_000, '3 d 4 h'],
  ])('shortDuration(%d) is %s', (ms, text) => expect(shortDuration(ms, words)).toBe(text));

  it.each([
    [0.5, 1],
    [1, 0],
    [0.00001, 5],
    [1e-7, 7],
    [0, 2],
    [-1, 2],
  ])('tickDecimals(%d) is %i', (step, decimals) => expect(tickDecimals(step)).toBe(decimals));

  it.each([
    [12.345, '+12%'],
    [-3.4711, '\u22123.47%'],
    [0, '+0.00%'],
  ])('signedPct(%d) is %s', (pct, text) => expect(signedPct(pct)).toBe(text));

  it('rounds to the price step without float dust', () => {
    expect(roundToStep(64_123.4567, 0.1)).toBe(64_123.5);
    expect(roundToStep(0.123456789, 0)).toBe(0.12345679);
  });

  // The chart library's own label for these moments, in UTC whatever the zone.
  it.each([
    ['en-US', Date.UTC(2026, 11, 14, 9, 30), "14 Dec '26   09:30"],
    ['ru-RU', Date.UTC(2026, 11, 14, 9, 30), "14 дек. '26   09:30"],
    ['en-US', Date.UTC(2027, 0, 1, 0, 5), "01 Jan '27   00:05"],
    ['ru-RU', Date.UTC(2026, 4, 31, 23, 59), "31 май '26   23:59"],
    ['en-US', Date.UTC(2000, 1, 29, 12, 0), "29 Feb '00   12:00"],
  ])('the crosshair time in %s at %d is %s', (locale, ms, text) => {
    const format = crosshairTimeFormatter(locale);
    expect(format((ms / 1000) as UTCTimestamp)).toBe(text);
    // Asked again for the same bar, and for another.
    expect(format((ms / 1000) as UTCTimestamp)).toBe(text);
    expect(format((ms / 1000 + 86_400 * 40) as UTCTimestamp)).not.toBe(text);
  });
});

describe('coin lines', () => {
  const state: CoinLineState = {
    avg: 100,
    breakeven: 100.1,
    tp: 102,
    stop: 90,
    liq: 80,
    tpIntent: 103,
    trailArmed: false,
    targets: [104],
    grid: Array.from({ length: 10 }, (_, i) => ({ price: 99 - i, cost: i === 0 ? null : 20 * i })),
  };

  it('adds each line in order with its style and badge', () => {
    const specs = coinLineSpecs(state, ALL_VISIBLE);
    expect(specs.slice(0, 7).map((s) => [s.style, s.price])).toEqual([
      ['avg', 100],
      ['breakeven', 100.1],
      ['tp', 102],
      ['intent', 103],
      ['stop', 90],
      ['liq', 80],
      ['tp', 104],
    ]);
    expect(specs[6]!.badge).toEqual({ key: 'chart.badge.target', values: { no: 1 } });
  });

  it('labels only the first eight grid levels, their badge the cost', () => {
    const grid = coinLineSpecs(state, ALL_VISIBLE).filter((s) => s.style === 'grid');
    expect(grid).toHaveLength(10);
    expect(grid.map((g) => g.axisLabel)).toEqual([true, true, true, true, true, true, true, true, false, false]);
    expect(grid[0]!.badge).toBeNull();
    expect(grid[1]!.badge).toEqual({ text: '$20' });
    expect(grid[9]!.badge).toBeNull();
  });

  it('draws the take as trail when armed; hidden styles draw nothing but the intent', () => {
    expect(coinLineSpecs({ ...state, trailArmed: true }, ALL_VISIBLE)[2]!.style).toBe('trail');
    const none = { avg: false, breakeven: false, tp: false, stop: false, grid: false, liq: false };
    expect(coinLineSpecs(state, none).map((s) => s.style)).toEqual(['intent']);
  });

  it('drops a badge that would start less than 17 px below the last kept one', () => {
    expect(keptBadges([{ y: 116 }, { y: 100 }, { y: 133 }]).map((b) => b.y)).toEqual([100, 133]);
    expect(keptBadges([{ y: 100 }, { y: 117 }]).map((b) => b.y)).toEqual([100, 117]);
  });
});

describe('trade marks', () => {
  const candles = bars([100, 101, 102, 103], 1_000);

  it('merges marks of one kind on one bar with a count', () => {
    const marks = tradeMarks([trade('tp_close', 1_061_000), trade('tp_close', 1_070_000), trade('tp_close', 1_119_000)], candles);
    expect(marks).toHaveLength(1);
    expect(marks[0]).toMatchObject({ time: 1060, count: 3, position: 'above', shape: 'arrowDown' });
    expect(markText(marks[0]!, (k) => (k === 'chart.mark.tp' ? 'take' : k))).toBe('take ×3');
    expect(markText({ label: null, count: 2 }, (k) => k)).toBe('×2');
  });

  it.each([
    ['10 s after a flip close is a flip', 10_000, 'chart.mark.long'],
    ['at the same time is a flip', 0, 'chart.mark.long'],
    ['11 s after is a plain entry', 11_000, 'chart.mark.entry'],
  ])('flip_open: %s', (_name, after, label) => {
    const marks = tradeMarks([trade('flip_close', 1_100_000), trade('flip_open', 1_100_000 + after, { side: 'long' })], candles);
    expect(marks.map((m) => m.label)).toEqual([label]);
  });

  it('styles a short flip above in danger, a sideless one below in accent', () => {
    const t = [trade('flip_close', 1_100_000), trade('flip_open', 1_100_000, { side: 'short' }), trade('flip_open', 1_160_000)];
    expect(tradeMarks(t, candles).map((m) => [m.position, m.tone.name, m.label])).toEqual([
      ['above', 'danger', 'chart.mark.short'],
      ['below', 'accent', 'chart.mark.entry'],
    ]);
  });

  it('leaves out older trades and unknown kinds; late trades go on the last bar', () => {
    const marks = tradeMarks([trade('entry', 999_000), trade('funding', 1_061_000), trade('stop_close', 9_999_000)], candles);
    expect(marks.map((m) => [m.time, m.kind, m.shape])).toEqual([[1180, 'stop_close', 'circle']]);
    expect(tradeMarks([trade('entry', 1_000_000)], [])).toEqual([]);
  });

  it('finds the bar that holds a moment', () => {
    expect(barStartAt(candles, 1_119_999)).toBe(1060);
    expect(barStartAt(candles, 500_000)).toBe(1000);
  });
});

describe('closed cycles', () => {
  const candles = bars([100, 101, 102, 103, 104], 1_000);

  it('boxes a closed cycle from its first fill to its close at the weighted average', () => {
    const cycles = closedCycles(
      [
        trade('entry', 1_061_000, { qty: 1, price: 100 }),
        trade('grid_add', 1_130_000, { qty: 3, price: 96, fee: 0.2 }),
        trade('tp_close', 1_190_000, { qty: 4, price: 99, pnl: 1.5 }),
      ],
      candles,
    );
    expect(cycles).toEqual([{ from: 1060, to: 1180, avg: 97, exit: 99, pnl: 1.5 - 0.1 - 0.2 }]);
  });

  it.each([
    ['closed by a stop', [trade('entry', 1_061_000), trade('stop_close', 1_130_000)]],
    ['still open', [trade('entry', 1_061_000)]],
    ['without fills', [trade('tp_close', 1_130_000)]],
    ['closed before the candles', [trade('entry', 100_000), trade('tp_close', 200_000)]],
  ])('draws no box when %s', (_name, trades) => {
    expect(closedCycles(trades, candles)).toEqual([]);
  });

  it('starts at the first candle for a cycle opened before it', () => {
    const cycles = closedCycles([trade('entry', 10_000), trade('manual_close', 2_000_000, { pnl: -1 })], candles);
    expect(cycles[0]).toMatchObject({ from: 1000, to: 1240 });
  });
});

describe('candle transforms and indicator lines', () => {
  it('turns candles into Heikin-Ashi', () => {
    const ha = heikinAshi([
      { time: 1, open: 10, high: 14, low: 8, close: 12 },
      { time: 2, open: 12, high: 13, low: 9, close: 10 },
    ]);
    expect(ha[0]).toEqual({ time: 1, open: 11, high: 14, low: 8, close: 11 });
    expect(ha[1]).toEqual({ time: 2, open: 11, high: 13, low: 9, close: 11 });
  });

  // A live candle makes its Heikin-Ashi bar from the one before: the same bar
  // the whole series gives, so a reload does not move the live bar's open.
  it('makes the newest Heikin-Ashi bar alone as the whole series does', () => {
    const candles = bars([100, 103, 101, 106, 104]).map((c, i) => ({ ...c, open: c.close - (i % 2 ? 2 : -1), high: c.close + 3, low: c.close - 4 }));
    const whole = heikinAshi(candles);
    expect(heikinAshiBar(whole[whole.length - 2], candles[candles.length - 1]!)).toEqual(whole[whole.length - 1]);
    expect(heikinAshiBar(undefined, candles[0]!)).toEqual(whole[0]);
  });

  it('averages simply and by weight, with nothing during the warm-up', () => {
    expect(movingAverage('sma', [1, 2, 3, 4], 2)).toEqual([null, 1.5, 2.5, 3.5]);
    expect(movingAverage('sma', [5, 7], 0.4)).toEqual([5, 7]);
    const hma = movingAverage('hma', [1, 2, 3, 4, 5, 6, 7, 8, 9], 4);
    expect(hma.slice(0, 4)).toEqual([null, null, null, null]);
    // On a straight line the Hull average follows it exactly.
    expect(hma[4]).toBeCloseTo(5);
    expect(hma[8]).toBeCloseTo(9);
    expect(movingAverage('hma', [1, 2], 4)).toEqual([null, null]);
  });

  it.each([
    ['sma', 20, 20],
    ['hma', 16, 19],
    ['hma', 1, 1],
  ] as const)('warm-up of %s %i is %i bars', (type, period, need) => expect(warmupBars(type, period)).toBe(need));

  // A live candle moves only the line's end: that end must be the value the
  // whole series gives, warm-up included.
  it.each([
    ['sma', 1],
    ['sma', 7],
    ['hma', 2],
    ['hma', 9],
    ['hma', 16],
  ] as const)('the newest %s %i value alone matches the whole line', (type, period) => {
    const closes = Array.from({ length: 60 }, (_, i) => 100 + Math.sin(i / 3) * 7 + i * 0.3);
    for (const length of [0, warmupBars(type, period) - 1, warmupBars(type, period), 60]) {
      const whole = movingAverage(type, closes.slice(0, length), period).at(-1) ?? null;
      const alone = lastAverage(type, closes.slice(0, length), period);
      if (whole === null) expect(alone).toBeNull();
      else expect(alone).toBeCloseTo(whole, 9);
    }
  });

  it('marks a close leaving the band once per crossing', () => {
    const candles = bars([100, 100, 100, 103, 104, 100, 96, 95]);
    const marks = bandSignals(candles, 2, 1, 'sma');
    expect(marks.map((m) => [m.time, m.position, m.shape])).toEqual([
      [candles[3]!.time, 'below', 'arrowUp'],
      [candles[5]!.time, 'above', 'arrowDown'],
    ]);
    expect(bandSignals(candles, 1, 1, 'sma')).toEqual([]);
    expect(bandSignals(candles.slice(0, 2), 2, 1, 'sma')).toEqual([]);
  });

  it('measures a move between two points', () => {
    expect(measureMove({ time: 1000, price: 100 }, { time: 1000 + 3600, price: 95 }, 300_000)).toEqual({
      priceDelta: -5,
      percent: -5,
      bars: 12,
      elapsedMs: 3_600_000,
      rising: false,
    });
    expect(measureMove({ time: 0, price: 0 }, { time: 60, price: 1 }, 0)).toMatchObject({ percent: 0, bars: 0, rising: true });
  });
});
