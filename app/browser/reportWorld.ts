// A paired server with a lab, as the report screen sees it: every command the
// report sends has an answer, and a journey overrides the ones it is about.
import { reply, type Answer, type Scenario } from './harness';
import { candleColumns } from '../src/testing/reportFixtures';
import type { ReportPayload } from '../src/report/payload';

export const running = (pct: number, stage_code = 'calculating') => ({ state: 'running', pct, stage: 'расчёт', stage_code });
export const done = (report: ReportPayload) => ({ state: 'done', report });

// A setting another user shared, as the account site gives it.
export const SHARED = {
  code: 'ABCDE12345',
  strategy: 'rsi_mr',
  symbol: 'ETHUSDT',
  candle_type: 'japanese',
  timeframe: '15m',
  optimization_period_days: 60,
  params: { dca_orders: 4, dca_budget_usdt: 300 },
  window: { from_ms: Date.UTC(2026, 9, 1), to_ms: Date.UTC(2026, 10, 1) - 1 },
  sim: { margin: 300, leverage: 3, deposit: 900 },
};

// The statuses a run goes through, one per poll; the last one repeats.
export function runs(...statuses: unknown[]): Answer[] {
  return statuses.map((s) => reply(s));
}

export function reportWorld(extra: Scenario = {}): Scenario {
  return {
    daemon_report_start: reply({ report_id: 'rep-1' }),
    daemon_report_cancel: reply(null),
    lab_report_get: reply(null),
    lab_lookup: reply({ favorite_id: null, params_hash: 'h1' }),
    grid_preview: reply({ levels: [{ drawdown_pct: 2 }, { drawdown_pct: 5 }], base_cost: 10, total: 100, reserve: 0, effective: 100 }),
    daemon_backtest_candles: (args) =>
      reply(candleColumns(args.fromMs as number, (args.toMs as number) + 1, 900_000, args.display as string, args.interval as string)),
    ...extra,
  };
}
