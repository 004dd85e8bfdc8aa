// The report summary as data: four head cells and three groups of rows, each
// with its explanation and a small scale. The summary component only draws
// what this gives.

import { formatNumber } from '../i18n/format';
import { t } from '../i18n';
import {
  daysText,
  factorText,
  lotRulesText,
  plain,
  QUOTE,
  reportDay,
  signed,
  tradeDuration,
} from './formats';
import { isKorrivaneReport, reportMetrics, startingCapital, type ReportPayload } from './payload';
import { openAtEnd } from './tradeRows';

export type Tone = 'good' | 'bad' | 'neutral' | 'warn' | 'dim';

export type Scale =
  | { kind: 'bar'; pct: number; color?: 'danger' }
  | { kind: 'zone'; pct: number }
  | { kind: 'mark'; pct: number }
  | { kind: 'segs'; total: number; filled: number }
  | { kind: 'split'; pct: number }
  | { kind: 'sides'; values: number[] }
  | { kind: 'state'; ok: boolean; word: string }
  | { kind: 'none' };

export interface Part {
  text: string;
  tone: Tone;
  word?: string;
}

export interface SummaryRow {
  key: string;
  label: string;
  info: string;
  parts: Part[];
  separator?: '/' | 'dot';
  tone: Tone;
  sub?: string;
  off?: boolean;
  scale: Scale;
}

export interface HeadCell {
  key: string;
  label: string;
  info: string;
  text: string;
  tone: Tone;
  sub?: string;
}

export interface SummaryGroup {
  key: 'risk' | 'trades' | 'execution';
  icon: 'shield' | 'repeat' | 'steps';
  label: string;
  info: string;
  rows: SummaryRow[];
}

export interface Summary {
  head: HeadCell[];
  groups: SummaryGroup[];
  truncated: string;
}

const toneOf = (v: number | null | undefined): Tone => (v == null || !Number.isFinite(v) || v === 0 ? 'neutral' : v > 0 ? 'good' : 'bad');
const clampPct = (pct: number) => Math.min(100, Math.max(0, Number.isFinite(pct) ? pct : 0));
const barPct = (pct: number) => Math.max(1.5, clampPct(pct));
const known = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v);
const lines = (...texts: string[]) => texts.filter(Boolean).join('\n\n');
const money = (v: number) => `${signed(v)} ${QUOTE}`;
const orDash = (v: number | null | undefined): Part => (known(v) ? { text: signed(v), tone: toneOf(v) } : { text: '—', tone: 'dim' });

function single(key: string, label: string, info: string, part: Part, scale: Scale, sub?: string): SummaryRow {
  return { key, label, info, parts: [part], tone: part.tone, scale, sub };
}

function offRow(key: string, label: string, info: string, sub: string): SummaryRow {
  return { key, label, info, parts: [{ text: '—', tone: 'dim' }], tone: 'dim', sub, off: true, scale: { kind: 'none' } };
}

function headCells(report: ReportPayload): HeadCell[] {
  const m = reportMetrics(report);
  const start = startingCapital(report);
  const open = openAtEnd(report);
  const liquidated = m.liquidated === true;
  const perMonth = report.summary.return_pct_per_month;
  let equitySub = t('report.sum.start', { amount: plain(start) });
  if (open) equitySub += ' · ' + t('report.sum.floating', { net: signed(open.net), quote: QUOTE });
  return [
    { key: 'return', label: t('report.sum.return'), info: t('report.sum.info.return'), text: `${signed(m.total_return_pct)}%`, tone: toneOf(m.total_return_pct) },
    {
      key: 'per_month',
      label: t('report.sum.per_month'),
      info: lines(t('report.sum.info.per_month'), liquidated ? t('report.sum.info.per_month_liq') : ''),
      text: liquidated ? '—' : `≈${signed(perMonth)}%`,
      tone: liquidated ? 'dim' : toneOf(perMonth),
    },
    { key: 'net', label: t('report.sum.net'), info: t('report.sum.info.net'), text: money(m.net_profit), tone: toneOf(m.net_profit) },
    {
      key: 'equity',
      label: t('report.sum.equity_end'),
      info: lines(t('report.sum.info.equity'), open ? t('report.sum.info.equity_open') : ''),
      text: `${plain(m.final_equity)} ${QUOTE}`,
      tone: m.final_equity >= start ? 'good' : 'bad',
      sub: equitySub,
    },
  ];
}

function riskRows(report: ReportPayload, spot: boolean): SummaryRow[] {
  const m = reportMetrics(report);
  const kr = isKorrivaneReport(report);
  const s = report.summary;
  const rows: SummaryRow[] = [
    single(
      'drawdown',
      t('report.sum.drawdown'),
      t(kr ? 'report.sum.info.drawdown_kr' : 'report.sum.info.drawdown_grid'),
      { text: `${plain(m.max_drawdown_pct)}%`, tone: 'warn' },
      { kind: 'bar', pct: barPct(m.max_drawdown_pct) },
    ),
  ];
  if (spot) {
    rows.push(offRow('liq', t('report.sum.liq_buffer'), t('report.sum.info.liq_buffer'), t('report.sum.spot_na')));
  } else if (s.mmr) {
    if (m.liquidated) {
      rows.push(
        single(
          'liq',
          t('report.sum.liquidation'),
          t('report.sum.info.liquidation'),
          { text: known(m.liq_ts_ms) ? reportDay(m.liq_ts_ms) : '—', tone: 'bad' },
          { kind: 'bar', pct: 100, color: 'danger' },
          known(m.liq_price) ? t('report.sum.liq_price', { price: plain(m.liq_price, 4) }) : undefined,
        ),
      );
    } else {
      const dist = m.min_liq_dist_pct;
      const tone: Tone = !known(dist) ? 'neutral' : dist < 10 ? 'bad' : dist < 25 ? 'warn' : 'good';
      const rate = ((s.mmr.tiers[0]?.rate ?? 0) + (s.mmr.close_fee ?? 0)) * 100;
      rows.push(
        single(
          'liq',
          t('report.sum.liq_buffer'),
          t('report.sum.info.liq_buffer'),
          { text: known(dist) ? `${plain(dist, 1)}%` : '—', tone },
          known(dist) ? { kind: 'zone', pct: clampPct(dist) } : { kind: 'none' },
          s.mmr_fallback ? t('report.sum.mmr_fallback') : t('report.sum.mmr_rate', { rate: plain(rate, 2) }),
        ),
      );
    }
  }
  if (!kr) {
    const load = s.peak_load_pct;
    const filled = s.peak_orders_filled;
    let scale: Scale = { kind: 'none' };
    if (known(filled) && s.orders >= 1 && s.orders <= 12) scale = { kind: 'segs', total: s.orders, filled };
    else if (known(load)) scale = { kind: 'bar', pct: barPct(load) };
    rows.push(
      single(
        'peak_load',
        t('report.sum.peak_load'),
        t('report.sum.info.peak_load'),
        { text: known(load) ? `${plain(load, 1)}%` : '—', tone: 'warn' },
        scale,
        known(filled) ? t('report.sum.peak_orders', { filled: formatNumber(filled), orders: formatNumber(s.orders) }) : undefined,
      ),
    );
  }
  rows.push(
    single(
      'recovery',
      t('report.sum.recovery'),
      t('report.sum.info.recovery'),
      { text: factorText(m.recovery_factor), tone: m.recovery_factor >= 1.5 ? 'good' : m.recovery_factor < 0 ? 'bad' : 'neutral' },
      { kind: 'mark', pct: clampPct((m.recovery_factor / 3) * 100) },
    ),
  );
  return rows;
}

function tradeGroupRows(report: ReportPayload): SummaryRow[] {
  const m = reportMetrics(report);
  const s = report.summary;
  const kr = isKorrivaneReport(report) ? report.korrivane : null;
  const any = m.closed_trades > 0;
  const scaled = (scale: Scale): Scale => (any ? scale : { kind: 'none' });
  const open = openAtEnd(report);
  const rows: SummaryRow[] = [
    single(
      'trades',
      t('report.sum.trades_count'),
      lines(t('report.sum.info.trades'), kr ? t('report.sum.info.trades_kr') : ''),
      { text: formatNumber(m.closed_trades), tone: 'neutral' },
      { kind: 'none' },
      open ? t('report.sum.open_one') : undefined,
    ),
    single(
      'win_rate',
      t('report.sum.win_rate'),
      t('report.sum.info.win_rate'),
      { text: `${plain(m.win_rate_pct)}%`, tone: 'neutral' },
      scaled({ kind: 'split', pct: clampPct(m.win_rate_pct) }),
    ),
  ];
  const noLosses = kr !== null && m.gross_loss === 0 && m.gross_profit > 0;
  rows.push(
    single(
      'profit_factor',
      t('report.sum.profit_factor'),
      t('report.sum.info.profit_factor'),
      { text: noLosses ? t('report.sum.no_losses') : factorText(m.profit_factor), tone: m.gross_profit >= m.gross_loss ? 'good' : 'bad' },
      scaled({ kind: 'sides', values: [-m.gross_loss, m.gross_profit] }),
      `${signed(m.gross_profit)} / ${signed(-m.gross_loss)}`,
    ),
  );
  rows.push({
    key: 'avg',
    label: t('report.sum.avg'),
    info: t('report.sum.info.avg'),
    parts: [orDash(s.avg_win), orDash(s.avg_loss)],
    separator: '/',
    tone: 'neutral',
    scale: scaled({ kind: 'sides', values: [s.avg_loss ?? 0, s.avg_win ?? 0] }),
  });
  rows.push({
    key: 'best_worst',
    label: t('report.sum.best_worst'),
    info: t('report.sum.info.best_worst'),
    parts: [orDash(s.best_trade), orDash(s.worst_trade)],
    separator: '/',
    tone: 'neutral',
    scale: scaled({ kind: 'sides', values: [s.worst_trade ?? 0, s.best_trade ?? 0] }),
  });
  const longest = m.max_trade_days;
  const avgDays = known(s.avg_trade_ms) ? s.avg_trade_ms / 86_400_000 : null;
  rows.push(
    single(
      'avg_time',
      t('report.sum.avg_time'),
      t('report.sum.info.avg_time'),
      { text: tradeDuration(s.avg_trade_ms), tone: 'neutral' },
      scaled(avgDays !== null && known(longest) && longest > 0 ? { kind: 'bar', pct: barPct((avgDays / longest) * 100) } : { kind: 'none' }),
      known(longest) && longest > 0 ? t('report.sum.longest', { duration: daysText(longest) }) : undefined,
    ),
  );
  if (kr) {
    const longs = kr.entries.filter((e) => e.side === 'long').length;
    const shorts = kr.entries.filter((e) => e.side === 'short').length;
    const stops = kr.trades.filter((tr) => tr.reason === 'stop').length;
    rows.push({
      key: 'long_short',
      label: t('report.sum.long_short'),
      info: t('report.sum.info.long_short'),
      parts: [
        { text: formatNumber(longs), tone: 'neutral', word: t('report.sum.long') },
        { text: formatNumber(shorts), tone: 'neutral', word: t('report.sum.short') },
      ],
      separator: '/',
      tone: 'neutral',
      sub: t('report.sum.stop_closed', { n: formatNumber(stops) }),
      scale: scaled(longs + shorts > 0 ? { kind: 'split', pct: (longs / (longs + shorts)) * 100 } : { kind: 'none' }),
    });
  }
  return rows;
}

function executionRows(report: ReportPayload, spot: boolean): SummaryRow[] {
  const m = reportMetrics(report);
  const s = report.summary;
  const kr = isKorrivaneReport(report);
  const rows: SummaryRow[] = [];
  const counted = (n: number | undefined, key: string): Part => ({ text: t(key, { n: formatNumber(n ?? 0) }), tone: (n ?? 0) > 0 ? 'warn' : 'good' });
  const overall = (parts: Part[]): Tone => (parts.some((p) => p.tone === 'warn') ? 'warn' : 'good');

  if (spot) {
    rows.push(offRow('margin', t('report.sum.margin_short'), t('report.sum.info.margin'), t('report.sum.spot_na')));
  } else if (s.mmr) {
    const parts = [counted(m.margin_skips, 'report.sum.skipped')];
    if (!kr) parts.push(counted(m.grid_cut, 'report.sum.cut'));
    const tone = overall(parts);
    rows.push({
      key: 'margin',
      label: t('report.sum.margin_short'),
      info: t('report.sum.info.margin'),
      parts,
      separator: 'dot',
      tone,
      scale: { kind: 'state', ok: tone === 'good', word: t(tone === 'good' ? 'report.sum.margin_ok' : 'report.sum.margin_bad') },
    });
  }
  if (!s.lot) {
    const why = s.lot_fallback ? t('report.sum.lot_fallback') : t('report.sum.lot_none');
    rows.push(offRow('lot', t('report.sum.lot'), why, ''));
  } else {
    const parts = [counted(m.lot_skips, 'report.sum.skipped')];
    parts.push(kr ? counted(m.targets_cut, 'report.sum.cut_targets') : counted(m.lot_cut, 'report.sum.cut'));
    const tone = overall(parts);
    rows.push({
      key: 'lot',
      label: t('report.sum.lot'),
      info: t('report.sum.info.lot'),
      parts,
      separator: 'dot',
      tone,
      sub: lotRulesText(s.lot),
      scale: { kind: 'state', ok: tone === 'good', word: t(tone === 'good' ? 'report.sum.lot_ok' : 'report.sum.lot_bad') },
    });
  }
  return rows;
}

export function reportSummary(report: ReportPayload, spot: boolean): Summary {
  const shown = isKorrivaneReport(report) ? report.korrivane.trades.length : report.trades.length;
  return {
    head: headCells(report),
    groups: [
      { key: 'risk', icon: 'shield', label: t('report.sum.risk'), info: t('report.sum.info.risk'), rows: riskRows(report, spot) },
      { key: 'trades', icon: 'repeat', label: t('report.sum.trades'), info: t('report.sum.info.trades_group'), rows: tradeGroupRows(report) },
      { key: 'execution', icon: 'steps', label: t('report.sum.execution'), info: t('report.sum.info.execution'), rows: executionRows(report, spot) },
    ],
    truncated: report.truncated
      ? t('report.sum.truncated', { total: formatNumber(report.summary.trades_total), shown: formatNumber(shown) })
      : '',
  };
}
