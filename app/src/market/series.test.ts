import { describe, expect, it } from 'vitest';
import { RefreshMemory, detached, holed, joinLive, prependPage, refreshKey, type WireKline } from './series';

const BAR = 300_000;
const k = (start: number, close = 1): WireKline => ({ start_ts_ms: start, open: 1, high: 2, low: 0.5, close });
const starts = (list: WireKline[]) => list.map((c) => c.start_ts_ms);

describe('live candles', () => {
  it.each([
    ['an empty series takes any candle', [], k(BAR), 'appended', [BAR]],
    ['a later start is appended', [k(0), k(BAR)], k(2 * BAR), 'appended', [0, BAR, 2 * BAR]],
    ['the same start replaces the forming bar', [k(0), k(BAR)], k(BAR, 9), 'replaced', [0, BAR]],
    ['an earlier start is ignored', [k(0), k(BAR)], k(0, 9), 'ignored', [0, BAR]],
  ] as const)('%s', (_name, series, candle, outcome, after) => {
    const list = [...series];
    expect(joinLive(list, candle)).toBe(outcome);
    expect(starts(list)).toEqual(after);
    if (outcome === 'replaced') expect(list[list.length - 1]!.close).toBe(9);
    if (outcome === 'ignored') expect(list[0]!.close).toBe(1);
  });
});

describe('holes', () => {
  it.each([
    ['neighbours one bar apart', [0, BAR, 2 * BAR], BAR, false],
    ['a missing bar', [0, BAR, 3 * BAR], BAR, true],
    ['an unknown interval never has one', [0, 10 * BAR], null, false],
    ['one candle', [0], BAR, false],
  ] as const)('%s', (_name, list, bar, expected) => {
    expect(holed(list.map((s) => k(s)), bar)).toBe(expected);
  });

  it.each([
    ['a page ending one bar before the series is attached', [0, BAR], 2 * BAR, false],
    ['a page ending further back is detached', [0, BAR], 3 * BAR, true],
    ['an empty page is not detached', [], 3 * BAR, false],
  ] as const)('%s', (_name, page, next, expected) => {
    expect(detached(page.map((s) => k(s)), next, BAR)).toBe(expected);
  });
});

describe('older pages', () => {
  it('sorts, drops duplicates keeping the series candle, and counts what was added', () => {
    const series = [k(2 * BAR, 7), k(3 * BAR, 7)];
    const page = [k(BAR), k(0), k(2 * BAR, 1)];
    const { candles, added } = prependPage(page, series);
    expect(starts(candles)).toEqual([0, BAR, 2 * BAR, 3 * BAR]);
    expect(candles[2]!.close).toBe(7);
    expect(added).toBe(2);
  });
});

describe('refresh memory', () => {
  it('answers yes once per key', () => {
    const memory = new RefreshMemory(200);
    const key = refreshKey('bybit', 'BTCUSDT', '5', null);
    expect(key).toBe('bybit|BTCUSDT|5|head');
    expect(memory.claim(key)).toBe(true);
    expect(memory.claim(key)).toBe(false);
    expect(memory.claim(refreshKey('bybit', 'BTCUSDT', '5', 123))).toBe(true);
  });

  it('drops the oldest key when full', () => {
    const memory = new RefreshMemory(200);
    for (let i = 0; i < 200; i++) memory.claim(`k${i}`);
    expect(memory.claim('new')).toBe(true);
    expect(memory.has('k0')).toBe(false);
    expect(memory.has('k1')).toBe(true);
    expect(memory.claim('k0')).toBe(true);
  });
});
