// Small finished reports of both strategy families, for the unit tests and the
// browser journeys: a Talvor grid run with trades of every exit kind and a
// position open at the end, and a Korrivane run whose targets close positions
// in parts.
import { equityColumnsOf } from '../report/equityColumns';
import type { CandleColumns, DetailedTrade, KorrivaneTrade, ReportPayload } from '../report/payload';

export const HOUR = 3_600_000;
export const DAY = 24 * HOUR;
// Fifteen-minute bars from 1 October 2026.
export const REPORT_FROM = Date.UTC(2026, 9, 1);
export const REPORT_TO = Date.UTC(2026, 11, 13) - 1;

const EXITS = ['tp', 'trail', 'tp_at_close', 'liquidation', 'trail_at_close'] as const;

export function talvorTrades(count: number): DetailedTrade[] {
  return Array.from({ length: count }, (_, i) => {
    const entry = REPORT_FROM + i * 4 * HOUR;
    const loss = i % 7 === 3;
    return {
      idx: i + 1,
      entry_ts_ms: entry,
      entry_price: 63_500 + (i % 11) * 10,
      exit_ts_ms: entry + (i % 5 === 0 ? 30 * 60_000 : 3 * HOUR),
      exit_price: 64_100 + (i % 11) * 10,
      qty: 0.02,
      gross_pnl: loss ? -4 : 6,
      entry_fee: 0.7,
      exit_fee: 0.7,
      net_pnl: loss ? -5.4 : 4.6 + (i % 3),
      equity_after: 1000 + i * 4,
      first_price: 64_000 + (i % 11) * 10,
      first_qty: 0.005,
      orders_filled: 1 + (i % 4),
      exit_reason: EXITS[i % EXITS.length],
      orders_placed: i === 0 ? 4 : 0,
    };
  });
}

export function talvorReport(tradeCount = 12, extra: Partial<ReportPayload> = {}): ReportPayload {
  const trades = talvorTrades(tradeCount);
  return {
    symbol: 'BTCUSDT',
    interval: '15',
    from_ms: REPORT_FROM,
    to_ms: REPORT_TO,
    first_bar_ms: REPORT_FROM,
    last_bar_ms: REPORT_TO + 1 - 15 * 60_000,
    bars: 6_912,
    summary: {
      row: {
        net_profit: 152.4,
        total_return_pct: 15.24,
        closed_trades: tradeCount,
        win_rate_pct: 83.33,
        gross_profit: 190.2,
        gross_loss: 37.8,
        profit_factor: 5.03,
        max_drawdown: 41.2,
        max_drawdown_pct: 3.9,
        recovery_factor: 3.7,
        final_equity: 1152.4,
        max_trade_days: 2.5,
        liquidated: false,
        min_liq_dist_pct: 18.4,
        margin_skips: 0,
        grid_cut: 2,
        lot_skips: 0,
        lot_cut: 0,
      },
      days: 73,
      return_pct_per_month: 6.26,
      avg_win: 5.6,
      avg_loss: -5.4,
      best_trade: 6.6,
      worst_trade: -5.4,
      avg_trade_ms: 2.5 * HOUR,
      peak_load_pct: 64.5,
      peak_orders_filled: 4,
      orders: 6,
      trades_total: tradeCount,
      mmr: { tiers: [{ up_to: 2_000_000, rate: 0.005, deduction: 0 }], close_fee: 0.00055 },
      mmr_fallback: false,
      lot: { qty_step: 0.001, min_qty: 0.001, min_notional: 5 },
      lot_fallback: false,
    },
    trades,
    grid_adds: [],
    equity: equityColumnsOf(trades.map((t) => ({ ts_ms: t.exit_ts_ms, equity: t.equity_after ?? 0, drawdown_pct: 0 }))),
    open_at_end: {
      entry_ts_ms: REPORT_TO - 6 * HOUR,
      entry_price: 62_800,
      end_ts_ms: REPORT_TO,
      end_price: 62_500,
      qty: 0.01,
      floating_pnl: -3,
      funding_fee: 0.1,
      entry_fee: 0.35,
      exit_fee_estimate: 0.34,
      idx: tradeCount + 1,
      first_price: 63_000,
      first_qty: 0.005,
      orders_filled: 2,
      orders_placed: 0,
    },
    skipped: [],
    truncated: false,
    ...extra,
  };
}

export function korrivaneTrades(): KorrivaneTrade[] {
  const at = (h: number) => REPORT_FROM + h * HOUR;
  return [
    { side: 'long', entry_ts_ms: at(10), exit_ts_ms: at(20), entry_price: 1.2345, exit_price: 1.2469, qty: 40, pnl: 0.45, reason: 'target' },
    { side: 'long', entry_ts_ms: at(10), exit_ts_ms: at(30), entry_price: 1.2345, exit_price: 1.2592, qty: 40, pnl: 0.94, reason: 'target' },
    { side: 'long', entry_ts_ms: at(10), exit_ts_ms: at(40), entry_price: 1.2345, exit_price: 1.2301, qty: 20, pnl: -0.12, reason: 'flip' },
    { side: 'short', entry_ts_ms: at(40), exit_ts_ms: at(52), entry_price: 1.2301, exit_price: 1.2917, qty: 100, pnl: -6.2, reason: 'stop' },
  ];
}

export function korrivaneReport(extra: Partial<ReportPayload> = {}): ReportPayload {
  const trades = korrivaneTrades();
  return {
    ...talvorReport(0),
    symbol: 'XRPUSDT',
    interval: '60',
    trades: [],
    open_at_end: null,
    summary: { ...talvorReport(0).summary, row: null, orders: 0, trades_total: 4, peak_load_pct: null, peak_orders_filled: null },
    korrivane: {
      metrics: {
        net_profit: -4.93,
        total_return_pct: -0.49,
        closed_trades: 4,
        win_rate_pct: 50,
        gross_profit: 1.39,
        gross_loss: 6.32,
        profit_factor: 0.22,
        max_drawdown: 6.32,
        max_drawdown_pct: 0.63,
        recovery_factor: -0.78,
        final_equity: 995.07,
        liquidated: false,
        min_liq_dist_pct: 7.5,
        margin_skips: 1,
        lot_skips: 0,
        targets_cut: 2,
      },
      trades,
      entries: [
        { ts_ms: REPORT_FROM + 10 * HOUR, side: 'long', price: 1.2345, liq_price: 1.01 },
        { ts_ms: REPORT_FROM + 40 * HOUR, side: 'short', price: 1.2301, liq_price: 1.45 },
        { ts_ms: REPORT_FROM + 60 * HOUR, side: 'long', price: 1.25, liq_price: 1.03 },
      ],
      open_at_end: { side: 'long', entry_ts_ms: REPORT_FROM + 60 * HOUR, exit_ts_ms: REPORT_TO, entry_price: 1.25, exit_price: 1.31, qty: 100, pnl: 6, reason: 'end' },
    },
    ...extra,
  };
}

// A quiet walk of candles over [from, to), one per bar.
export function candleColumns(from: number, to: number, bar: number, display: string, interval = '15'): CandleColumns {
  const t: number[] = [];
  for (let at = Math.ceil(from / bar) * bar; at < to; at += bar) t.push(at);
  const c = t.map((_, i) => 63_000 + Math.sin(i / 9) * 400);
  return {
    symbol: 'BTCUSDT',
    interval,
    display,
    t,
    o: c.map((v, i) => (i === 0 ? v : c[i - 1]!)),
    h: c.map((v) => v + 60),
    l: c.map((v) => v - 60),
    c,
  };
}
