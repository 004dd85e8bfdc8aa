// The finished backtest report as the server sends it through
// `daemon_report_get` (its equity points read into columns), and the candle
// columns under its chart. Only the members the report screens read are named;
// the rest travel untouched.

import type { EquityColumns } from './equityColumns';

export interface SweepRowMetrics {
  net_profit: number;
  total_return_pct: number;
  closed_trades: number;
  win_rate_pct: number;
  gross_profit: number;
  gross_loss: number;
  profit_factor: number;
  max_drawdown: number;
  max_drawdown_pct: number;
  recovery_factor: number;
  final_equity: number;
  max_trade_days?: number;
  liquidated?: boolean;
  liq_ts_ms?: number | null;
  liq_price?: number | null;
  min_liq_dist_pct?: number | null;
  margin_skips?: number;
  grid_cut?: number;
  lot_skips?: number;
  lot_cut?: number;
  targets_cut?: number;
  [key: string]: unknown;
}

export interface MmrTable {
  tiers: { up_to?: number | null; rate: number; deduction?: number }[];
  close_fee?: number;
}

export interface LotRules {
  qty_step: number;
  min_qty: number;
  min_notional?: number | null;
}

export interface ReportSummary {
  row: SweepRowMetrics | null;
  days: number;
  return_pct_per_month: number;
  avg_win?: number | null;
  avg_loss?: number | null;
  best_trade?: number | null;
  worst_trade?: number | null;
  avg_trade_ms?: number | null;
  peak_load_pct?: number | null;
  peak_orders_filled?: number | null;
  orders: number;
  trades_total: number;
  deposit?: number | null;
  mmr?: MmrTable | null;
  mmr_fallback?: boolean;
  lot?: LotRules | null;
  lot_fallback?: boolean;
}

export type TalvorExitReason = 'tp' | 'tp_at_close' | 'trail' | 'trail_at_close' | 'liquidation';

export interface DetailedTrade {
  idx: number;
  entry_ts_ms: number;
  entry_price: number;
  exit_ts_ms: number;
  exit_price: number;
  qty: number;
  net_pnl: number;
  equity_after?: number;
  entry_fee?: number;
  first_price?: number;
  first_qty?: number;
  orders_filled?: number;
  exit_reason?: TalvorExitReason | string;
  liq_at_entry?: number | null;
  orders_placed?: number;
  [key: string]: unknown;
}

export interface OpenPositionAtEnd {
  entry_ts_ms: number;
  entry_price: number;
  end_ts_ms: number;
  end_price: number;
  qty: number;
  floating_pnl: number;
  funding_fee?: number;
  entry_fee: number;
  exit_fee_estimate: number;
  idx?: number;
  first_price?: number;
  first_qty?: number;
  orders_filled?: number;
  orders_placed?: number;
  liq_at_entry?: number | null;
  liq_at_end?: number | null;
  [key: string]: unknown;
}

export interface EquityPoint {
  ts_ms: number;
  equity: number;
  drawdown_pct: number;
}

export type KorrivaneExitReason = 'flip' | 'stop' | 'target' | 'forbidden' | 'end' | 'liquidation';

export interface KorrivaneTrade {
  side: 'long' | 'short';
  entry_ts_ms: number;
  exit_ts_ms: number;
  entry_price: number;
  exit_price: number;
  qty: number;
  pnl: number;
  reason: KorrivaneExitReason | string;
}

export interface KorrivaneEntry {
  ts_ms: number;
  side: 'long' | 'short';
  price: number;
  liq_price?: number | null;
}

export interface KorrivaneReport {
  metrics: SweepRowMetrics;
  trades: KorrivaneTrade[];
  entries: KorrivaneEntry[];
  open_at_end?: KorrivaneTrade | null;
}

export interface ReportPayload {
  symbol: string;
  interval: string;
  from_ms: number;
  to_ms: number;
  first_bar_ms: number;
  last_bar_ms: number;
  bars: number;
  summary: ReportSummary;
  trades: DetailedTrade[];
  grid_adds: { ts_ms: number; price: number; qty: number; trade_idx?: number; liq_after?: number | null }[];
  equity: EquityColumns;
  open_at_end?: OpenPositionAtEnd | null;
  skipped: { ts_ms: number; exec_price: number; committed_cash: number; reason: string }[];
  truncated?: boolean;
  korrivane?: KorrivaneReport | null;
}

export interface CandleColumns {
  symbol: string;
  interval: string;
  display: string;
  t: number[];
  o: number[];
  h: number[];
  l: number[];
  c: number[];
}

export type ReportStatus =
  | { state: 'running'; pct: number; stage: string; stage_code?: string | null }
  | { state: 'done'; report: ReportPayload }
  | { state: 'failed'; error: string; refusal?: unknown }
  | { state: 'cancelled' }
  | { state: 'gone' };

export function isKorrivaneReport(report: ReportPayload): report is ReportPayload & { korrivane: KorrivaneReport } {
  return report.korrivane !== undefined && report.korrivane !== null;
}

const EMPTY_METRICS: SweepRowMetrics = {
  net_profit: 0,
  total_return_pct: 0,
  closed_trades: 0,
  win_rate_pct: 0,
  gross_profit: 0,
  gross_loss: 0,
  profit_factor: 0,
  max_drawdown: 0,
  max_drawdown_pct: 0,
  recovery_factor: 0,
  final_equity: 0,
};

// The run's figures: a Korrivane run keeps them in its own block, a Talvor run
// in the summary's row (which a server may leave out).
export function reportMetrics(report: ReportPayload): SweepRowMetrics {
  if (isKorrivaneReport(report)) return report.korrivane.metrics;
  return report.summary.row ?? EMPTY_METRICS;
}

// The money the run started with.
export function startingCapital(report: ReportPayload): number {
  const m = reportMetrics(report);
  return m.final_equity - m.net_profit;
}
