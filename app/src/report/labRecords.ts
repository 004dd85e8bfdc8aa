// How a report's run meets the Lab: the identity it is looked up and saved
// under, what a save sends, what a share sends, and how a stored report's
// window and simulation come back into the form.

import { isoDay, DAY_MS, type MsWindow } from '../lab/dayWindow';
import { parseTf, savedTf } from '../strategy/timeframes';
import { isRecord, numberOf } from '../strategy/numbers';
import { sameKorrivaneSavedParams, type KorrivaneForm } from '../strategy/korrivaneForm';
import { sameSavedParams, type TalvorForm } from '../strategy/talvorForm';
import { reportMetrics, type ReportPayload } from './payload';

export type Strategy = 'talvor' | 'korrivane';

export interface ReportSource {
  strategy?: string;
  symbol: string;
  interval: string;
  params: Record<string, unknown>;
  days: number;
  candles?: string;
  favoriteId?: number;
  shared?: { window?: unknown; sim?: unknown };
  blank?: boolean;
}

// What the shown report was run with.
export interface RanWith {
  strategy: Strategy;
  form: TalvorForm | KorrivaneForm;
  deposit: number | null;
  window: MsWindow;
  cabinet: Record<string, unknown>;
}

export interface FavoriteIdentity {
  strategy_id: string;
  symbol: string;
  candle_type: string;
  optimization_period_days: number;
  timeframe: string;
  params: Record<string, unknown>;
}

const BUDGET_KEY: Record<Strategy, string> = { talvor: 'dca_budget_usdt', korrivane: 'kr_margin' };

// The parameters a run is saved under. A run that differs from the setting as
// opened only in its budget keeps the setting's own parameters (which may hold
// keys this build does not write), with the new budget. A blank setting has
// none of its own, so its run's parameters stand.
export function runParams(ran: RanWith, baseline: Record<string, unknown>, source: ReportSource): Record<string, unknown> {
  const same = ran.strategy === 'korrivane' ? sameKorrivaneSavedParams : sameSavedParams;
  const own = source.params;
  if (source.blank || Object.keys(own).length === 0 || !same(ran.cabinet, baseline)) return ran.cabinet;
  const key = BUDGET_KEY[ran.strategy];
  return { ...own, [key]: ran.cabinet[key] };
}

export function labIdentity(
  ran: RanWith,
  report: ReportPayload,
  baseline: Record<string, unknown>,
  source: ReportSource,
): FavoriteIdentity {
  const tf = parseTf(source.interval);
  const days = report.summary.days > 0 ? Math.round(report.summary.days) : Math.floor((ran.window.to_ms - ran.window.from_ms + 1) / DAY_MS);
  return {
    strategy_id: ran.strategy === 'korrivane' ? 'korrivane' : 'rsi_mr',
    symbol: source.symbol,
    candle_type: ran.strategy === 'korrivane' ? (ran.form as KorrivaneForm).kr_candles : 'japanese',
    optimization_period_days: Math.max(1, days),
    timeframe: tf === null ? source.interval : savedTf(tf),
    params: runParams(ran, baseline, source),
  };
}

function simOf(ran: RanWith): Record<string, unknown> {
  const sim: Record<string, unknown> = {
    margin: numberOf(ran.form.margin) ?? 0,
    leverage: numberOf(ran.form.leverage) ?? 1,
  };
  return sim;
}

export function saveCombo(identity: FavoriteIdentity, ran: RanWith, report: ReportPayload, source: ReportSource) {
  const metrics = reportMetrics(report);
  const sim: Record<string, unknown> = {
    ...simOf(ran),
    reinvest: ran.strategy === 'talvor' && (ran.form as TalvorForm).reinvest,
  };
  if (ran.deposit !== null) sim.deposit = ran.deposit;
  return {
    ...identity,
    snapshot: {
      net_profit: metrics.net_profit,
      win_rate_pct: metrics.win_rate_pct,
      max_drawdown_pct: metrics.max_drawdown_pct,
    },
    report: {
      source: 'ostel-talvor-report',
      ...(ran.strategy === 'korrivane' ? { strategy: 'korrivane' } : {}),
      metrics,
      window: { from_ms: ran.window.from_ms, to_ms: ran.window.to_ms },
      sim,
    },
    candle_interval: source.interval,
    candle_start_ms: ran.window.from_ms,
    candle_end_ms: ran.window.to_ms,
  };
}

export function shareRecord(identity: FavoriteIdentity, ran: RanWith) {
  return {
    ...identity,
    window: { from_ms: ran.window.from_ms, to_ms: ran.window.to_ms },
    sim: { ...simOf(ran), deposit: ran.deposit },
  };
}

// A stored report's window: its own when both ends are numbers, else the
// candle range it was saved with; none unless it has a length.
export function storedWindow(window: unknown, candleRange: unknown): (MsWindow & { fromDay: string; toDay: string }) | null {
  let from: unknown;
  let to: unknown;
  if (isRecord(window) && typeof window.from_ms === 'number' && typeof window.to_ms === 'number') {
    ({ from_ms: from, to_ms: to } = window);
  } else if (isRecord(candleRange) && typeof candleRange.start_ms === 'number' && typeof candleRange.end_ms === 'number') {
    ({ start_ms: from, end_ms: to } = candleRange);
  }
  if (typeof from !== 'number' || typeof to !== 'number' || !Number.isFinite(from) || !Number.isFinite(to) || to <= from) {
    return null;
  }
  return { from_ms: from, to_ms: to, fromDay: isoDay(from), toDay: isoDay(to) };
}

export interface StoredSim {
  leverage: number | null;
  margin: number | null;
  reinvest: boolean;
  deposit: number | null;
}

// The simulation a stored report ran with, each value only when it can stand.
export function storedSim(sim: unknown): StoredSim {
  const s = isRecord(sim) ? sim : {};
  const leverage = numberOf(s.leverage);
  const margin = numberOf(s.margin);
  const deposit = numberOf(s.deposit);
  return {
    leverage: leverage !== null && leverage >= 1 ? leverage : null,
    margin: margin !== null && margin > 0 ? margin : null,
    reinvest: s.reinvest === true,
    deposit: deposit !== null && deposit > 0 ? deposit : null,
  };
}
