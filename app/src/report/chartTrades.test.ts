import { describe, expect, it } from 'vitest';
import { closedCycles, tradeMarks } from '../chart/tradeMarks';
import { HOUR, REPORT_FROM, korrivaneReport, talvorReport } from '../testing/reportFixtures';
import { korrivaneCycleRows, korrivaneMarks, korrivanePositions, reportExitKind, talvorCycleRows, talvorMarks } from './chartTrades';
import { laneRows } from './laneRows';
import { liquidationLines } from './liquidationLines';

const kr = () => korrivaneReport().korrivane!;

describe('report exit kinds', () => {
  it.each([
    ['liquidation', 'liq_close'],
    ['trail', 'trail_close'],
    ['trail_at_close', 'trail_close'],
    ['tp', 'tp_close'],
    ['tp_at_close', 'tp_close'],
    ['something new', 'tp_close'],
    [undefined, 'tp_close'],
  ])('%s → %s', (reason, kind) => expect(reportExitKind(reason)).toBe(kind));
});

describe('Talvor marks and cycles', () => {
  const report = talvorReport(2, {
    grid_adds: [{ ts_ms: REPORT_FROM + HOUR, price: 63_000, qty: 0.01, trade_idx: 1, liq_after: 40_000 }],
    skipped: [
      { ts_ms: REPORT_FROM + 2 * HOUR, exec_price: 62_000, committed_cash: 1, reason: 'margin_shortfall' },
      { ts_ms: REPORT_FROM + 3 * HOUR, exec_price: 62_100, committed_cash: 1, reason: 'below_exchange_minimum' },
      { ts_ms: REPORT_FROM + 3 * HOUR, exec_price: 62_100, committed_cash: 1, reason: 'other' },
    ],
  });

  it('marks entries at the first order, exits by reason, adds, skips and the open position, in time order', () => {
    const marks = talvorMarks(report);
    expect(marks.map((m) => [m.ts_ms - REPORT_FROM, m.kind, m.price])).toEqual([
      [0, 'entry', 64_000],
      [0.5 * HOUR, 'tp_close', 64_100],
      [HOUR, 'grid_add', 63_000],
      [2 * HOUR, 'margin_skip', 62_000],
      [3 * HOUR, 'lot_skip', 62_100],
      [4 * HOUR, 'entry', 64_010],
      [7 * HOUR, 'trail_close', 64_110],
      [report.open_at_end!.entry_ts_ms - REPORT_FROM, 'entry', 63_000],
    ]);
  });

  it('gives each trade a cycle of its entry, its adds and its exit with the net result', () => {
    const rows = talvorCycleRows(report);
    expect(rows.map((r) => [r.cycle_id, r.kind, r.qty, r.pnl, r.fee])).toEqual([
      [0, 'entry', 0.005, null, 0],
      [0, 'grid_add', 0.01, null, 0],
      [0, 'tp_close', 0.02, 4.6, 0],
      [1, 'entry', 0.005, null, 0],
      [1, 'trail_close', 0.02, 5.6, 0],
    ]);
  });
});

describe('Korrivane positions, marks and cycles', () => {
  it('joins a position’s trades and the open position by entry time and side', () => {
    expect(korrivanePositions(kr()).map((p) => [p.side, (p.from - REPORT_FROM) / HOUR, (p.to - REPORT_FROM) / HOUR, p.liq])).toEqual([
      ['long', 10, 40, 1.01],
      ['short', 40, 52, 1.45],
      ['long', 60, (kr().open_at_end!.exit_ts_ms - REPORT_FROM) / HOUR, 1.03],
    ]);
  });

  it('marks each entry as a flip and each exit by its reason, none at the window’s end', () => {
    const report = kr();
    report.trades.push({ ...report.trades[0]!, reason: 'end', exit_ts_ms: REPORT_FROM + 55 * HOUR });
    const marks = korrivaneMarks(report);
    expect(marks.map((m) => [(m.ts_ms - REPORT_FROM) / HOUR, m.kind, m.side ?? null])).toEqual([
      [10, 'flip_open', 'long'],
      [20, 'tp_close', 'long'],
      [30, 'tp_close', 'long'],
      [40, 'flip_open', 'short'],
      [40, 'flip_close', 'long'],
      [52, 'stop_close', 'short'],
      [60, 'flip_open', 'long'],
    ]);
  });

  it('has one entry per position carrying all its trades, and a close per trade', () => {
    const rows = korrivaneCycleRows(kr());
    expect(rows.map((r) => [r.cycle_id, r.kind, r.qty, r.pnl])).toEqual([
      [1, 'entry', 100, null],
      [1, 'manual_close', 40, 0.45],
      [1, 'manual_close', 40, 0.94],
      [1, 'manual_close', 20, -0.12],
      [2, 'entry', 100, null],
      [2, 'manual_close', 100, -6.2],
    ]);
  });

  it('leaves out the trades of the position still open at the end', () => {
    const report = kr();
    report.trades.push({ side: 'long', entry_ts_ms: REPORT_FROM + 60 * HOUR, exit_ts_ms: REPORT_FROM + 62 * HOUR, entry_price: 1.25, exit_price: 1.3, qty: 10, pnl: 1, reason: 'target' });
    expect(korrivaneCycleRows(report).filter((r) => r.cycle_id === 3)).toEqual([]);
  });

  it('draws each closed position as one box through the live chart’s overlay', () => {
    const candles = Array.from({ length: 80 }, (_, i) => ({ time: (REPORT_FROM + i * HOUR) / 1000, open: 1, high: 1.3, low: 1.1, close: 1.2 }));
    const boxes = closedCycles(korrivaneCycleRows(kr()), candles);
    expect(boxes.map((b) => [(b.from * 1000 - REPORT_FROM) / HOUR, (b.to * 1000 - REPORT_FROM) / HOUR, Number(b.pnl.toFixed(2))])).toEqual([
      [10, 40, 1.27],
      [40, 52, -6.2],
    ]);
    expect(tradeMarks(korrivaneMarks(kr()), candles).find((m) => m.kind === 'flip_open' && m.time === (REPORT_FROM + 40 * HOUR) / 1000)?.label).toBe(
      'chart.mark.short',
    );
  });
});

describe('liquidation lines', () => {
  it('draws a Korrivane position from its start to its last exit at its price', () => {
    const lines = liquidationLines(korrivaneReport());
    expect(lines.map((l) => [l.side, l.points.map((p) => p.price), (l.end_ms - REPORT_FROM) / HOUR])).toEqual([
      ['long', [1.01], 40],
      ['short', [1.45], 52],
      ['long', [1.03], (korrivaneReport().korrivane!.open_at_end!.exit_ts_ms - REPORT_FROM) / HOUR],
    ]);
  });

  it('steps a Talvor trade down at each add, ends the open position at its end price, and drops lines without prices', () => {
    const report = talvorReport(2, {
      grid_adds: [{ ts_ms: REPORT_FROM + HOUR, price: 63_000, qty: 0.01, trade_idx: 1, liq_after: 41_000 }],
    });
    report.trades[0]!.liq_at_entry = 45_000;
    report.trades[1]!.liq_at_entry = null;
    report.open_at_end!.liq_at_entry = 44_000;
    report.open_at_end!.liq_at_end = 42_000;
    const lines = liquidationLines(report);
    expect(lines.map((l) => [l.side, l.points.map((p) => p.price), l.end_ms])).toEqual([
      ['long', [45_000, 41_000], report.trades[0]!.exit_ts_ms],
      ['long', [44_000, 42_000], report.open_at_end!.end_ts_ms],
    ]);
  });
});

describe('lane rows', () => {
  it('has a Talvor row per trade with its adds', () => {
    const rows = laneRows(talvorReport(3));
    expect(rows.map((r) => [r.entryPrice, r.pnl, r.adds])).toEqual([
      [64_000, 4.6, 0],
      [64_010, 5.6, 1],
      [64_020, 6.6, 2],
    ]);
  });

  it('merges a Korrivane position’s trades: results summed, the latest exit, no adds', () => {
    const rows = laneRows(korrivaneReport());
    expect(rows.map((r) => [(r.entry - REPORT_FROM) / HOUR, (r.exit - REPORT_FROM) / HOUR, r.exitPrice, Number(r.pnl.toFixed(2)), r.adds])).toEqual([
      [10, 40, 1.2301, 1.27, null],
      [40, 52, 1.2917, -6.2, null],
    ]);
  });
});
