import { describe, expect, it } from 'vitest';
import { ColumnFit, spreadWidths } from './columnFit';

describe('spreadWidths', () => {
  it.each([
    ['a table wider than its view keeps its widths', [100, 50], 120, [], [100, 50]],
    ['a view as wide as the table keeps them', [100, 50], 150, [], [100, 50]],
    ['spare room goes out by width, the rounding to the last column', [100, 50], 301, [], [200, 101]],
    ['a fixed column keeps its width', [72, 100, 50], 372, [true], [72, 200, 100]],
    ['a fixed last column leaves the rounding to the one before', [100, 50, 72], 373, [false, false, true], [200, 101, 72]],
    ['only fixed columns keep their widths', [72, 72], 400, [true, true], [72, 72]],
  ] as const)('%s', (_name, widths, room, fixed, expected) => {
    const out = spreadWidths(widths, room, fixed);
    expect(out).toEqual(expected);
    if (room > widths.reduce((s, w) => s + w, 0) && fixed.some((f) => !f)) expect(out.reduce((s, w) => s + w, 0)).toBe(room);
  });
});

describe('ColumnFit', () => {
  it('measures a text once, grows only, and skips texts clearly shorter than the longest', () => {
    const fit = new ColumnFit(2);
    expect(fit.wants(0, '12.5%')).toBe(true);
    expect(fit.record(0, '12.5%', 40)).toBe(true);
    expect(fit.wants(0, '12.5%')).toBe(false);
    // Narrower texts never shrink the column.
    expect(fit.record(0, '9.5%', 30)).toBe(false);
    expect(fit.record(0, '−112.5%', 55)).toBe(true);
    expect(fit.widths()).toEqual([55, 0]);
    // Three characters short of the longest is narrower for sure; two may not be.
    expect(fit.wants(0, '1.5%')).toBe(false);
    expect(fit.wants(0, '11.5%')).toBe(true);
    expect(fit.wants(1, '1')).toBe(true);
  });
});
