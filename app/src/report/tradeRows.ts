// The trades of a report as the trade table lists them, newest first, with the
// position still open at the end on top; and the numbering of Korrivane
// positions, whose targets close a position in several trades.

import { t } from '../i18n';
import { isKorrivaneReport, type KorrivaneTrade, type ReportPayload } from './payload';

export interface NumberedTrade {
  trade: KorrivaneTrade;
  no: number;
  label: string;
}

const positionKey = (trade: { entry_ts_ms: number; side: string }) => `${trade.entry_ts_ms}|${trade.side}`;

export function korrivaneExitLabel(reason: string): string {
  const key = `report.kr_exit.${reason}`;
  return ['flip', 'stop', 'target', 'forbidden', 'end', 'liquidation'].includes(reason) ? t(key) : reason;
}

export function talvorExitLabel(reason: string | undefined): string {
  const known = ['tp', 'tp_at_close', 'trail', 'trail_at_close', 'liquidation'];
  return reason && known.includes(reason) ? t(`report.exit.${reason}`) : (reason ?? '—');
}

// Positions numbered from 1 as they first appear; a target is named by its
// place among its position's targets.
export function numberedTrades(trades: readonly KorrivaneTrade[]): NumberedTrade[] {
  const numbers = new Map<string, number>();
  const targets = new Map<string, number>();
  return trades.map((trade) => {
    const key = positionKey(trade);
    let no = numbers.get(key);
    if (no === undefined) {
      no = numbers.size + 1;
      numbers.set(key, no);
    }
    let label = korrivaneExitLabel(trade.reason);
    if (trade.reason === 'target') {
      const n = (targets.get(key) ?? 0) + 1;
      targets.set(key, n);
      label = t('report.kr_exit.target_no', { no: n });
    }
    return { trade, no, label };
  });
}

export interface OpenAtEnd {
  from: number;
  to: number;
  net: number;
}

// The position still open when the window ended, with what closing it would
// have given: a Talvor position less its fees and funding.
export function openAtEnd(report: ReportPayload): OpenAtEnd | null {
  if (isKorrivaneReport(report)) {
    const open = report.korrivane.open_at_end;
    return open ? { from: open.entry_ts_ms, to: open.exit_ts_ms, net: open.pnl } : null;
  }
  const open = report.open_at_end;
  if (!open) return null;
  const net = open.floating_pnl - open.entry_fee - open.exit_fee_estimate - (open.funding_fee ?? 0);
  return { from: open.entry_ts_ms, to: open.end_ts_ms, net };
}

export interface TradeRow {
  key: string;
  no: number;
  open: boolean;
  side?: 'long' | 'short';
  entry: number;
  // Korrivane: the entry price; Talvor: the first order's price.
  entryPrice: number;
  average?: number;
  orders?: { filled: number; total: number; placed: number | null };
  exit: number | null;
  exitPrice: number;
  size?: number;
  how: string;
  duration: number;
  pnl: number;
  // The span the chart focuses on.
  from: number;
  to: number;
}

function korrivaneRows(report: ReportPayload & { korrivane: NonNullable<ReportPayload['korrivane']> }): TradeRow[] {
  const numbered = numberedTrades(report.korrivane.trades);
  const rows: TradeRow[] = numbered.map(({ trade, no, label }, i) => ({
    key: `t${i}`,
    no,
    open: false,
    side: trade.side,
    entry: trade.entry_ts_ms,
    entryPrice: trade.entry_price,
    exit: trade.exit_ts_ms,
    exitPrice: trade.exit_price,
    size: trade.qty,
    how: label,
    duration: trade.exit_ts_ms - trade.entry_ts_ms,
    pnl: trade.pnl,
    from: trade.entry_ts_ms,
    to: trade.exit_ts_ms,
  }));
  rows.reverse();
  const open = report.korrivane.open_at_end;
  if (open) {
    const own = numbered.find((n) => positionKey(n.trade) === positionKey(open));
    const last = numbered.reduce((max, n) => Math.max(max, n.no), 0);
    rows.unshift({
      key: 'open',
      no: own ? own.no : last + 1,
      open: true,
      side: open.side,
      entry: open.entry_ts_ms,
      entryPrice: open.entry_price,
      exit: null,
      exitPrice: open.exit_price,
      size: open.qty,
      how: t('report.kr_exit.end'),
      duration: open.exit_ts_ms - open.entry_ts_ms,
      pnl: open.pnl,
      from: open.entry_ts_ms,
      to: open.exit_ts_ms,
    });
  }
  return rows;
}

function talvorRows(report: ReportPayload): TradeRow[] {
  const total = report.summary.orders;
  const placedOf = (placed: number | undefined) => (placed && placed > 0 && placed < total ? placed : null);
  // Thousands of trades share a handful of exit reasons: each is looked up once.
  const labels = new Map<string | undefined, string>();
  const how = (reason: string | undefined) => labels.get(reason) ?? labels.set(reason, talvorExitLabel(reason)).get(reason)!;
  const rows: TradeRow[] = report.trades.map((trade) => ({
    key: `t${trade.idx}`,
    no: trade.idx,
    open: false,
    entry: trade.entry_ts_ms,
    entryPrice: trade.first_price ?? trade.entry_price,
    average: trade.entry_price,
    orders: { filled: trade.orders_filled ?? 0, total, placed: placedOf(trade.orders_placed) },
    exit: trade.exit_ts_ms,
    exitPrice: trade.exit_price,
    how: how(trade.exit_reason),
    duration: trade.exit_ts_ms - trade.entry_ts_ms,
    pnl: trade.net_pnl,
    from: trade.entry_ts_ms,
    to: trade.exit_ts_ms,
  }));
  rows.reverse();
  const open = report.open_at_end;
  const tail = openAtEnd(report);
  if (open && tail) {
    rows.unshift({
      key: 'open',
      no: open.idx ?? (report.trades.at(-1)?.idx ?? 0) + 1,
      open: true,
      entry: open.entry_ts_ms,
      entryPrice: open.first_price ?? open.entry_price,
      average: open.entry_price,
      orders: { filled: open.orders_filled ?? 0, total, placed: placedOf(open.orders_placed) },
      exit: null,
      exitPrice: open.end_price,
      how: t('report.kr_exit.end'),
      duration: open.end_ts_ms - open.entry_ts_ms,
      pnl: tail.net,
      from: open.entry_ts_ms,
      to: open.end_ts_ms,
    });
  }
  return rows;
}

export function tradeRows(report: ReportPayload): TradeRow[] {
  return isKorrivaneReport(report) ? korrivaneRows(report) : talvorRows(report);
}

// The price the table's decimals are judged on: the first trade's entry, else
// the open position's, else 1.
export function referencePrice(report: ReportPayload): number {
  if (isKorrivaneReport(report)) {
    return report.korrivane.trades[0]?.entry_price ?? report.korrivane.open_at_end?.entry_price ?? 1;
  }
  return report.trades[0]?.entry_price ?? report.open_at_end?.entry_price ?? 1;
}

export const PAGE_ROWS = 200;

// "Show more": how many rows the next press adds and how many are left.
export function moreRows(total: number, shown: number): { n: number; rest: number } | null {
  const rest = total - shown;
  return rest > 0 ? { n: Math.min(PAGE_ROWS, rest), rest } : null;
}
