// What the Korrivane results need: the job's facts, the table's columns with
// the keys the server sorts by, and a row as a Lab favourite (its parameters,
// its identity key and the record `lab_save` sends).

import { t } from '../i18n';
import { lotRulesText } from '../report/formats';
import type { LotRules } from '../report/payload';
import { savedTargets } from '../strategy/korrivaneForm';
import { isRecord, numberOf } from '../strategy/numbers';
import { parseTf, savedTf } from '../strategy/timeframes';
import type { JobView, RowView, TargetSet } from '../stores/sweep';
import { countsCell, DASH, daysBetween, fixed, holdoutCell, liqCell, pct, shortNum, toneOf } from './resultCells';
import { jobRequest } from './sweepJobs';
import type { FavoriteRecord } from './talvorLabRow';
import type { ResultColumn } from './talvorResultColumns';

export const KORRIVANE_PAGE = 50;

export interface KorrivaneFacts {
  symbol: string;
  interval: string;
  fromMs: number | null;
  toMs: number | null;
  insampleEnd: number | null;
  days: number | null;
  margin: number;
  leverage: number;
  oosPct: number;
  rowRules: number;
  lot: LotRules | null;
  lotFallback: boolean;
}

function readLot(value: unknown): LotRules | null {
  if (!isRecord(value)) return null;
  const step = numberOf(value.qty_step);
  const min = numberOf(value.min_qty);
  return step === null || min === null ? null : { qty_step: step, min_qty: min, min_notional: numberOf(value.min_notional) };
}

export function korrivaneFacts(job: JobView): KorrivaneFacts {
  const request = jobRequest(job) ?? {};
  const fromMs = numberOf(job.data_from_ms) ?? numberOf(request.from_ms);
  const toMs = numberOf(request.to_ms) ?? numberOf(job.to_ms);
  const insampleEnd = numberOf(job.insample_to_ms);
  return {
    symbol: typeof request.symbol === 'string' ? request.symbol : '',
    interval: typeof request.interval === 'string' ? request.interval : '',
    fromMs,
    toMs,
    insampleEnd,
    days: daysBetween(fromMs, insampleEnd ?? toMs),
    margin: numberOf(request.margin) ?? 0,
    leverage: numberOf(request.leverage) ?? 1,
    oosPct: numberOf(request.oos_pct) ?? 0,
    rowRules: numberOf(request.row_rules ?? job.row_rules) ?? 0,
    lot: readLot(request.lot ?? job.lot),
    lotFallback: (request.lot_fallback ?? job.lot_fallback) === true,
  };
}

// The notes about rules the job was computed under, as catalogue keys.
export function korrivaneNotes(facts: KorrivaneFacts): string[] {
  const out: string[] = [];
  if (facts.oosPct > 0 && facts.rowRules < 1) out.push('kr.res.old_holdout');
  if (facts.leverage > 1 && facts.rowRules < 2) out.push('sweep.results.no_liq_rules');
  else if (facts.rowRules < 3) out.push('sweep.results.no_margin_rules');
  else if (facts.rowRules < 4) out.push('sweep.results.no_lot_rules');
  else if (facts.lotFallback) out.push('sweep.results.lot_fallback');
  return out;
}

export function targetsText(set: TargetSet | undefined): string {
  if (!set || set.length === 0) return t('kr.res.no_targets');
  return set.map((target) => `+${shortNum(target.price_pct)}/${shortNum(target.size_pct)}%`).join(' ');
}

function sidesText(value: unknown): string {
  if (value === 'both' || value === 'long_only' || value === 'short_only') return t(`kr.res.sides.${value}`);
  return typeof value === 'string' ? value : DASH;
}

// The columns that react to a click, by the key the server sorts them by.
export const KORRIVANE_SORTS = new Set(['profit', 'trades', 'win_rate', 'drawdown', 'profit_factor', 'liq_dist', 'margin', 'lot']);

const TEXT: Partial<ResultColumn> = { text: true };

export function korrivaneColumns(facts: KorrivaneFacts, sets: readonly TargetSet[]): ResultColumn[] {
  const head = (id: string) => t(`kr.res.col.${id}`);
  const lotHint = facts.lot ? t('kr.res.lot_hint', { rules: lotRulesText(facts.lot) }) : t('sweep.results.col_hint.lot_none');
  const col = (key: string, id: string, value: (row: RowView) => string, extra: Partial<ResultColumn> = {}): ResultColumn => ({
    key,
    header: head(id),
    value,
    ...extra,
  });
  return [
    col('line', 'line', (r) => (typeof r.line_type === 'string' ? r.line_type : 'sma').toUpperCase(), TEXT),
    col('sma', 'sma', (r) => fixed(r.sma_period, 0)),
    col('band', 'band', (r) => (numberOf(r.band_pct) === null ? DASH : `±${shortNum(numberOf(r.band_pct)!)}%`)),
    col('stop', 'stop', (r) => (numberOf(r.stop_pct) === null ? DASH : `${shortNum(numberOf(r.stop_pct)!)}%`)),
    col('sides', 'sides', (r) => sidesText(r.sides), TEXT),
    col('candles', 'candles', (r) => (r.candle_type === 'heikin_ashi' ? 'HA' : t('tabs.config.candles_plain')), TEXT),
    col('targets', 'targets', (r) => targetsText(sets[numberOf(r.target_set) ?? -1]), TEXT),
    col('profit', 'return', (r) => pct(r.total_return_pct, 2), { tone: (r) => toneOf(r.total_return_pct) }),
    col('trades', 'trades', (r) => fixed(r.closed_trades, 0)),
    col('win_rate', 'win', (r) => pct(r.win_rate_pct, 0)),
    col('drawdown', 'dd', (r) => pct(r.max_drawdown_pct, 1)),
    col('profit_factor', 'pf', (r) => fixed(r.profit_factor, 2)),
    col('liq_dist', 'liq', liqCell, { hint: t('sweep.results.col_hint.liq_dist') }),
    col('margin', 'margin', (r) => fixed(r.margin_skips, 0), { hint: t('kr.res.margin_hint') }),
    col('lot', 'lot', (r) => countsCell(r.lot_skips, r.targets_cut), { hint: lotHint }),
    col('oos', 'oos', holdoutCell, { hint: t('kr.res.oos_hint'), tone: (r) => toneOf(r.oos_return_pct) }),
  ];
}

const round6 = (value: unknown) => Number((numberOf(value) ?? 0).toFixed(6)) + 0;

interface Identity {
  sma: unknown;
  band: unknown;
  stop: unknown;
  sides: string;
  candles: string;
  line: string;
  first: string;
  targets: TargetSet;
}

function identityKey(id: Identity): string {
  const numbers = [id.sma, id.band, id.stop].map(round6).join('|');
  const targets = id.targets.map((x) => `${round6(x.price_pct)}/${round6(x.size_pct)}`).join(',');
  return `${numbers}|${[id.sides, id.candles, id.line, id.first].join('|')}|${targets}`;
}

const rowTargets = (row: RowView, sets: readonly TargetSet[]) => sets[numberOf(row.target_set) ?? -1] ?? [];
const rowLine = (row: RowView) => (row.line_type === 'hma' ? 'hma' : 'sma');
const rowFirst = (row: RowView) => (typeof row.first_entry === 'string' ? row.first_entry : 'any_signal');
const rowCandles = (row: RowView) => (row.candle_type === 'heikin_ashi' ? 'heikin_ashi' : 'japanese');

export function korrivaneRowKey(row: RowView, sets: readonly TargetSet[]): string {
  return identityKey({
    sma: row.sma_period,
    band: row.band_pct,
    stop: row.stop_pct,
    sides: typeof row.sides === 'string' ? row.sides : 'both',
    candles: rowCandles(row),
    line: rowLine(row),
    first: rowFirst(row),
    targets: rowTargets(row, sets),
  });
}

// A favourite's candles: the account site may hold "HA" or the series' own
// name; both are Heikin-Ashi, so a row saved from here is found again.
const favouriteCandles = (value: unknown) => (value === 'HA' || value === 'heikin_ashi' ? 'heikin_ashi' : 'japanese');

export function savedKorrivaneKeys(favorites: readonly FavoriteRecord[], facts: KorrivaneFacts): Map<string, number> {
  const out = new Map<string, number>();
  const tf = parseTf(facts.interval);
  for (const f of favorites) {
    if (f.strategy_id !== 'korrivane' || f.symbol !== facts.symbol || parseTf(f.timeframe) !== tf || f.optimization_period_days !== facts.days) continue;
    const p = isRecord(f.params) ? f.params : {};
    const key = identityKey({
      sma: p.sma_period,
      band: p.band_pct,
      stop: p.stop_pct,
      sides: typeof p.kr_sides === 'string' ? p.kr_sides : 'both',
      candles: favouriteCandles(f.candle_type),
      line: p.kr_line_type === 'hma' ? 'hma' : 'sma',
      first: p.kr_first_entry === 'flip_only' ? 'flip_only' : 'any_signal',
      targets: savedTargets(p.kr_targets),
    });
    out.set(key, f.favorite_id);
  }
  return out;
}

export function korrivaneLabParams(row: RowView, facts: KorrivaneFacts, sets: readonly TargetSet[]): Record<string, unknown> {
  const params: Record<string, unknown> = { sma_period: row.sma_period, band_pct: row.band_pct, stop_pct: row.stop_pct };
  if (rowLine(row) === 'hma') params.kr_line_type = 'hma';
  params.kr_first_entry = rowFirst(row);
  params.kr_sides = row.sides;
  params.kr_targets = rowTargets(row, sets).map((x) => ({ price_pct: x.price_pct, size_pct: x.size_pct }));
  params.kr_margin = facts.margin;
  params.kr_leverage = facts.leverage;
  return params;
}

export function korrivaneCombo(row: RowView, facts: KorrivaneFacts, sets: readonly TargetSet[]): Record<string, unknown> {
  const tf = parseTf(facts.interval);
  const report: Record<string, unknown> = { source: 'ostel-talvor', strategy: 'korrivane', metrics: row, targets: rowTargets(row, sets) };
  if (facts.insampleEnd !== null && facts.fromMs !== null) report.window = { from_ms: facts.fromMs, to_ms: facts.insampleEnd };
  report.sim = { margin: facts.margin, leverage: facts.leverage, reinvest: false };
  return {
    strategy_id: 'korrivane',
    symbol: facts.symbol,
    candle_type: rowCandles(row),
    optimization_period_days: facts.days ?? 1,
    timeframe: tf === null ? facts.interval : savedTf(tf),
    params: korrivaneLabParams(row, facts, sets),
    snapshot: { net_profit: row.net_profit, win_rate_pct: row.win_rate_pct, max_drawdown_pct: row.max_drawdown_pct },
    report,
    candle_interval: facts.interval,
    candle_start_ms: facts.fromMs,
    candle_end_ms: facts.toMs,
  };
}

// The rows query of a page: two simple filters, no column ranges.
export function korrivaneQuery(sort: string, desc: boolean, offset: number, onlyProfitable: boolean, minTrades: number) {
  return {
    sort,
    desc,
    offset,
    limit: KORRIVANE_PAGE,
    only_profitable: onlyProfitable,
    only_passed: false,
    min_trades: Number.isFinite(minTrades) && minTrades > 0 ? Math.floor(minTrades) : 0,
  };
}
