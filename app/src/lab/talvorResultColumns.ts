// The columns of a Talvor sweep's results: one per swept entry parameter
// (by slot, or per filter instance when the job swept them so), the exit and
// grid axes, then the results. Each column's key is the key the server sorts by.

import { t } from '../i18n';
import { readEntry } from '../strategy/entry';
import { KIND_PARAMS, type FilterKind, type FormFilter } from '../strategy/filters';
import { numberOf } from '../strategy/numbers';
import { timeframeLabel } from '../lib/timeframes';
import { marketOf } from '../lib/symbols';
import { lotRulesText } from '../report/formats';
import type { RowView } from '../stores/sweep';
import { countsCell, DASH, filledText, fixed, holdoutCell, liqCell, num, pct, shortNum, toneOf } from './resultCells';
import type { TalvorFacts } from './talvorResultFacts';

export interface ResultColumn {
  key: string;
  header: string;
  hint?: string;
  // The entry card a column belongs to (from 1), for the group header.
  group?: number;
  pinned?: boolean;
  // Words rather than a figure: set flush left, where figures are flush right.
  text?: boolean;
  value(row: RowView): string;
  tone?(row: RowView): 'up' | 'down' | null;
}

type Head = { key: string } | { text: string };
const col = (key: string): Head => ({ key: `sweep.results.col.${key}` });
const lit = (text: string): Head => ({ text });
const headText = (head: Head) => ('key' in head ? t(head.key) : head.text);

// Per kind and parameter: the slot header, the per-instance header and a tool tip.
const ENTRY_HEADS: Record<FilterKind, { slot: Head; own: Head; hint?: string }[]> = {
  rsi: [{ slot: lit('RSI'), own: col('period') }, { slot: col('entry_below'), own: col('entry_below') }],
  macd: [
    { slot: col('macd_fast'), own: col('fast'), hint: 'macd_fast' },
    { slot: col('macd_slow'), own: col('slow'), hint: 'macd_slow' },
    { slot: col('macd_signal'), own: col('signal'), hint: 'macd_signal' },
    { slot: col('macd_hist'), own: col('macd_hist'), hint: 'macd_hist' },
  ],
  stoch: [
    { slot: col('stoch_k'), own: lit('%K'), hint: 'stoch_k' },
    { slot: col('stoch_smooth'), own: col('smooth'), hint: 'stoch_smooth' },
    { slot: lit('%K<'), own: col('entry_below') },
  ],
  sma: [{ slot: lit('SMA↑'), own: col('period') }],
  roc: [{ slot: lit('RoC'), own: col('period') }, { slot: col('entry_below'), own: col('entry_below') }],
  atr_pct: [{ slot: lit('ATR%'), own: col('period') }, { slot: col('entry_below'), own: col('entry_below') }],
  dump: [{ slot: lit('DUMP'), own: col('drop') }],
  turtle: [{ slot: lit('Turtle'), own: col('period') }, { slot: col('amp'), own: col('amp'), hint: 'turtle_amp' }],
  adx: [{ slot: lit('ADX'), own: col('period') }, { slot: col('entry_below'), own: col('entry_below') }],
};

const INTEGER_FORMS = new Set(['period', 'fast', 'slow', 'signal', 'k_period', 'smooth']);

// The row's entry filters, read once per row.
const rowFilters = new WeakMap<RowView, FormFilter[]>();
function filtersOf(row: RowView): FormFilter[] {
  let list = rowFilters.get(row);
  if (!list) {
    list = readEntry(row.entry, { rsi_period: row.rsi_period, rsi_entry: row.rsi_entry });
    rowFilters.set(row, list);
  }
  return list;
}

function nthOfKind(row: RowView, kind: FilterKind, n: number): FormFilter | null {
  return filtersOf(row).filter((f) => f.kind === kind)[n - 1] ?? null;
}

function paramText(filter: FormFilter | null, form: string): string {
  const value = filter ? numberOf(filter[form]) : null;
  if (value === null) return DASH;
  return INTEGER_FORMS.has(form) ? num(Math.round(value), 0) : shortNum(value);
}

function entryColumns(facts: TalvorFacts): ResultColumn[] {
  const out: ResultColumn[] = [];
  const seen = new Map<FilterKind, number>();
  facts.cards.forEach((card, index) => {
    const n = (seen.get(card.kind) ?? 0) + 1;
    seen.set(card.kind, n);
    const params = KIND_PARAMS[card.kind];
    if (!facts.perInstance) {
      params.forEach((param, k) => {
        const head = ENTRY_HEADS[card.kind][k]!;
        out.push({
          key: param.flat,
          header: headText(head.slot),
          hint: head.hint ? t(`sweep.results.col_hint.${head.hint}`) : undefined,
          value: (row) => paramText(nthOfKind(row, card.kind, 1), param.form),
        });
      });
      return;
    }
    const i = index + 1;
    if (card.tfs.length > 1) {
      out.push({
        key: `e${i}_tf`,
        header: t(card.kind === 'dump' ? 'sweep.results.col.window' : 'sweep.results.col.tf'),
        hint: t('sweep.results.col_hint.tf'),
        group: i,
        text: true,
        value: (row) => timeframeLabel(nthOfKind(row, card.kind, n)?.tf ?? facts.interval),
      });
    }
    params.forEach((param, k) => {
      const head = ENTRY_HEADS[card.kind][k]!;
      const above = card.above === true && k === params.length - 1 && (card.kind === 'atr_pct' || card.kind === 'adx');
      out.push({
        key: `e${i}_p${k + 1}`,
        header: above ? t('sweep.results.col.entry_above') : headText(head.own),
        hint: head.hint ? t(`sweep.results.col_hint.${head.hint}`) : undefined,
        group: i,
        value: (row) => paramText(nthOfKind(row, card.kind, n), param.form),
      });
    });
  });
  return out;
}

function exitColumns(facts: TalvorFacts): ResultColumn[] {
  const plain = (key: string, header: string, hint?: string): ResultColumn => ({
    key,
    header: t(`sweep.results.col.${header}`),
    hint: hint ? t(`sweep.results.col_hint.${hint}`) : undefined,
    value: (row) => shortCell(row[key]),
  });
  if (facts.exitMode === 'fixed') return [plain('tp_pct', 'tp')];
  if (facts.trailLinked) return [plain('trail_activation_pct', 'trail')];
  return [plain('trail_activation_pct', 'trail_arm', 'trail_arm'), plain('trail_distance_pct', 'trail_gap')];
}

const shortCell = (value: unknown) => {
  const n = numberOf(value);
  return n === null ? DASH : shortNum(n);
};

function perMonth(row: RowView, days: number | null): string {
  const total = numberOf(row.total_return_pct);
  if (total === null || days === null) return DASH;
  return `≈${num((total / days) * 30, 1)}%`;
}

function shapeCell(row: RowView, facts: TalvorFacts): string {
  const shape = row.grid_shape === 'power' || row.grid_shape === 'offset' ? row.grid_shape : facts.gridShape;
  return shape === 'power' ? `^${shortCell(row.power_coef)}` : shortCell(row.log_coef);
}

export function talvorColumns(facts: TalvorFacts, narrow: boolean): ResultColumn[] {
  const spot = marketOf(facts.symbol) === 'spot';
  const hint = (key: string) => t(`sweep.results.col_hint.${key}`);
  const res = (key: string, header: string, value: (row: RowView) => string, extra: Partial<ResultColumn> = {}): ResultColumn => ({
    key,
    header: t(`sweep.results.col.${header}`),
    value,
    ...extra,
  });
  const total = res('total_return_pct', 'total_return', (r) => pct(r.total_return_pct, 1), { tone: (r) => toneOf(r.total_return_pct) });
  const month = res('net_profit', 'per_month', (r) => perMonth(r, facts.days), { tone: (r) => toneOf(r.total_return_pct) });
  const days = filledText('units.days_abbr', 'n');
  const lotHint = facts.lot ? t('sweep.results.col_hint.lot', { rules: lotRulesText(facts.lot) }) : t('sweep.results.col_hint.lot_none');
  const middle: ResultColumn[] = [
    res('orders', 'orders', (r) => shortCell(r.orders), { hint: hint('orders') }),
    res('coverage_pct', 'coverage', (r) => shortCell(r.coverage_pct), { hint: hint('coverage') }),
    res('multiplier_pct', 'multiplier', (r) => shortCell(r.multiplier_pct), { hint: hint('multiplier') }),
    res('log_coef', 'shape', (r) => shapeCell(r, facts)),
  ];
  const results: ResultColumn[] = [
    res('closed_trades', 'trades', (r) => shortCell(r.closed_trades)),
    res('win_rate_pct', 'win_rate', (r) => pct(r.win_rate_pct, 0), { hint: hint('win_rate') }),
    res('profit_factor', 'profit_factor', (r) => fixed(r.profit_factor, 2), { hint: hint('profit_factor') }),
    res('max_drawdown_pct', 'drawdown', (r) => pct(r.max_drawdown_pct, 1)),
    res('max_trade_days', 'max_trade', (r) => {
      const n = numberOf(r.max_trade_days);
      return n === null ? DASH : days(num(n, 1));
    }),
    res('open_trade_days', 'open_days', (r) => {
      const n = numberOf(r.open_trade_days);
      return n === null || n === 0 ? DASH : shortNum(n);
    }, { hint: hint('open_days') }),
    res('open_trade_pnl_pct', 'open_pnl', (r) => {
      const n = numberOf(r.open_trade_pnl_pct);
      return n === null ? DASH : n === 0 ? '0' : pct(n, 1);
    }, { hint: hint('open_pnl') }),
    res('min_liq_dist_pct', 'liq_dist', liqCell, { hint: spot ? t('sweep.results.filters.idle.spot') : hint('liq_dist') }),
    res('margin_skips', 'margin', (r) => countsCell(r.margin_skips, r.grid_cut), { hint: spot ? t('sweep.results.filters.idle.spot') : hint('margin') }),
    res('lot_skips', 'lot', (r) => countsCell(r.lot_skips, r.lot_cut), { hint: lotHint }),
    res('oos_return_pct', 'oos', holdoutCell, { hint: hint('oos'), tone: (r) => toneOf(r.oos_return_pct) }),
    res('recovery_factor', 'recovery', (r) => fixed(r.recovery_factor, 2), { hint: hint('recovery') }),
  ];
  const head = narrow ? [{ ...month, pinned: true }, { ...total, pinned: true }] : [];
  const tail = narrow ? results : [total, month, ...results];
  return [...head, ...entryColumns(facts), ...exitColumns(facts), ...middle, ...tail];
}

export interface GroupCell {
  label: string;
  span: number;
}

// The header row above the columns: one cell per run of columns of one card,
// named by the card; pinned columns stand alone.
export function groupCells(columns: readonly ResultColumn[], names: readonly string[]): GroupCell[] | null {
  if (!columns.some((c) => c.group !== undefined)) return null;
  const out: (GroupCell & { group?: number })[] = [];
  for (const c of columns) {
    const last = out[out.length - 1];
    if (last && !c.pinned && c.group !== undefined && last.group === c.group) last.span++;
    else out.push({ label: c.group !== undefined ? (names[c.group - 1] ?? '') : '', span: 1, group: c.pinned ? undefined : c.group });
  }
  return out.map(({ label, span }) => ({ label, span }));
}

// Whether a column starts a new group (and so a separator).
export function startsGroup(columns: readonly ResultColumn[], index: number): boolean {
  return index > 0 && columns[index]!.group !== columns[index - 1]!.group;
}
