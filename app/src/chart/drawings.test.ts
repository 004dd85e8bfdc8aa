import { describe, expect, it, vi } from 'vitest';
import type { Candle } from './candles';
import { timeAtX, xAtTime, type ChartCoords } from './chartCoords';
import { DrawingsLayer } from './drawingsLayer';
import { nextIdAfter, parseDrawings, type Drawing } from './drawingsStore';
import { snapToBar } from './snap';

// A chart of 10 px per bar of 60 s whose own times stop at the candles'
// ends, and a price scale of 1 px per unit downwards from 200.
const candles: Candle[] = Array.from({ length: 5 }, (_, i) => ({ time: 6000 + i * 60, open: 100, high: 101, low: 99, close: 100 }));
const coords: ChartCoords = {
  timeToX: (t) => (t >= 6000 && t <= 6240 ? ((t - 6000) / 60) * 10 : null),
  xToTime: (x) => (x >= 0 && x <= 40 && x % 10 === 0 ? 6000 + (x / 10) * 60 : null),
  priceToY: (p) => 200 - p,
  yToPrice: (y) => 200 - y,
  xToLogical: (x) => x / 10,
  barSpacing: () => 10,
};

function layer(stored = new Map<string, Drawing[]>()) {
  const written: string[] = [];
  const lines: number[] = [];
  let madeCount = 0;
  const made = new DrawingsLayer(
    coords,
    {
      add: (price) => {
        madeCount++;
        lines.push(price);
        return {
          move: (to) => lines.splice(lines.indexOf(price), 1, (price = to)),
          remove: () => lines.splice(lines.indexOf(price), 1),
        };
      },
    },
    () => {},
    stored,
    (map) => written.push(JSON.stringify([...map])),
  );
  made.setCandles(candles, 60_000);
  made.switchTo('BTCUSDT|1');
  return { made, written, lines, madeLines: () => madeCount };
}

describe('coordinates beyond the candles', () => {
  it.each([
    ['on a candle', 20, 6120],
    ['two bars after the last', 60, 6360],
    ['before the first', -27, 6000 - 3 * 60],
  ])('timeAtX %s', (_name, x, time) => expect(timeAtX(coords, candles, 60_000, x)).toBe(time));

  it.each([
    ['within', 6060, 10],
    ['after', 6240 + 150, 65],
    ['before', 6000 - 120, -20],
  ])('xAtTime %s', (_name, time, x) => expect(xAtTime(coords, candles, 60_000, time)).toBe(x));

  it('has no time without candles or a bar length', () => {
    expect(timeAtX(coords, [], 60_000, 60)).toBeNull();
    expect(timeAtX(coords, candles, 0, 60)).toBeNull();
  });
});

describe('drawings', () => {
  it('hits a level 7 px away, not 8', () => {
    const { made } = layer();
    const level = made.add({ kind: 'hline', price: 100 });
    expect(made.hit(5, 93)).toEqual({ id: level.id, part: 'body' });
    expect(made.hit(5, 92)).toBeNull();
  });

  it('hits a trend near its segment, and a selected trend at its ends first', () => {
    const { made } = layer();
    const trend = made.add({ kind: 'trend', a: { time: 6000, price: 100 }, b: { time: 6240, price: 60 } });
    expect(made.hit(20, 116)).toEqual({ id: trend.id, part: 'body' });
    expect(made.hit(20, 100)).toBeNull();
    made.select(trend.id);
    expect(made.hit(3, 98)).toEqual({ id: trend.id, part: 'a' });
    expect(made.hit(38, 138)).toEqual({ id: trend.id, part: 'b' });
  });

  it('moves a trend body beyond the candles in whole bar lengths', () => {
    const { made, written } = layer();
    const trend = made.add({ kind: 'trend', a: { time: 6180, price: 100 }, b: { time: 6240, price: 110 } });
    expect(made.dragStart(35, 95)).toBe(true);
    made.dragTo(57, 90, null);
    made.dragEnd();
    const moved = made.drawings.find((d) => d.id === trend.id);
    expect(moved).toEqual({ id: trend.id, kind: 'trend', a: { time: 6180 + 120, price: 105 }, b: { time: 6240 + 120, price: 115 } });
    expect(written.length).toBe(2);
  });

  it("moves a dragged level's own line, leaving the others, and makes them again for a new theme", () => {
    const { made, lines, madeLines } = layer();
    made.add({ kind: 'hline', price: 100 });
    made.add({ kind: 'hline', price: 150 });
    expect(made.dragStart(5, 100)).toBe(true);
    made.dragTo(5, 95, null);
    made.dragTo(5, 90, null);
    made.dragEnd();
    expect(lines).toEqual([110, 150]);
    expect(madeLines()).toBe(2);
    made.retheme();
    expect(lines).toEqual([110, 150]);
    expect(madeLines()).toBe(4);
  });

  it('drags an end point to the time and price at the cursor, or where the snap puts it', () => {
    const { made } = layer();
    const trend = made.add({ kind: 'trend', a: { time: 6000, price: 100 }, b: { time: 6120, price: 100 } });
    made.select(trend.id);
    made.dragStart(20, 100);
    made.dragTo(70, 80, null);
    expect(made.drawings[0]).toMatchObject({ b: { time: 6420, price: 120 } });
    made.dragTo(30, 80, () => ({ time: 6180, price: 101 }));
    expect(made.drawings[0]).toMatchObject({ b: { time: 6180, price: 101 } });
  });

  it('keeps drawings per chart and numbers after the largest stored id', () => {
    const stored = parseDrawings(
      JSON.stringify({ 'BTCUSDT|1': [{ id: 3, kind: 'hline', price: 5 }], 'ETHUSDT|5': [{ id: 9, kind: 'hline', price: 7 }] }),
    );
    expect(nextIdAfter(stored)).toBe(10);
    const { made, lines } = layer(stored);
    expect(lines).toEqual([5]);
    expect(made.add({ kind: 'hline', price: 6 }).id).toBe(10);
    made.switchTo('ETHUSDT|5');
    expect(lines).toEqual([7]);
    made.switchTo('BTCUSDT|1');
    expect(made.drawings.map((d) => d.id)).toEqual([3, 10]);
  });

  it('hiding clears the selection and draws no level; undo still removes the last', () => {
    const { made, lines } = layer();
    const first = made.add({ kind: 'hline', price: 100 });
    made.add({ kind: 'hline', price: 110 });
    made.select(first.id);
    made.setVisible(false);
    expect(made.selected()).toBeNull();
    expect(lines).toEqual([]);
    expect(made.undo()).toBe(true);
    expect(made.drawings.map((d) => d.id)).toEqual([first.id]);
    expect(made.remove(99)).toBe(false);
    made.clear();
    expect(made.count()).toBe(0);
    expect(made.undo()).toBe(false);
  });

  it('keeps working when storage refuses a write', () => {
    const refuse = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    try {
      const made = new DrawingsLayer(coords, { add: () => ({ move: () => {}, remove: () => {} }) }, () => {});
      made.switchTo('k');
      made.add({ kind: 'hline', price: 1 });
      made.add({ kind: 'hline', price: 2 });
      expect(made.count()).toBe(2);
      expect(made.undo()).toBe(true);
    } finally {
      refuse.mockRestore();
    }
  });

  it.each([
    ['not JSON', '{'],
    ['an array', '[]'],
    ['a list of the wrong shape', '{"k":[{"id":1,"kind":"hline"},{"id":"x","kind":"hline","price":1},{"id":2,"kind":"trend","a":{"time":1}}]}'],
    ['a value that is no list', '{"k":5}'],
  ])('ignores a stored value that is %s', (_name, text) => {
    expect(parseDrawings(text).size).toBe(0);
  });

  it('keeps the readable drawings of a partly damaged entry', () => {
    const map = parseDrawings('{"k":[{"id":1,"kind":"hline","price":1},{"id":2,"kind":"circle"}]}');
    expect(map.get('k')).toEqual([{ id: 1, kind: 'hline', price: 1 }]);
  });
});

describe('the magnet', () => {
  const bar: Candle = { time: 60, open: 10, high: 14, low: 8, close: 12 };
  it.each([
    ['nearest the high', 13.5, 14],
    ['nearest the low', 8.4, 8],
    ['a tie of open and close goes to the open', 11, 10],
  ])('%s', (_name, price, snapped) => expect(snapToBar([bar], 60, price)).toEqual({ time: 60, price: snapped }));

  it('does not snap off the candles', () => expect(snapToBar([bar], 120, 10)).toBeNull());
});
