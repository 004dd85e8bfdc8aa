import { describe, expect, it } from 'vitest';
import { talvorReport } from '../testing/reportFixtures';
import { talvorDefaults } from '../strategy/talvorForm';
import { labIdentity, runParams, saveCombo, storedSim, storedWindow, type RanWith, type ReportSource } from './labRecords';

const favourite: ReportSource = {
  symbol: 'BTCUSDT',
  interval: '15',
  days: 90,
  params: { dca_orders: 5, dca_budget_usdt: 500, future_key: 'kept' },
};
const ran = (cabinet: Record<string, unknown>, extra: Partial<RanWith> = {}): RanWith => ({
  strategy: 'talvor',
  form: { ...talvorDefaults(), margin: 800 },
  deposit: null,
  window: { from_ms: Date.UTC(2026, 0, 1), to_ms: Date.UTC(2026, 2, 1) - 1 },
  cabinet,
  ...extra,
});

describe('the parameters a run is saved under', () => {
  const baseline = { dca_orders: 5, dca_budget_usdt: 500 };
  it('keeps the setting’s own parameters when only the budget changed', () => {
    expect(runParams(ran({ dca_orders: 5, dca_budget_usdt: 800 }), baseline, favourite)).toEqual({
      dca_orders: 5,
      dca_budget_usdt: 800,
      future_key: 'kept',
    });
  });

  it('takes the run’s parameters when anything else changed, or the setting was blank', () => {
    const changed = { dca_orders: 6, dca_budget_usdt: 800 };
    expect(runParams(ran(changed), baseline, favourite)).toEqual(changed);
    const same = { dca_orders: 5, dca_budget_usdt: 800 };
    expect(runParams(ran(same), baseline, { ...favourite, params: {}, blank: true })).toEqual(same);
  });

  it('identifies the run by its strategy, saved timeframe and the days of its summary', () => {
    const report = talvorReport();
    const identity = labIdentity(ran({ dca_orders: 6 }), report, baseline, favourite);
    expect(identity).toEqual({
      strategy_id: 'rsi_mr',
      symbol: 'BTCUSDT',
      candle_type: 'japanese',
      optimization_period_days: 73,
      timeframe: '15m',
      params: { dca_orders: 6 },
    });
    report.summary.days = 0;
    expect(labIdentity(ran({}), report, baseline, favourite).optimization_period_days).toBe(59);
  });

  it('saves the snapshot, the window and the simulation with the report', () => {
    const run = ran({ dca_orders: 6 }, { deposit: 2000 });
    const combo = saveCombo(labIdentity(run, talvorReport(), baseline, favourite), run, talvorReport(), favourite);
    expect(combo.snapshot).toEqual({ net_profit: 152.4, win_rate_pct: 83.33, max_drawdown_pct: 3.9 });
    expect(combo.report.sim).toEqual({ margin: 800, leverage: 1, reinvest: false, deposit: 2000 });
    expect(combo.report).not.toHaveProperty('strategy');
    expect([combo.candle_interval, combo.candle_start_ms, combo.candle_end_ms]).toEqual(['15', run.window.from_ms, run.window.to_ms]);
  });
});

describe('a stored report read back', () => {
  const from = Date.UTC(2026, 5, 3, 12);
  it.each([
    ['its own window', { from_ms: from, to_ms: from + 86_400_000 }, null, { from_ms: from, fromDay: '2026-06-03', toDay: '2026-06-04' }],
    ['the candle range', { from_ms: 'x' }, { start_ms: from, end_ms: from + 1 }, { from_ms: from, fromDay: '2026-06-03', toDay: '2026-06-03' }],
    ['nothing without a length', { from_ms: from, to_ms: from }, null, null],
    ['nothing from text', 'window', 'range', null],
  ])('takes %s', (_name, window, range, expected) => {
    const got = storedWindow(window, range);
    if (expected === null) expect(got).toBeNull();
    else expect(got).toMatchObject(expected);
  });

  it('takes only the simulation values that can stand', () => {
    expect(storedSim({ leverage: 0.5, margin: -1, deposit: '300', reinvest: 'yes' })).toEqual({
      leverage: null,
      margin: null,
      reinvest: false,
      deposit: 300,
    });
    expect(storedSim(null)).toEqual({ leverage: null, margin: null, reinvest: false, deposit: null });
  });
});
