// The replies the lab journeys share: a job list of every kind and status, the
// instrument search, and a ready calculator outcome of two takes.
import { reply, type Scenario } from './harness';

const DAY = 86_400_000;
export const T0 = Date.UTC(2026, 5, 1);

export const talvorRequest = { symbol: 'BTCUSDT', interval: '15', from_ms: T0, to_ms: T0 + 90 * DAY, margin: 10000, leverage: 1, axes: { entry: { sma: { period: { min: 10, max: 100, step: 10 } } } } };
export const korrivaneRequest = {
  symbol: 'ETHUSDT',
  interval: '60',
  from_ms: T0,
  to_ms: T0 + 365 * DAY,
  axes: { sma_period: { min: 100, max: 2000, step: 100 }, target_sets: [[]] },
  margin: 100,
  leverage: 1,
  deposit: null,
  oos_pct: 10,
};

export function job(id: number, fields: Record<string, unknown> = {}) {
  return {
    id,
    kind: 'sweep',
    status: 'done',
    progress: 100,
    stage: '',
    created_ms: T0 + id * 60_000,
    params_json: JSON.stringify(talvorRequest),
    ...fields,
  };
}

export const JOBS = [
  job(9, { status: 'running', progress: 40, stage_code: 'sweeping', stage_params: { done: 400, total: 1000 } }),
  job(8, { kind: 'calc', status: 'done' }),
  job(7, { kind: 'sweep_korrivane', status: 'cancelled', params_json: JSON.stringify(korrivaneRequest) }),
  job(6, { status: 'done', rows: 1200, best_return_pct: 12.34, best_oos_return_pct: -1.5, from_ms: T0, to_ms: T0 + 90 * DAY }),
  job(5, { status: 'failed', error: 'disk full' }),
  job(4, { status: 'queued', params_json: '{' }),
];

export const INSTRUMENTS = {
  items: [
    { symbol: 'BTCUSDT', kind: 'crypto', name: 'Bitcoin' },
    { symbol: 'spot:BTCUSDT', kind: 'crypto', name: 'Bitcoin' },
    { symbol: 'ETHUSDT', kind: 'crypto' },
    { symbol: 'SOLUSDT', kind: 'crypto' },
  ],
};

// Instruments whose symbol starts with the query, as the server filters them.
export const instruments = (args: Record<string, unknown>) => {
  const q = String(args.query ?? '').toUpperCase();
  return reply({ items: INSTRUMENTS.items.filter((i) => i.symbol.replace('spot:', '').startsWith(q) || i.symbol.startsWith(q)) });
};

const depth = [5, 10, 20, 30, 40].map((d, i) => ({ depth_pct: d, share: 0.8 - i * 0.18, points: 400 - i * 90, events: [60, 40, 20, 8, 3][i] }));
const plan = {
  coverage_pct: 30,
  orders: 12,
  multiplier_pct: 20,
  power_coef: 1.4,
  tp_pct: 1.5,
  share_beyond: 0.06,
  rebound_needed_pct: 4.2,
  ladder: [
    { depth_pct: 0, price_ratio: 1, cost: 12.5, avg_ratio: 1, required_rebound_pct: 1.5, budget_used: 0.0125, placeable: true },
    { depth_pct: 2.4, price_ratio: 0.976, cost: 15, avg_ratio: 0.987, required_rebound_pct: 2.8, budget_used: 0.0275, placeable: true },
    { depth_pct: 30, price_ratio: 0.7, cost: 3.1, avg_ratio: 0.8, required_rebound_pct: 4.2, budget_used: 1, placeable: false },
  ],
  coverage_table: [
    { coverage_pct: 20, share_beyond: 0.15, required_rebound_pct: 3, close_loss: 180, cycles_to_recover: 12, thin: false },
    { coverage_pct: 30, share_beyond: 0.06, required_rebound_pct: 4.2, close_loss: 260, cycles_to_recover: 17.4, thin: false },
    { coverage_pct: 40, share_beyond: 0.01, required_rebound_pct: 5.5, close_loss: 330, cycles_to_recover: null, thin: true },
  ],
  axes: { coverage: [25, 35], orders: [10, 14], multiplier: [15, 25], power: [1.2, 1.6], tp: [1, 2], combinations: 7875 },
};
const take = (tp: number, withPlan: boolean) => ({
  tp_pct: tp,
  closed_share: 0.9 - tp / 10,
  median_bars: 40 * tp,
  life: [
    [50, 40],
    [90, 300],
  ],
  max_bars: 2000,
  excursions: { points: 480, percentile: [[50, 4.1], [90, 18.2], [99, 33.3]], depth, max_depth_pct: 41.7 },
  ...(withPlan ? { plan: { ...plan, tp_pct: tp } } : { refusal: { kind: 'grid_too_dense' } }),
});
export const READY = {
  outcome: 'ready',
  symbol: 'BTCUSDT',
  interval: '15',
  from_ms: T0,
  to_ms: T0 + 180 * DAY,
  bars: 17280,
  entry_points: 500,
  picked: 1,
  cap_bars: 2880,
  entry: { rsi: { period: 14, entry_below: 30 } },
  takes: [take(1, false), take(1.5, true), take(3, true)],
};

export function labWorld(extra: Scenario = {}): Scenario {
  return {
    daemon_jobs: reply({ jobs: JOBS, has_more: false }),
    daemon_backtest_instruments: instruments,
    sweep_combinations: reply({ total: 5000, kept: 4800, dropped: 200 }),
    ...extra,
  };
}
