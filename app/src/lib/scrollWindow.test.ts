import { describe, expect, it } from 'vitest';
import { drawSlots, itemOffsets, itemRange } from './scrollWindow';

describe('the items a scrolled list draws', () => {
  it('places each item after the ones above it', () => {
    expect(itemOffsets([48, 48, 28, 100])).toEqual([0, 48, 96, 124, 224]);
    expect(itemOffsets([])).toEqual([0]);
  });

  // Ten items of 50 px: 500 px in all.
  const tens = itemOffsets(Array.from({ length: 10 }, () => 50));
  const span = (first: number, end: number) => Array.from({ length: end - first }, (_, i) => first + i);
  it.each([
    ['the top, nothing beyond', 0, 120, 0, null, { items: span(0, 3), before: 0, after: 350 }],
    ['an edge on a boundary starts the next item', 100, 200, 0, null, { items: span(2, 5), before: 100, after: 250 }],
    ['the middle, two more each side', 220, 320, 2, null, { items: span(2, 9), before: 100, after: 50 }],
    ['the overscan stops at the ends', 0, 500, 3, null, { items: span(0, 10), before: 0, after: 0 }],
    ['a view below the list still draws its last items', 900, 1000, 1, null, { items: span(8, 10), before: 400, after: 0 }],
    ['a view above the list (a header in view) draws the first', -80, 40, 0, null, { items: [0], before: 0, after: 450 }],
    ['the focused item far above is drawn first, out of its place', 400, 440, 0, 1, { items: [1, 8], before: 350, after: 50 }],
    ['the focused item far below is drawn last', 0, 40, 0, 7, { items: [0, 7], before: 0, after: 400 }],
    ['a focused item in view changes nothing', 0, 40, 1, 1, { items: [0, 1], before: 0, after: 400 }],
    ['a focus index that is gone is ignored', 0, 40, 0, 12, { items: [0], before: 0, after: 450 }],
  ])('%s', (_, top, bottom, overscan, keep, range) => {
    expect(itemRange(tens, top, bottom, overscan, keep)).toEqual(range);
  });

  it('draws nothing of an empty list', () => {
    expect(itemRange([0], 0, 500, 4)).toEqual({ items: [], before: 0, after: 0 });
  });

  it('finds items of different heights', () => {
    const mixed = itemOffsets([48, 48, 28, 200, 48]);
    expect(itemRange(mixed, 130, 140, 0)).toEqual({ items: [3], before: 124, after: 48 });
  });
});

describe('the slots the drawn items are keyed by', () => {
  it('numbers a first window from 0', () => {
    expect([...drawSlots(['a', 'b', 'c'])]).toEqual([['a', 0], ['b', 1], ['c', 2]]);
  });

  it.each([
    ['a scroll down gives the items coming in the slots of those going out', ['c', 'd', 'e', 'f'], [['c', 2], ['d', 0], ['e', 1], ['f', 3]]],
    ['a scroll up does the same from the other side', ['z', 'a', 'b'], [['z', 2], ['a', 0], ['b', 1]]],
    ['a wider window adds new slots once the freed ones are used', ['c', 'x', 'y', 'w', 'v'], [['c', 2], ['x', 0], ['y', 1], ['w', 3], ['v', 4]]],
    ['an emptied window keeps none', [], []],
  ])('%s', (_, keys, slots) => {
    const first = drawSlots(['a', 'b', 'c']);
    const next = drawSlots(keys, first);
    expect(keys.map((key) => [key, next.get(key)])).toEqual(slots);
    expect(new Set(next.values()).size).toBe(keys.length);
  });
});
