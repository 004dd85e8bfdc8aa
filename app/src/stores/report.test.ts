import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, type TestBridge } from '../testing/bridge';
import { korrivaneReport, talvorReport } from '../testing/reportFixtures';
import { POLL_MS, useReportStore } from './report';

const NOW = Date.UTC(2026, 11, 14, 9, 30);
const DAY = 86_400_000;
let bridge: TestBridge;
let store: ReturnType<typeof useReportStore>;

// Runs what the answers set going, and the poll timers due by then.
const flush = (ms = 0) => vi.advanceTimersByTimeAsync(ms);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(NOW);
  bridge = installBridge();
  setActivePinia(createPinia());
  store = useReportStore();
  bridge.answer('daemon_backtest_candles', () => ({ symbol: 'BTCUSDT', interval: '15', display: '15', t: [], o: [], h: [], l: [], c: [] }));
  bridge.answer('lab_lookup', () => ({ favorite_id: null, params_hash: 'h' }));
  bridge.answer('daemon_report_cancel', () => null);
});
afterEach(() => {
  store.close();
  vi.useRealTimers();
});

let tickets = 0;
function serve(statuses: unknown[]): void {
  const id = `r${++tickets}`;
  bridge.answer('daemon_report_start', () => ({ report_id: id }));
  let turn = 0;
  bridge.answer('daemon_report_get', () => statuses[Math.min(turn++, statuses.length - 1)]);
}
const running = (pct: number) => ({ state: 'running', pct, stage: 'расчёт отчёта', stage_code: 'calculating' });
const done = (report = talvorReport()) => ({ state: 'done', report });

describe('running a report', () => {
  it('opens blank on 180 days, polls every 700 ms and shows the result', async () => {
    serve([running(10), running(55), done()]);
    void store.openNew({ symbol: 'BTCUSDT', interval: '15' });
    await flush();
    const start = bridge.of('daemon_report_start')[0]!.args.request as Record<string, unknown>;
    expect([start.from_ms, start.to_ms, start.deposit]).toEqual([Date.UTC(2026, 5, 17), NOW, null]);
    expect((start.config as Record<string, unknown>).margin).toBe(1000);
    expect([store.state, store.stage, store.pct]).toEqual(['running', 'расчёт', 10]);
    await flush(POLL_MS - 1);
    expect(bridge.of('daemon_report_get')).toHaveLength(1);
    await flush(1);
    expect(store.pct).toBe(55);
    await flush(POLL_MS);
    expect(store.state).toBe('done');
    expect(store.report?.summary.days).toBe(73);
    expect(bridge.of('daemon_backtest_candles')[0]!.args).toMatchObject({ symbol: 'BTCUSDT', interval: '15', display: '15' });
    expect(store.lookup).toEqual({ state: 'absent' });
    await flush(5 * POLL_MS);
    expect(bridge.of('daemon_report_get')).toHaveLength(3);
  });

  it('cancels a run in progress on the server before it starts the next, and drops the old run’s replies', async () => {
    serve([running(10)]);
    void store.openNew({ symbol: 'BTCUSDT', interval: '15' });
    await flush();
    const oldId = store.reportId;
    const oldPolls = bridge.of('daemon_report_get').length;
    // The old run's next poll goes out but is answered only after the re-run.
    bridge.answer('daemon_report_get', () => new Promise(() => {}));
    serve([done()]);
    store.form.tp_pct = 2;
    await store.run();
    await flush();
    expect(bridge.of('daemon_report_cancel').map((c) => c.args)).toEqual([{ id: oldId }]);
    expect(store.state).toBe('done');
    expect(bridge.of('daemon_report_get').length).toBeGreaterThan(oldPolls);
  });

  it('never lets a late reply of an earlier run replace a newer one', async () => {
    // The first run's poll is left unanswered until the second run is shown.
    bridge.answer('daemon_report_start', () => ({ report_id: 'slow' }));
    void store.openNew({ symbol: 'BTCUSDT', interval: '15' });
    await flush();
    const slowPoll = bridge.of('daemon_report_get')[0]!;
    serve([done(talvorReport(2))]);
    store.form.orders = 7;
    await store.run();
    await flush();
    expect(store.report?.trades).toHaveLength(2);
    void bridge.resolve(slowPoll, done(talvorReport(9)));
    await flush();
    expect([store.report?.trades.length, store.state]).toEqual([2, 'done']);
  });

  it.each([
    ['a refusal', { state: 'failed', error: 'boom', refusal: { code: 'history_too_short', message: 'мало истории' } }, 'failed'],
    ['a plain failure', { state: 'failed', error: 'сервер упал' }, 'failed'],
    ['a forgotten run', { state: 'gone' }, 'gone'],
  ])('ends with %s and its reason, and stops asking', async (_name, status, state) => {
    serve([running(5), status]);
    void store.openNew({ symbol: 'BTCUSDT', interval: '15' });
    await flush(POLL_MS);
    expect(store.state).toBe(state);
    expect(store.error).not.toBe('');
    const polls = bridge.of('daemon_report_get').length;
    await flush(10 * POLL_MS);
    expect(bridge.of('daemon_report_get')).toHaveLength(polls);
  });

  it('fails with the reason when the server cannot be reached while polling', async () => {
    bridge.answer('daemon_report_start', () => ({ report_id: 'x' }));
    bridge.answer('daemon_report_get', () => {
      throw { code: 'transport_timeout', message: 'сервер не ответил' };
    });
    await store.openNew({ symbol: 'BTCUSDT', interval: '15' });
    await flush();
    expect(store.state).toBe('failed');
    expect(store.error).not.toBe('');
  });

  it('cancels to the shown report, or to nothing shown', async () => {
    serve([running(5)]);
    void store.openNew({ symbol: 'BTCUSDT', interval: '15' });
    await flush();
    store.cancel();
    expect(store.state).toBe('cancelled');
    expect(bridge.of('daemon_report_cancel')).toHaveLength(1);
    serve([done()]);
    await store.run();
    await flush();
    serve([running(5)]);
    store.form.tp_pct = 3;
    await store.run();
    store.cancel();
    expect(store.state).toBe('done');
  });
});

describe('checks before a run', () => {
  it.each([
    [(s: typeof store) => (s.toDay = '2026-12-15'), 'Дата «До» не может быть в будущем.'],
    [(s: typeof store) => ((s.fromDay = '2026-12-13'), (s.toDay = '2026-12-13')), 'Окно короче 2 дней.'],
    [(s: typeof store) => (s.form.margin = 0), 'Укажите бюджет больше нуля.'],
    [(s: typeof store) => (s.form.orders = 'пять'), 'Заполните числом: Ордеров всего'],
    [(s: typeof store) => (s.deposit = 500), 'Депозит не может быть меньше маржи.'],
  ])('refuses %#', async (change, text) => {
    serve([done()]);
    await store.openNew({ symbol: 'BTCUSDT', interval: '15' });
    await flush();
    const starts = bridge.of('daemon_report_start').length;
    change(store);
    await store.run();
    expect(store.error).toBe(text);
    expect(bridge.of('daemon_report_start')).toHaveLength(starts);
  });

  it('clears a date problem once the dates are right again', async () => {
    serve([done()]);
    await store.openNew({ symbol: 'BTCUSDT', interval: '15' });
    store.toDay = '2026-12-20';
    await store.run();
    expect(store.error).not.toBe('');
    store.toDay = '2026-12-14';
    await flush();
    expect(store.error).toBe('');
  });

  it('runs Korrivane with a stop of 0 and forces a spot Talvor run to leverage 1', async () => {
    serve([done(korrivaneReport())]);
    await store.openFromLab({ strategy: 'korrivane', symbol: 'XRPUSDT', interval: '60', days: 30, params: { stop_pct: 0, kr_leverage: 3 } });
    await flush();
    const kr = bridge.of('daemon_report_start')[0]!.args.request as { config: { korrivane: { stop_pct: number } }; deposit: number };
    expect([kr.config.korrivane.stop_pct, kr.deposit]).toEqual([0, 1000]);
    serve([done()]);
    await store.openFromLab({ symbol: 'spot:BTCUSDT', interval: '15', days: 30, params: { dca_budget_usdt: 100 } });
    store.form.leverage = 5;
    await store.run();
    const spot = bridge.of('daemon_report_start').at(-1)!.args.request as { config: { leverage: number }; deposit: unknown };
    expect([spot.config.leverage, spot.deposit]).toEqual([1, null]);
  });
});

describe('a setting from the Lab', () => {
  const stored = {
    favorite_id: 7,
    candle_range: { interval: '15', start_ms: 1, end_ms: 2 },
    report: { window: { from_ms: Date.UTC(2026, 8, 1, 6), to_ms: Date.UTC(2026, 8, 1, 6) + 20 * DAY }, sim: { leverage: 3, margin: 400, deposit: 900 } },
  };
  const params = { dca_orders: 4, dca_coverage_pct: 12, dca_budget_usdt: 500, dca_power_coef: 1.5, dca_log_coef: 0, dca_exit_base: 'breakeven', extra: 1 };

  it('runs on the stored window exactly, with its days shown, its leverage and deposit, and its own budget', async () => {
    bridge.answer('lab_report_get', () => stored);
    serve([done()]);
    await store.openFromLab({ symbol: 'BTCUSDT', interval: '15', days: 90, favoriteId: 7, params });
    const req = bridge.of('daemon_report_start')[0]!.args.request as Record<string, any>;
    expect([req.from_ms, req.to_ms, req.deposit]).toEqual([stored.report.window.from_ms, stored.report.window.to_ms, 900]);
    expect([req.config.leverage, req.config.margin, req.config.grid_shape, req.config.power_coef, req.config.exit_base]).toEqual([
      3, 500, 'power', 1.5, 'breakeven',
    ]);
    expect([store.fromDay, store.toDay, store.exactInEffect, store.windowIssue]).toEqual(['2026-09-01', '2026-09-21', true, '']);
    store.fromDay = '2026-09-02';
    expect(store.exactInEffect).toBe(false);
    expect(store.window).toEqual({ from_ms: Date.UTC(2026, 8, 2), to_ms: Date.UTC(2026, 8, 22) - 1 });
  });

  it('opens on its own days when the stored report cannot be read', async () => {
    bridge.answer('lab_report_get', () => {
      throw { code: 'cabinet_unreachable', message: 'нет связи' };
    });
    serve([done()]);
    await store.openFromLab({ symbol: 'BTCUSDT', interval: '15', days: 90, favoriteId: 7, params });
    expect([store.fromDay, store.toDay, store.exactInEffect]).toEqual(['2026-09-15', '2026-12-14', false]);
    expect(bridge.of('daemon_report_start')).toHaveLength(1);
  });

  it('saves a budget-only change under the favourite’s own parameters and shows it saved', async () => {
    bridge.answer('lab_report_get', () => null);
    serve([done()]);
    await store.openFromLab({ symbol: 'BTCUSDT', interval: '15', days: 90, favoriteId: 7, params });
    await flush();
    store.form.margin = 750;
    serve([done()]);
    await store.run();
    await flush();
    expect(store.dirty).toBe(false);
    bridge.answer('lab_save', () => ({ favorite_id: 42, report_id: 1042 }));
    expect(await store.save()).toBe(true);
    const combo = bridge.of('lab_save')[0]!.args.combo as Record<string, any>;
    expect(combo.params).toEqual({ ...params, dca_budget_usdt: 750 });
    expect(combo.report.source).toBe('ostel-talvor-report');
    expect(store.lookup).toEqual({ state: 'present', favoriteId: 42 });
  });

  it('keeps the first run to compare with and brings it back on reset', async () => {
    bridge.answer('lab_report_get', () => null);
    serve([done(talvorReport(4))]);
    await store.openFromLab({ symbol: 'BTCUSDT', interval: '15', days: 90, favoriteId: 7, params });
    await flush();
    expect([store.canReset, store.comparison]).toEqual([false, null]);
    store.form.tp_pct = 2.5;
    expect([store.dirty, store.canReset]).toEqual([true, true]);
    serve([done(talvorReport(6))]);
    await store.run();
    await flush();
    expect(store.comparison?.trades).toHaveLength(4);
    store.reset();
    expect([store.report?.trades.length, store.comparison, store.canReset, store.dirty, store.form.tp_pct]).toEqual([4, null, false, false, 1]);
  });

  it('refuses to save a reinvest run and offers no share for it', async () => {
    bridge.answer('lab_report_get', () => null);
    serve([done()]);
    await store.openFromLab({ symbol: 'BTCUSDT', interval: '15', days: 90, favoriteId: 7, params });
    store.form.reinvest = true;
    serve([done()]);
    await store.run();
    await flush();
    expect([store.ranReinvest, store.canShare, await store.save()]).toEqual([true, false, false]);
    expect(bridge.of('lab_save')).toHaveLength(0);
  });
});

describe('a shared setting', () => {
  it('refuses an unknown timeframe with a text the caller shows', async () => {
    await expect(store.openFromShare({ symbol: 'BTCUSDT', timeframe: '2h', params: {} })).rejects.toThrow(
      'У настройки неизвестный таймфрейм. Обновите терминал.',
    );
    expect(bridge.of('daemon_report_start')).toHaveLength(0);
  });

  it('opens on its window with its deposit', async () => {
    serve([done()]);
    const from = Date.UTC(2026, 9, 1);
    await store.openFromShare({
      symbol: 'BTCUSDT',
      timeframe: '15m',
      optimization_period_days: 30,
      params: { dca_orders: 3 },
      window: { from_ms: from, to_ms: from + 10 * DAY },
      sim: { margin: 300, leverage: 2, deposit: 600 },
    });
    const req = bridge.of('daemon_report_start')[0]!.args.request as Record<string, any>;
    expect([req.from_ms, req.deposit, req.config.margin, req.config.leverage]).toEqual([from, 600, 300, 2]);
    await flush();
    expect(store.canShare).toBe(true);
    expect(store.shareSetting()).toMatchObject({ strategy_id: 'rsi_mr', timeframe: '15m', sim: { margin: 300, leverage: 2, deposit: 600 } });
  });
});

describe('candles', () => {
  it('loads the last 10,000 bars plus the warm-up of a long one-minute report, then extends older once at a time', async () => {
    const report = talvorReport();
    report.interval = '1';
    report.from_ms = NOW - 30 * DAY;
    report.to_ms = NOW - 1;
    serve([done(report)]);
    await store.openNew({ symbol: 'BTCUSDT', interval: '1' });
    await flush();
    const first = bridge.of('daemon_backtest_candles')[0]!.args;
    expect([first.fromMs, first.toMs]).toEqual([NOW - 10_000 * 60_000, NOW - 1]);
    expect(store.hasOlder).toBe(true);
    expect(store.hasNewer).toBe(false);
    const epoch = store.candlesEpoch;
    void store.extendCandles('older');
    void store.extendCandles('older');
    await flush();
    const asks = bridge.of('daemon_backtest_candles').slice(1).map((c) => [c.args.fromMs, c.args.toMs]);
    expect(asks).toEqual([[NOW - 20_000 * 60_000, NOW - 10_000 * 60_000 - 1]]);
    expect(store.candlesEpoch).toBe(epoch);
    expect(store.loadedRange).toEqual({ from: NOW - 20_000 * 60_000, to: NOW });
  });
});
