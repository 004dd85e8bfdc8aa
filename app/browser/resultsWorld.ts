// A server's answers for sweep results, made in the test: rows that follow
// from their index, paged as the server pages them (profitable and passed
// only, column ranges, then sorted and cut at offset and limit), for any
// number of rows, so that journeys and the benchmark ask real pages.
import { reply, type Answer } from './harness';
import { T0, job, talvorRequest } from './labWorld';

const DAY = 86_400_000;

export function talvorRow(i: number): Record<string, unknown> {
  const total = Math.round((((i * 37) % 170) - 45) * 100) / 100;
  const liquidated = i % 97 === 5;
  return {
    rsi_period: 14,
    rsi_entry: 30,
    entry: { sma: { period: 10 + (i % 10) * 10 } },
    tp_pct: 1 + (i % 5) * 0.5,
    exit_mode: 'fixed',
    trail_activation_pct: 0,
    trail_distance_pct: 0,
    exit_base: 'breakeven',
    orders: 5 + (i % 7),
    coverage_pct: 20 + (i % 4) * 5,
    multiplier_pct: 10 + (i % 3) * 10,
    log_coef: 0,
    grid_shape: 'power',
    power_coef: i % 50 === 49 ? 3.2 : 1 + (i % 4) * 0.2,
    adx_period: 0,
    adx_threshold: 0,
    net_profit: total * 100,
    total_return_pct: total,
    closed_trades: 10 + (i % 90),
    trades_filter_passed: i % 3 === 0 ? 0 : 10 + (i % 90),
    win_rate_pct: 50 + (i % 50),
    profit_factor: 1 + (i % 20) / 10,
    max_drawdown_pct: 2 + (i % 30),
    recovery_factor: 0.5 + (i % 10) / 4,
    max_trade_days: 1 + (i % 40) / 2,
    oos_return_pct: ((i * 13) % 40) - 10,
    open_trade_days: i % 4 === 0 ? 0 : (i % 6) + 0.5,
    open_trade_pnl_pct: i % 4 === 0 ? 0 : -((i % 8) + 0.5),
    liquidated,
    liq_ts_ms: liquidated ? T0 + (i % 80) * DAY : null,
    min_liq_dist_pct: 10 + (i % 50),
    oos_liquidated: i % 41 === 7,
    margin_skips: i % 5 === 0 ? 2 : 0,
    grid_cut: i % 5 === 0 ? 1 : 0,
    lot_skips: i % 11 === 0 ? 3 : 0,
    lot_cut: 0,
  };
}

type Row = Record<string, unknown>;
interface Query {
  sort: string;
  desc: boolean;
  offset: number;
  limit: number;
  only_profitable: boolean;
  only_passed: boolean;
  min_trades: number;
  ranges?: { field: string; min?: number; max?: number }[];
}

// The row's value of a column the server sorts and filters by.
function columnValue(row: Row, field: string): number | null {
  const entry = (row.entry ?? {}) as Record<string, Record<string, number>>;
  const flat: Record<string, () => unknown> = {
    sma_period: () => entry.sma?.period,
    e1_p1: () => entry.sma?.period,
    liquidated: () => (row.liquidated === true ? 1 : 0),
    profit: () => row.total_return_pct,
    // The shape column sorts by the shape's own coefficient.
    log_coef: () => (row.grid_shape === 'power' ? row.power_coef : row.log_coef),
    trades: () => row.closed_trades,
  };
  const value = flat[field] ? flat[field]() : row[field];
  return typeof value === 'number' ? value : null;
}

// The page a query asks of the given rows, sorted once per sort key.
export function pagedRows(rows: readonly Row[], extra: Record<string, unknown> = {}) {
  const sorted = new Map<string, Row[]>();
  // The rows a query keeps, kept per query but for its offset and limit, so a
  // scroll through a hundred thousand rows does not filter them all per page.
  const keptFor = new Map<string, Row[]>();
  return (args: Record<string, unknown>): Answer => {
    const q = args.query as Query;
    const key = `${q.sort}:${q.desc}`;
    let order = sorted.get(key);
    if (!order) {
      order = [...rows].sort((a, b) => {
        const x = columnValue(a, q.sort) ?? -Infinity;
        const y = columnValue(b, q.sort) ?? -Infinity;
        return q.desc ? y - x : x - y;
      });
      sorted.set(key, order);
    }
    const filterKey = JSON.stringify([key, q.only_profitable, q.only_passed, q.min_trades, q.ranges ?? []]);
    let kept = keptFor.get(filterKey);
    if (!kept) {
      kept = order.filter(
        (r) =>
          (!q.only_profitable || (r.net_profit as number) > 0) &&
          (!q.only_passed || r.trades_filter_passed === r.closed_trades) &&
          (r.closed_trades as number) >= q.min_trades &&
          (q.ranges ?? []).every((range) => {
            const v = columnValue(r, range.field);
            return v !== null && (range.min === undefined || v >= range.min) && (range.max === undefined || v <= range.max);
          }),
      );
      keptFor.set(filterKey, kept);
    }
    return reply({ rows: kept.slice(q.offset, q.offset + q.limit), filtered: kept.length, total: rows.length, ...extra });
  };
}

export const resultsRequest = {
  ...talvorRequest,
  axes: { ...talvorRequest.axes, grid_shape: 'power', exit_mode: 'fixed', exit_base: 'breakeven' },
  row_rules: 6, lot: { qty_step: 0.001, min_qty: 0.001, min_notional: 5 }, oos_pct: 10 };

export function resultsJob(id: number, request: Record<string, unknown> = resultsRequest, fields: Record<string, unknown> = {}) {
  return job(id, { status: 'done', rows: 1200, from_ms: T0, to_ms: T0 + 90 * DAY, params_json: JSON.stringify(request), ...fields });
}

export function manyRows(count: number): Row[] {
  return Array.from({ length: count }, (_, i) => talvorRow(i));
}

export const TARGET_SETS = [[], [{ price_pct: 1.5, size_pct: 50 }, { price_pct: 3, size_pct: 50 }]];

export function korrivaneRow(i: number): Record<string, unknown> {
  const total = Math.round((((i * 29) % 120) - 40) * 100) / 100;
  return {
    sma_period: 100 + (i % 20) * 100,
    line_type: i % 2 === 0 ? 'sma' : 'hma',
    band_pct: (i % 5) * 0.25,
    stop_pct: 1 + (i % 4),
    sides: ['both', 'long_only', 'short_only'][i % 3],
    candle_type: i % 2 === 0 ? 'heikin_ashi' : 'japanese',
    target_set: i % 2,
    first_entry: 'flip_only',
    net_profit: total,
    total_return_pct: total,
    closed_trades: 5 + (i % 60),
    win_rate_pct: 40 + (i % 50),
    profit_factor: 0.8 + (i % 10) / 5,
    max_drawdown_pct: 3 + (i % 25),
    liquidated: false,
    min_liq_dist_pct: 20 + (i % 30),
    margin_skips: 0,
    lot_skips: i % 9 === 0 ? 2 : 0,
    targets_cut: i % 9 === 0 ? 1 : 0,
    oos_return_pct: ((i * 7) % 20) - 5,
    oos_liquidated: false,
  };
}
