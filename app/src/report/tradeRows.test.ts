import { describe, expect, it } from 'vitest';
import { korrivaneReport, korrivaneTrades, talvorReport } from '../testing/reportFixtures';
import { moreRows, numberedTrades, openAtEnd, tradeRows } from './tradeRows';

describe('Korrivane positions', () => {
  it('numbers positions as they appear and targets within their position', () => {
    const numbered = numberedTrades(korrivaneTrades());
    expect(numbered.map((n) => [n.no, n.label])).toEqual([
      [1, 'цель 1'],
      [1, 'цель 2'],
      [1, 'разворот'],
      [2, 'стоп'],
    ]);
  });

  it('puts the open position first under its own number, or one past the last', () => {
    const rows = tradeRows(korrivaneReport());
    expect(rows.map((r) => [r.no, r.how, r.exit])).toEqual([
      [3, 'не закрыта к концу периода', null],
      [2, 'стоп', rows[1]!.exit],
      [1, 'разворот', rows[2]!.exit],
      [1, 'цель 2', rows[3]!.exit],
      [1, 'цель 1', rows[4]!.exit],
    ]);
    const report = korrivaneReport();
    const stop = report.korrivane!.trades[3]!;
    report.korrivane!.open_at_end = { ...stop, reason: 'end' };
    expect(tradeRows(report)[0]!.no).toBe(2);
  });
});

describe('Talvor trades', () => {
  it('lists the newest first with the open position on top, valued less fees and funding', () => {
    const rows = tradeRows(talvorReport(3));
    expect(rows.map((r) => r.no)).toEqual([4, 3, 2, 1]);
    expect(rows[0]!.pnl).toBeCloseTo(-3 - 0.35 - 0.34 - 0.1, 9);
    expect(rows[0]!.exit).toBeNull();
    expect(openAtEnd(talvorReport(3))?.net).toBeCloseTo(-3.79, 9);
  });

  it('marks a trade that placed fewer orders than the grid has', () => {
    const rows = tradeRows(talvorReport(2));
    expect(rows.at(-1)!.orders).toEqual({ filled: 1, total: 6, placed: 4 });
    expect(rows.at(-2)!.orders!.placed).toBeNull();
  });

  it('names every exit kind', () => {
    expect(tradeRows(talvorReport(5)).slice(1).map((r) => r.how)).toEqual([
      'трейлинг по закрытию',
      'ликвидация',
      'тейк по закрытию',
      'трейлинг',
      'тейк',
    ]);
  });
});

describe('show more', () => {
  it.each([
    [450, 200, { n: 200, rest: 250 }],
    [450, 400, { n: 50, rest: 50 }],
    [450, 600, null],
    [200, 200, null],
  ])('%i rows with %i shown', (total, shown, expected) => {
    expect(moreRows(total, shown)).toEqual(expected);
  });
});
