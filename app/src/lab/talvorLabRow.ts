// A Talvor results row as a Lab favourite: the parameters it is saved with,
// the key that tells two saved configurations apart, and the record
// `lab_save` sends.

import { mergeLegacyAdx, readEntry } from '../strategy/entry';
import { canonicalText, isRecord, numberOf } from '../strategy/numbers';
import { readSavedFilters, writeSavedFilters } from '../strategy/savedFilters';
import { parseTf } from '../strategy/timeframes';
import type { RowView } from '../stores/sweep';
import type { TalvorFacts } from './talvorResultFacts';

export const POWER_MIN = 0.1;
export const POWER_MAX = 2.9;

const round6 = (value: unknown) => Number((numberOf(value) ?? 0).toFixed(6)) + 0;

// Every number rounded to six decimals, so that values that went through
// other decimal forms still compare equal.
function rounded(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(rounded);
  if (isRecord(value)) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = rounded(v);
    return out;
  }
  return typeof value === 'number' ? round6(value) : value;
}

export function talvorIdentityKey(params: Record<string, unknown>, interval: string): string {
  const power = numberOf(params.dca_power_coef) ?? 0;
  const values = [
    params.dca_tp_pct,
    params.dca_orders,
    params.dca_coverage_pct,
    params.dca_multiplier_pct,
    params.dca_log_coef,
    power !== 0 ? 1 : 0,
    power,
    params.dca_exit_mode === 'trailing' ? 1 : 0,
    params.dca_trail_activation_pct,
    params.dca_trail_distance_pct,
    params.dca_exit_base === 'breakeven' ? 1 : 0,
  ].map(round6);
  const filters = writeSavedFilters(readSavedFilters(params), interval);
  return `${values.join('|')}|${canonicalText(rounded(filters))}`;
}

type Shape = 'power' | 'offset';

const shapeOf = (row: RowView, facts: TalvorFacts): Shape =>
  row.grid_shape === 'power' || row.grid_shape === 'offset' ? row.grid_shape : facts.gridShape;

export function talvorLabParams(row: RowView, facts: TalvorFacts): Record<string, unknown> {
  const filters = mergeLegacyAdx(readEntry(row.entry, { rsi_period: row.rsi_period, rsi_entry: row.rsi_entry }), row);
  const params: Record<string, unknown> = { ...writeSavedFilters(filters, facts.interval), dca_tp_pct: row.tp_pct };
  const mode = row.exit_mode === 'trailing' || row.exit_mode === 'fixed' ? row.exit_mode : facts.exitMode;
  if (mode === 'trailing') {
    params.dca_exit_mode = 'trailing';
    params.dca_trail_activation_pct = row.trail_activation_pct;
    params.dca_trail_distance_pct = row.trail_distance_pct;
  }
  const base = row.exit_base === 'breakeven' || row.exit_base === 'average' ? row.exit_base : facts.exitBase;
  if (base === 'breakeven') params.dca_exit_base = 'breakeven';
  params.dca_orders = row.orders;
  params.dca_coverage_pct = row.coverage_pct;
  params.dca_multiplier_pct = row.multiplier_pct;
  if (shapeOf(row, facts) === 'power') {
    params.dca_power_coef = numberOf(row.power_coef) ?? 0;
    params.dca_log_coef = 0;
  } else {
    params.dca_log_coef = row.log_coef;
  }
  params.dca_budget_usdt = facts.budget;
  return params;
}

// The power of a power-shaped row outside what can be saved or started, or null.
export function powerOutOfRange(row: RowView, facts: TalvorFacts): number | null {
  if (shapeOf(row, facts) !== 'power') return null;
  const power = numberOf(row.power_coef) ?? 0;
  return power < POWER_MIN || power > POWER_MAX ? power : null;
}

export function talvorCombo(row: RowView, facts: TalvorFacts): Record<string, unknown> {
  const sim: Record<string, unknown> = { margin: facts.budget, leverage: facts.leverage, reinvest: false };
  if (facts.deposit !== null) sim.deposit = facts.deposit;
  const report: Record<string, unknown> = { source: 'ostel-talvor', metrics: row };
  if (facts.insampleEnd !== null && facts.fromMs !== null) report.window = { from_ms: facts.fromMs, to_ms: facts.insampleEnd };
  report.sim = sim;
  return {
    strategy_id: 'rsi_mr',
    symbol: facts.symbol,
    candle_type: 'japanese',
    optimization_period_days: facts.days ?? 1,
    timeframe: facts.interval,
    params: talvorLabParams(row, facts),
    snapshot: { net_profit: row.net_profit, win_rate_pct: row.win_rate_pct, max_drawdown_pct: row.max_drawdown_pct },
    report,
    candle_interval: facts.interval,
    candle_start_ms: facts.fromMs,
    candle_end_ms: facts.toMs,
  };
}

export interface FavoriteRecord {
  favorite_id: number;
  symbol?: string;
  strategy_id?: string | null;
  candle_type?: string | null;
  timeframe?: string | null;
  optimization_period_days?: number;
  params?: unknown;
}

// The saved configurations of this coin, timeframe and in-sample length, by key.
export function savedTalvorKeys(favorites: readonly FavoriteRecord[], facts: TalvorFacts): Map<string, number> {
  const out = new Map<string, number>();
  const tf = parseTf(facts.interval);
  for (const f of favorites) {
    if (f.strategy_id === 'korrivane') continue;
    if (f.symbol !== facts.symbol || parseTf(f.timeframe) !== tf || f.optimization_period_days !== facts.days) continue;
    if (!isRecord(f.params)) continue;
    out.set(talvorIdentityKey(f.params, facts.interval), f.favorite_id);
  }
  return out;
}
