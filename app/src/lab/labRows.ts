// The Lab tab's rows: one shape for the user's favourites and for entries of
// the shared library, how their pages are joined, and what each cell reads.

import { t } from '../i18n';
import { formatNumber } from '../i18n/format';
import { MINUS, plain } from '../report/formats';
import { short, filtersLine } from '../strategy/filterTexts';
import { savedTargets } from '../strategy/korrivaneForm';
import { isRecord, numberOf } from '../strategy/numbers';
import { readSavedFilters } from '../strategy/savedFilters';

export type LabScope = 'mine' | 'public';

export interface LabRow {
  id: number;
  symbol: string;
  strategy: 'talvor' | 'korrivane';
  candles: 'heikin_ashi' | 'japanese';
  timeframe: string | null;
  days: number;
  params: Record<string, unknown>;
  money: number | null;
  moneyPerMonth: number | null;
  share: number | null;
  sharePerMonth: number | null;
  winRate: number | null;
  drawdown: number | null;
  mine: boolean;
  oldModel: boolean;
  listId: number | null;
}

// What the account site sends: a favourite of the user's own Lab…
export interface Favorite {
  favorite_id: number;
  symbol: string;
  strategy_id?: string | null;
  candle_type?: string | null;
  timeframe?: string | null;
  optimization_period_days: number;
  params?: unknown;
  snapshotted_net_profit?: number | null;
  snapshotted_win_rate_pct?: number | null;
  snapshotted_max_drawdown_pct?: number | null;
  current_net_profit?: number | null;
  current_win_rate_pct?: number | null;
  current_max_drawdown_pct?: number | null;
  favorited_at?: string | null;
  lab_list_id?: number | null;
}

// …and an entry of the shared library.
export interface LibraryEntry {
  favorite_id: number;
  symbol: string;
  timeframe?: string | null;
  optimization_period_days: number;
  params?: unknown;
  net_profit?: number | null;
  profit_per_month?: number | null;
  return_pct?: number | null;
  return_pct_per_month?: number | null;
  win_rate_pct?: number | null;
  max_drawdown_pct?: number | null;
  is_mine?: boolean | null;
}

export interface RowsPage<T> {
  data?: T[] | null;
  meta?: unknown;
}

// Sweeps before this moment filled the take-profit inside a bar too
// optimistically, so results saved before it may be overstated.
export const OLD_MODEL_BEFORE_MS = Date.UTC(2026, 8, 5);

const perMonth = (value: number | null, days: number) => (value === null || days <= 0 ? null : (value * 30) / days);

export function rowFromFavorite(f: Favorite): LabRow {
  const strategy = f.strategy_id === 'korrivane' ? 'korrivane' : 'talvor';
  const params = isRecord(f.params) ? f.params : {};
  const days = f.optimization_period_days;
  const money = numberOf(f.current_net_profit) ?? numberOf(f.snapshotted_net_profit);
  const budget = numberOf(strategy === 'korrivane' ? params.kr_margin : params.dca_budget_usdt);
  const share = money !== null && budget !== null && budget > 0 ? (money / budget) * 100 : null;
  const saved = f.favorited_at ? Date.parse(f.favorited_at) : NaN;
  return {
    id: f.favorite_id,
    symbol: f.symbol,
    strategy,
    candles: f.candle_type === 'HA' ? 'heikin_ashi' : 'japanese',
    timeframe: f.timeframe ?? null,
    days,
    params,
    money,
    moneyPerMonth: perMonth(money, days),
    share,
    sharePerMonth: perMonth(share, days),
    winRate: numberOf(f.current_win_rate_pct) ?? numberOf(f.snapshotted_win_rate_pct),
    drawdown: numberOf(f.current_max_drawdown_pct) ?? numberOf(f.snapshotted_max_drawdown_pct),
    mine: true,
    oldModel: Number.isFinite(saved) && saved < OLD_MODEL_BEFORE_MS,
    listId: f.lab_list_id ?? null,
  };
}

export function rowFromLibrary(e: LibraryEntry): LabRow {
  return {
    id: e.favorite_id,
    symbol: e.symbol,
    strategy: 'talvor',
    candles: 'japanese',
    timeframe: e.timeframe ?? null,
    days: e.optimization_period_days,
    params: isRecord(e.params) ? e.params : {},
    money: numberOf(e.net_profit),
    moneyPerMonth: numberOf(e.profit_per_month),
    share: numberOf(e.return_pct),
    sharePerMonth: numberOf(e.return_pct_per_month),
    winRate: numberOf(e.win_rate_pct),
    drawdown: numberOf(e.max_drawdown_pct),
    mine: e.is_mine === true,
    oldModel: false,
    listId: null,
  };
}

// The reply's `meta.last_page`, 1 when the site leaves it out.
export function lastPageOf(meta: unknown): number {
  const last = isRecord(meta) ? numberOf(meta.last_page) : null;
  return last !== null && last >= 1 ? last : 1;
}

// A further page adds only the rows not shown yet: the site orders by a time
// that can change between two pages, so a row may come again.
export function appendPage(shown: readonly LabRow[], page: readonly LabRow[]): LabRow[] {
  const ids = new Set(shown.map((r) => r.id));
  const out = [...shown];
  for (const row of page) {
    if (ids.has(row.id)) continue;
    ids.add(row.id);
    out.push(row);
  }
  return out;
}

// A user without favourites meets the library instead, once: on the tab's
// first load, when the own scope came back empty without a list filter.
export function fallsBackToPublic(firstLoad: boolean, scope: LabScope, filter: unknown, rows: number): boolean {
  return firstLoad && scope === 'mine' && filter === 'all' && rows === 0;
}

// ---- Cell texts ----

export function paramText(params: Record<string, unknown>, key: string): string {
  return short(params[key]);
}

export function shapeText(params: Record<string, unknown>): string {
  const power = numberOf(params.dca_power_coef);
  if (power !== null && power !== 0) return `^${short(power)}`;
  return short(params.dca_log_coef);
}

export function entryText(row: LabRow): string {
  if (row.strategy === 'korrivane') return korrivaneEntry(row);
  const filters = readSavedFilters(row.params);
  return filters.length > 0 ? filtersLine(filters, row.timeframe) : t('lab.entry_cycles');
}

function korrivaneEntry(row: LabRow): string {
  const p = row.params;
  const line = typeof p.kr_line_type === 'string' && p.kr_line_type !== '' ? p.kr_line_type.toUpperCase() : 'SMA';
  const parts = [`${line} ${short(p.sma_period)} ±${short(p.band_pct)}%`];
  if (row.candles === 'heikin_ashi') parts.push('HA');
  if (p.kr_sides === 'long_only' || p.kr_sides === 'short_only') parts.push(t(`kr.res.sides.${p.kr_sides}`));
  parts.push(t(p.kr_first_entry === 'any_signal' ? 'lab.kr_first.any_signal' : 'lab.kr_first.flip_only'));
  return parts.join(' · ');
}

export function exitText(row: LabRow): string {
  const p = row.params;
  if (row.strategy === 'korrivane') {
    const targets = savedTargets(p.kr_targets).map((x) => `+${short(x.price_pct)}/${short(x.size_pct)}%`);
    const stop = t('lab.exit_stop', { pct: short(p.stop_pct) });
    return targets.length > 0 ? `${targets.join(' ')} · ${stop}` : stop;
  }
  let exit: string;
  if (p.dca_exit_mode === 'trailing') {
    const act = short(p.dca_trail_activation_pct);
    const dist = short(p.dca_trail_distance_pct);
    exit = act === dist ? t('lab.exit_trail', { act }) : t('lab.exit_trail_split', { act, dist });
  } else {
    // A saved row without its take reads as an absent value, not as "—%".
    const take = short(p.dca_tp_pct);
    exit = take === '—' ? take : `${take}%`;
  }
  return p.dca_exit_base === 'breakeven' ? t('lab.exit_from_breakeven', { exit }) : exit;
}

// The tool tip of the exit: from which price it is measured.
export function exitBaseText(row: LabRow): string {
  if (row.strategy === 'korrivane') return '';
  return t(row.params.dca_exit_base === 'breakeven' ? 'sweep.exit_base.breakeven' : 'sweep.exit_base.average');
}

const money = (value: number, decimals: { min: number; max: number }) =>
  `${formatNumber(value, { minimumFractionDigits: decimals.min, maximumFractionDigits: decimals.max }).replace(/^-/, MINUS)} USDT`;

export function returnText(row: LabRow): string {
  if (row.share !== null) return `${plain(row.share, 1)}%`;
  if (row.money !== null) return money(row.money, { min: 0, max: 2 });
  return '—';
}

export function perMonthText(row: LabRow): string {
  if (row.sharePerMonth !== null) return `≈${plain(row.sharePerMonth, 1)}%`;
  if (row.moneyPerMonth !== null) return `≈${money(row.moneyPerMonth, { min: 2, max: 2 })}`;
  return '—';
}

export function pctText(value: number | null): string {
  return value === null ? '—' : `${plain(value, 1)}%`;
}

// Results at or above zero read as gains.
export function tone(value: number | null): 'up' | 'down' | '' {
  if (value === null) return '';
  return value >= 0 ? 'up' : 'down';
}

export function returnTone(row: LabRow): 'up' | 'down' | '' {
  return tone(row.share ?? row.money);
}

export function perMonthTone(row: LabRow): 'up' | 'down' | '' {
  return tone(row.sharePerMonth ?? row.moneyPerMonth);
}

// Whether a row stays in the table under a list filter.
export function inFilter(listId: number | null, filter: 'all' | 'none' | number): boolean {
  if (filter === 'all') return true;
  return filter === 'none' ? listId === null : listId === filter;
}
