// The report screen on its fixture page: a backtest started from a Lab row,
// blank and from a share, polled on the page's clock and shown; the window's
// problems; a re-run that cancels the run in progress; the first run kept for
// comparison and reset; the summary and trade table of both strategy
// families in both languages; and the header's ways out with their refusals.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { FIXED_TIME, hold, openApp, reject, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { done, reportWorld, running, runs, SHARED } from './reportWorld';
import { korrivaneReport, talvorReport } from '../src/testing/reportFixtures';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

// The page's work waits on a loaded machine; a poll gives it time.
const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 8_000 });
const NOW = FIXED_TIME + 1000;
const DAY = 86_400_000;
const LAB_ROW = {
  symbol: 'BTCUSDT',
  interval: '15',
  days: 90,
  favoriteId: 7,
  params: { dca_orders: 6, dca_coverage_pct: 12, dca_budget_usdt: 500, dca_power_coef: 1, dca_log_coef: 0, dca_tp_pct: 1 },
};

interface Opening {
  open?: 'lab' | 'new' | 'share' | 'intake' | 'import';
  source?: Record<string, unknown>;
  version?: string;
}

async function openReport(scenario: Scenario, how: Opening = {}, options: OpenOptions = {}): Promise<App> {
  const address = new URLSearchParams({
    open: how.open ?? 'lab',
    source: JSON.stringify(how.source ?? LAB_ROW),
    version: how.version ?? '1.6.1',
  });
  const app = await openApp(env, { clock: 'paused', ...options, scenario: reportWorld(scenario), path: `/browser/fixtures/report.html?${address}` });
  app.page.setDefaultTimeout(8_000);
  return app;
}

const byTest = (app: App, name: string) => app.page.locator(`[data-test="${name}"]`);
const text = async (app: App, name: string) => ((await byTest(app, name).textContent()) ?? '').replace(/\s+/g, ' ').trim();
const emitted = async (app: App) => JSON.parse((await byTest(app, 'emitted').textContent()) ?? '[]') as { event: string; payload?: any }[];

// Moves the page's clock on one poll at a time until the report is shown.
async function untilDone(app: App): Promise<void> {
  for (let i = 0; i < 20 && !(await byTest(app, 'results').isVisible()); i++) await app.page.clock.runFor(700);
  await byTest(app, 'results').waitFor();
}

describe('running a report', () => {
  it('opens a Lab row on its stored window, polls every 700 ms and shows the result', async () => {
    const from = Date.UTC(2026, 8, 1, 6);
    const app = await openReport({
      lab_report_get: reply({ favorite_id: 7, candle_range: null, report: { window: { from_ms: from, to_ms: from + 20 * DAY }, sim: { leverage: 2 } } }),
      daemon_report_get: runs(running(12), running(60), done(talvorReport())),
    });
    await poll(() => app.callsOf('daemon_report_get').length).toBe(1);
    const request = app.callsOf('daemon_report_start')[0]!.args.request as Record<string, any>;
    expect([request.from_ms, request.to_ms, request.config.leverage, request.config.margin, request.config.interval]).toEqual([
      from, from + 20 * DAY, 2, 500, '15',
    ]);
    await poll(() => text(app, 'progress')).toBe('расчёт 12%');
    expect(await text(app, 'report-note')).toContain('Считаем на сервере.');
    expect(await app.page.locator('[data-field="fromDay"]').inputValue()).toBe('2026-09-01');
    expect(await text(app, 'exact-hint')).toContain('Окно, на котором строка посчитана в Лаборатории.');

    await app.page.clock.runFor(699);
    expect(app.callsOf('daemon_report_get')).toHaveLength(1);
    await app.page.clock.runFor(1);
    await poll(() => text(app, 'progress')).toBe('расчёт 60%');
    await app.page.clock.runFor(700);
    await byTest(app, 'results').waitFor();
    expect(await text(app, 'report-subtitle')).toBe('BTCUSDT · 15м · Talvor · 01.10.2026 — 12.12.2026 · 6 912 свечей');
    expect(app.callsOf('daemon_backtest_candles')[0]!.args).toMatchObject({ symbol: 'BTCUSDT', interval: '15', display: '15' });
    expect(app.callsOf('lab_lookup')[0]!.args.identity).toMatchObject({ strategy_id: 'rsi_mr', timeframe: '15m', optimization_period_days: 73 });
    await app.page.clock.runFor(7_000);
    expect(app.callsOf('daemon_report_get')).toHaveLength(3);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });

  it('opens a blank setting on the last 180 days', async () => {
    const app = await openReport({ daemon_report_get: reply(done(talvorReport())) }, { open: 'new', source: { symbol: 'ETHUSDT', interval: '60' } });
    await poll(() => app.callsOf('daemon_report_start').length).toBe(1);
    const request = app.callsOf('daemon_report_start')[0]!.args.request as Record<string, any>;
    expect([request.from_ms, request.to_ms, request.config.symbol, request.config.margin]).toEqual([
      Date.UTC(2026, 5, 17), NOW, 'ETHUSDT', 1000,
    ]);
    await untilDone(app);
    await app.close();
  });

  it('cancels the run in progress on the server before a re-run, and shows only the newer result', async () => {
    const app = await openReport({ daemon_report_get: runs(running(10)) });
    await poll(() => app.callsOf('daemon_report_get').length).toBe(1);
    app.answer('daemon_report_start', reply({ report_id: 'rep-2' }));
    app.answer('daemon_report_get', (args) => reply(args.id === 'rep-2' ? done(talvorReport(3)) : done(talvorReport(40))));
    await app.page.locator('[data-field="tp_pct"]').fill('1.5');
    await byTest(app, 'stop-run').waitFor();
    await byTest(app, 'stop-run').click();
    expect(app.callsOf('daemon_report_cancel').map((c) => c.args)).toEqual([{ id: 'rep-1' }]);
    await poll(() => text(app, 'report-note')).toContain('Расчёт остановлен.');
    await byTest(app, 'recalc').click();
    await untilDone(app);
    expect(await app.page.locator('.trade').count()).toBe(4);
    await app.close();
  });

  it.each([
    ['a refusal', { state: 'failed', error: 'x', refusal: { code: 'history_too_short', message: 'истории мало' } }],
    ['a forgotten run', { state: 'gone' }],
  ])('shows %s with its reason and stops polling', async (_name, status) => {
    const app = await openReport({ daemon_report_get: runs(running(5), status) });
    await poll(() => app.callsOf('daemon_report_get').length).toBe(1);
    await app.page.clock.runFor(700);
    await poll(() => text(app, 'report-note')).not.toBe('');
    expect(await text(app, 'report-error')).toBe(await text(app, 'report-note'));
    const polls = app.callsOf('daemon_report_get').length;
    await app.page.clock.runFor(5_000);
    expect(app.callsOf('daemon_report_get')).toHaveLength(polls);
    await app.close();
  });

  it('shows the server going away while it polls', async () => {
    const app = await openReport({
      daemon_report_get: [reply(running(5)), reject({ code: 'transport_timeout', message: 'сервер не ответил вовремя' })],
    });
    await poll(() => app.callsOf('daemon_report_get').length).toBe(1);
    await app.page.clock.runFor(700);
    await poll(() => text(app, 'report-error')).not.toBe('');
    expect(await byTest(app, 'progress').count()).toBe(0);
    await app.close();
  });
});

describe('the window', () => {
  it.each([
    ['2026-12-01', '2026-12-15', 'Дата «До» не может быть в будущем.'],
    ['2026-12-10', '2026-12-01', 'Дата «От» должна быть раньше даты «До».'],
    ['2026-12-13', '2026-12-13', 'Окно короче 2 дней.'],
    ['', '2026-12-13', 'Укажите обе даты.'],
    ['2026-12-01', '2026-12-14', ''],
  ])('from %s to %s: %s', async (from, to, problem) => {
    const app = await openReport({ daemon_report_get: reply(done(talvorReport())) }, { open: 'new', source: { symbol: 'BTCUSDT', interval: '15' } });
    await untilDone(app);
    await app.page.locator('[data-field="fromDay"]').fill(from);
    await app.page.locator('[data-field="toDay"]').fill(to);
    expect(await byTest(app, 'window-issue').textContent().catch(() => '')).toBe(problem);
    const starts = app.callsOf('daemon_report_start').length;
    await byTest(app, 'recalc').click();
    if (problem) {
      expect(await text(app, 'report-error')).toBe(problem);
      expect(app.callsOf('daemon_report_start')).toHaveLength(starts);
    } else {
      await poll(() => app.callsOf('daemon_report_start').length).toBe(starts + 1);
    }
    await app.close();
  });
});

describe('baseline and comparison', () => {
  it('offers reset only after a change, and brings the first run back', async () => {
    const app = await openReport({ daemon_report_get: reply(done(talvorReport(5))) });
    await untilDone(app);
    expect(await byTest(app, 'reset').isDisabled()).toBe(true);
    await app.page.locator('[data-field="orders"]').fill('8');
    expect(await byTest(app, 'dirty').textContent()).toBe('Параметры изменены — пересчитайте.');
    expect(await byTest(app, 'reset').isDisabled()).toBe(false);
    expect(await app.page.locator('.results--dim').count()).toBe(1);
    app.answer('daemon_report_get', reply(done(talvorReport(9))));
    await byTest(app, 'recalc').click();
    await poll(() => app.page.locator('.trade').count()).toBe(10);
    expect(await byTest(app, 'reset').isDisabled()).toBe(false);
    // The price chart asks for its candles after the results are drawn, so
    // each run's load is awaited rather than expected with its trades.
    const candleLoads = () => app.callsOf('daemon_backtest_candles').length;
    await poll(candleLoads).toBe(2);
    await byTest(app, 'reset').click();
    await poll(() => app.page.locator('.trade').count()).toBe(6);
    expect(await app.page.locator('[data-field="orders"]').inputValue()).toBe('6');
    expect(await byTest(app, 'reset').isDisabled()).toBe(true);
    await poll(candleLoads).toBe(3);
    expect(app.callsOf('daemon_report_start')).toHaveLength(2);
    expect(candleLoads()).toBe(3);
    await app.close();
  });
});

// The summary as the user reads it: each head cell and row by its key.
async function summary(app: App): Promise<Record<string, string>> {
  return app.page.evaluate(() => {
    const clean = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
    const out: Record<string, string> = {};
    for (const cell of document.querySelectorAll('.head-cell')) {
      out[(cell as HTMLElement).dataset.key!] = `${clean(cell.querySelector('.head-cell__value'))} | ${clean(cell.querySelector('.head-cell__sub'))}`;
    }
    for (const row of document.querySelectorAll('.row')) {
      out[(row as HTMLElement).dataset.key!] = `${clean(row.querySelector('.row__value'))} | ${clean(row.querySelector('.row__sub'))}`;
    }
    for (const key of Object.keys(out)) out[key] = out[key]!.trim();
    return out;
  });
}

const tableHead = (app: App) => app.page.locator('.trades__table thead th').allTextContents();
const firstRows = (app: App, n: number) =>
  app.page.evaluate(
    (count) =>
      [...document.querySelectorAll('.trades__table tbody tr')]
        .slice(0, count)
        .map((tr) => [...tr.querySelectorAll('td')].map((td) => (td.textContent ?? '').replace(/\s+/g, ' ').trim())),
    n,
  );

describe('summary and trades', () => {
  it('reads a Talvor run in Russian: cells, scales and columns', async () => {
    const app = await openReport({ daemon_report_get: reply(done(talvorReport(12))) });
    await untilDone(app);
    expect(await summary(app)).toEqual({
      return: '+15,24% |',
      per_month: '≈+6,26% |',
      net: '+152,40 USDT |',
      equity: '1 152,40 USDT | старт 1 000,00 · плавающий −3,79 USDT не включён',
      drawdown: '3,90% |',
      liq: '18,4% | поддерживающая маржа 0,56%',
      peak_load: '64,5% | 4 из 6 ордеров сетки',
      recovery: '3,70 |',
      trades: '12 | 1 позиция открыта',
      win_rate: '83,33% |',
      profit_factor: '5,03 | +190,20 / −37,80',
      avg: '+5,60 / −5,40 |',
      best_worst: '+6,60 / −5,40 |',
      avg_time: '2,5 ч | самая долгая 2,5 дн',
      margin: '0 пропущено · 2 не целиком |',
      lot: '0 пропущено · 0 не целиком | шаг 0,001, не меньше 0,001, ордер от 5 USDT',
    });
    expect(await app.page.locator('.seg--on').count()).toBe(4);
    expect(await app.page.locator('.zone').count()).toBe(3);
    expect(await tableHead(app)).toEqual(['№', 'Вход', 'Первый ордер', 'Средняя', 'Ордера', 'Выход', 'Цена выхода', 'Как закрыта', 'Время', 'Результат']);
    const rows = await firstRows(app, 2);
    expect(rows[0]).toEqual(['13', '12.12, 17:59', '63 000,00', '62 800,00', '2/6', '—', '62 500,00', 'не закрыта к концу периода', '6,0 ч', '−3,79']);
    expect(rows[1]!.slice(0, 2)).toEqual(['12', '02.10, 20:00']);
    const last = (await app.page.locator('.trades__table tbody tr').last().locator('td').allTextContents()).map((t) => t.trim());
    expect(last[4]).toBe('1/6 (4)');
    await app.close();
  });

  it('reads a Korrivane run in English: its own rows and columns', async () => {
    const app = await openReport(
      { daemon_report_get: reply(done(korrivaneReport())) },
      { source: { strategy: 'korrivane', symbol: 'XRPUSDT', interval: '60', days: 30, params: { sma_period: 50, stop_pct: 4, kr_margin: 100 } } },
      { locale: 'en' },
    );
    await untilDone(app);
    const read = await summary(app);
    expect(read).toMatchObject({
      return: '−0.49% |',
      net: '−4.93 USDT |',
      trades: '4 | 1 position open',
      long_short: '2 long / 1 short | 1 closed by the stop',
      liq: '7.5% | maintenance margin 0.56%',
      margin: '1 skipped |',
      lot: '0 skipped · 2 without some targets | step 0.001, at least 0.001, order from 5 USDT',
    });
    expect(read).not.toHaveProperty('peak_load');
    expect(await tableHead(app)).toEqual(['#', 'Side', 'Entry', 'Entry price', 'Exit', 'Exit price', 'Size', 'How it closed', 'Time', 'Result']);
    const rows = await firstRows(app, 5);
    expect(rows.map((r) => [r[0], r[1], r[7], r[9]])).toEqual([
      ['3', 'long', 'not closed by the end of the period', '+6.00'],
      ['2', 'short', 'stop', '−6.20'],
      ['1', 'long', 'flip', '−0.12'],
      ['1', 'long', 'target 2', '+0.94'],
      ['1', 'long', 'target 1', '+0.45'],
    ]);
    expect(rows[1]!.slice(2, 7)).toEqual(['02 Oct, 16:00', '1.2301', '03 Oct, 04:00', '1.2917', '100.0']);
    await app.close();
  });

  it('pages 450 trades by 200 and focuses the chart’s candles on a row', async () => {
    const report = talvorReport(450);
    report.open_at_end = null;
    const app = await openReport({ daemon_report_get: reply(done(report)) });
    await untilDone(app);
    expect(await app.page.locator('.trade').count()).toBe(200);
    await app.page.getByRole('button', { name: 'Показать ещё 200 из 250' }).click();
    expect(await app.page.locator('.trade').count()).toBe(400);
    await app.page.getByRole('button', { name: 'Показать ещё 50 из 50' }).click();
    expect(await app.page.locator('.trade').count()).toBe(450);
    expect(await app.page.getByRole('button', { name: /Показать ещё/ }).count()).toBe(0);
    expect(await app.page.locator('.trade').first().getAttribute('title')).toBe('Показать на графике');
    await app.close();
  });
});

describe('the header', () => {
  it('checks the Lab, saves the run and then shows it saved', async () => {
    const app = await openReport({ daemon_report_get: reply(done(talvorReport())), lab_lookup: hold(), lab_save: reply({ favorite_id: 31, report_id: 1031 }) });
    await untilDone(app);
    expect(await text(app, 'lab-state')).toBe('Проверяем Лабораторию…');
    await app.release('lab_lookup', reply({ favorite_id: null, params_hash: 'h' }));
    await byTest(app, 'lab-save').click();
    await poll(() => text(app, 'lab-state')).toBe('✓ Сохранено');
    const combo = app.callsOf('lab_save')[0]!.args.combo as Record<string, any>;
    expect([combo.strategy_id, combo.params, combo.report.source]).toEqual(['rsi_mr', LAB_ROW.params, 'ostel-talvor-report']);
    expect((await emitted(app)).map((e) => e.event)).toEqual(['saved']);
    await app.close();
  });

  it('shows a saved setting, a failed lookup and a refused save', async () => {
    const app = await openReport({
      daemon_report_get: reply(done(talvorReport())),
      lab_lookup: reply({ favorite_id: 9, params_hash: 'h' }),
    });
    await untilDone(app);
    await poll(() => text(app, 'lab-state')).toBe('✓ Сохранено');

    app.answer('lab_lookup', reject({ code: 'cabinet_unreachable', message: 'нет связи с сайтом' }));
    await app.page.locator('[data-field="coverage_pct"]').fill('14');
    await byTest(app, 'recalc').click();
    await poll(() => app.callsOf('lab_lookup').length).toBe(2);
    await poll(() => byTest(app, 'lab-save').isDisabled()).toBe(true);
    await byTest(app, 'lab-save').hover({ force: true });
    await poll(() => app.page.getByRole('tooltip').textContent()).toMatch(/^Не удалось проверить Лабораторию: /);

    app.answer('lab_lookup', reply({ favorite_id: null, params_hash: 'h' }));
    app.answer('lab_save', reject({ code: 'cabinet_refused', params: { kind: 'limit' }, message: 'лимит настроек' }));
    await app.page.locator('[data-field="coverage_pct"]').fill('15');
    await byTest(app, 'recalc').click();
    await poll(() => byTest(app, 'lab-save').isDisabled()).toBe(false);
    await byTest(app, 'lab-save').click();
    await poll(() => text(app, 'head-error')).not.toBe('');
    expect(await byTest(app, 'lab-save').isDisabled()).toBe(false);
    expect((await emitted(app)).map((e) => e.event)).toEqual([]);
    await app.close();
  });

  it('trades the run’s form under the connection’s own symbol, and refuses while the form is changed', async () => {
    const app = await openReport({
      daemon_report_get: reply(done(talvorReport())),
      daemon_instrument_for_config: reply({ symbol: 'BTCUSDT.P' }),
    });
    await untilDone(app);
    await app.page.locator('[data-field="tp_pct"]').fill('3');
    expect(await byTest(app, 'report-trade').isDisabled()).toBe(true);
    await app.page.locator('[data-field="tp_pct"]').fill('1');
    await byTest(app, 'report-trade').click();
    await poll(async () => (await emitted(app)).length).toBe(1);
    const [trade] = await emitted(app);
    expect(app.callsOf('daemon_instrument_for_config')[0]!.args).toEqual({ symbol: 'BTCUSDT', connection: 0 });
    expect([trade!.event, trade!.payload.symbol, trade!.payload.interval, trade!.payload.orders, trade!.payload.margin]).toEqual([
      'trade', 'BTCUSDT.P', '15', 6, 500,
    ]);
    await app.close();
  });

  it('sends the form as edited to the sweep, and a Korrivane setting only with a stop', async () => {
    const app = await openReport(
      { daemon_report_get: reply(done(korrivaneReport())) },
      { source: { strategy: 'korrivane', symbol: 'XRPUSDT', interval: '60', days: 30, params: { sma_period: 50, stop_pct: 0, kr_margin: 100 } } },
    );
    await untilDone(app);
    expect(await byTest(app, 'report-sweep').isDisabled()).toBe(true);
    expect(await byTest(app, 'report-share').isDisabled()).toBe(true);
    await app.page.locator('[data-field="kr_stop_pct"]').fill('2.5');
    await byTest(app, 'report-sweep').click();
    const [sweep] = await emitted(app);
    expect(sweep!.payload).toMatchObject({
      strategy: 'korrivane',
      symbol: 'XRPUSDT',
      interval: '60',
      toDay: '2026-12-14',
      axes: { sma_period: { min: 50, max: 50, step: 10 }, stop_pct: { min: 2.5, max: 2.5, step: 0.5 }, sides: ['both'] },
    });
    await app.close();
  });

  it('closes on ✕, and asks for Escape twice while the form is changed', async () => {
    const app = await openReport({ daemon_report_get: reply(done(talvorReport())) });
    await untilDone(app);
    await app.page.locator('[data-field="tp_pct"]').fill('2');
    await app.page.keyboard.press('Escape');
    expect(await app.page.locator('[data-screen="report"]').count()).toBe(1);
    await app.page.keyboard.press('Escape');
    await poll(() => app.page.locator('[data-screen="report"]').count()).toBe(0);
    expect((await emitted(app)).map((e) => e.event)).toEqual(['close']);
    await app.close();
  });
});

// The report in both languages and themes at the window's default size, its
// minimum and a phone's width, for a person to look at (test-results/screens/).
describe('screens', () => {
  const SIZES = [
    { tag: '1280', viewport: { width: 1280, height: 820 } },
    { tag: '720', viewport: { width: 720, height: 560 } },
    { tag: 'phone', viewport: { width: 390, height: 800 } },
  ];
  for (const locale of ['ru', 'en'] as const) {
    for (const theme of ['dark', 'light'] as const) {
      it(`report-${locale}-${theme}`, async () => {
        const app = await openReport({ daemon_report_get: reply(done(talvorReport(30))) }, {}, { locale, theme, clock: 'running' });
        await untilDone(app);
        for (const size of SIZES) {
          await app.page.setViewportSize(size.viewport);
          await app.screenshot(`report-${locale}-${theme}-${size.tag}`);
          const overflow = await app.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
          expect(overflow, size.tag).toBeLessThanOrEqual(0);
        }
        await app.close();
      });
    }
  }

  it('report-korrivane-running-ru-dark', async () => {
    const app = await openReport(
      { daemon_report_get: runs(running(37)) },
      { source: { strategy: 'korrivane', symbol: 'XRPUSDT', interval: '60', days: 30, params: { sma_period: 50, stop_pct: 3, kr_margin: 100, kr_targets: [{ price_pct: 1, size_pct: 40 }] } } },
    );
    await poll(() => text(app, 'progress'));
    await app.screenshot('report-korrivane-running-ru-dark-1280');
    await app.close();
  });
});

describe('sharing', () => {
  it('sends the setting with its snapshot and copies the link and the code', async () => {
    const report = talvorReport(20);
    report.interval = '1';
    report.first_bar_ms = NOW - 30 * DAY;
    report.last_bar_ms = NOW - 60_000;
    const app = await openReport(
      {
        daemon_report_get: reply(done(report)),
        share_create: reply({ code: 'ABCDE12345', url: 'https://ostel.test/s/ABCDE12345' }),
        'plugin:clipboard-manager|write_text': reply(null),
      },
      {},
      { clock: 'running' },
    );
    await untilDone(app);
    await byTest(app, 'report-share').click();
    await poll(() => app.page.locator('[data-test="share-code"]').inputValue()).toBe('ABCDE12345');
    expect(await byTest(app, 'share-preparing').count()).toBe(0);
    const candles = app.callsOf('daemon_backtest_candles').at(-1)!.args;
    expect([candles.display, candles.fromMs, candles.toMs]).toEqual(['15', report.from_ms, report.to_ms]);
    const body = app.callsOf('share_create')[0]!.args.body as Record<string, any>;
    const ran = app.callsOf('daemon_report_start')[0]!.args.request as Record<string, any>;
    expect([body.strategy_id, body.timeframe, body.window, body.snapshot.interval, body.snapshot.trades.length, body.snapshot.equity.length]).toEqual([
      'rsi_mr', '15m', { from_ms: ran.from_ms, to_ms: ran.to_ms }, '15', 20, 20,
    ]);
    await byTest(app, 'copy-code').click();
    await poll(() => text(app, 'copy-code')).toBe('Скопировано');
    expect(app.callsOf('plugin:clipboard-manager|write_text').map((c) => c.args.text)).toEqual(['ABCDE12345']);
    await app.page.keyboard.press('Escape');
    await poll(() => byTest(app, 'share-code').count()).toBe(0);
    expect(await app.page.locator('[data-screen="report"]').count()).toBe(1);
    await app.close();
  });

  it('shows the account site’s refusal', async () => {
    const app = await openReport({
      daemon_report_get: reply(done(talvorReport())),
      share_create: reject({ code: 'login_required', message: 'войдите' }),
    });
    await untilDone(app);
    await byTest(app, 'report-share').click();
    await poll(() => text(app, 'share-error')).not.toBe('');
    expect(await byTest(app, 'share-preparing').count()).toBe(0);
    await app.close();
  });
});

describe('shared settings arriving', () => {
  it('opens a link waiting at start, and a later one in place of the open dialog', async () => {
    const app = await openReport(
      {
        share_link_take: [reply('ABCDE12345'), reply('FGHIJ67890')],
        share_open: (args) => (args.code === 'FGHIJ67890' ? reply(SHARED) : { kind: 'hold' }),
        daemon_report_get: reply(done(talvorReport())),
      },
      { open: 'intake' },
    );
    await poll(() => app.callsOf('share_open').length).toBe(1);
    expect(await app.page.locator('[data-test="import-code"]').inputValue()).toBe('ABCDE12345');
    expect(await text(app, 'import-open')).toBe('Открываем…');
    await app.emit('share-link', null);
    await poll(() => app.callsOf('share_open').map((c) => c.args.code)).toEqual(['ABCDE12345', 'FGHIJ67890']);
    await poll(() => app.callsOf('daemon_report_start').length).toBe(1);
    const request = app.callsOf('daemon_report_start')[0]!.args.request as Record<string, any>;
    expect([request.from_ms, request.to_ms, request.deposit, request.config.symbol, request.config.leverage]).toEqual([
      SHARED.window.from_ms, SHARED.window.to_ms, 900, 'ETHUSDT', 3,
    ]);
    expect(await byTest(app, 'import-code').count()).toBe(0);
    await app.close();
  });

  it('opens a pasted code trimmed, once, shows a refusal, and tells an unknown timeframe', async () => {
    const app = await openReport(
      { share_open: [reject({ code: 'share_not_found', message: 'ссылка не найдена' }), hold()] },
      { open: 'import' },
    );
    await byTest(app, 'import-code').waitFor();
    expect(await byTest(app, 'import-open').isDisabled()).toBe(true);
    await byTest(app, 'import-code').fill('  ABCDE12345  ');
    await app.page.keyboard.press('Enter');
    await poll(() => text(app, 'import-error')).not.toBe('');
    expect(app.callsOf('share_open').map((c) => c.args)).toEqual([{ code: 'ABCDE12345' }]);
    await app.page.keyboard.press('Enter');
    await poll(() => app.callsOf('share_open').length).toBe(2);
    await app.page.keyboard.press('Enter');
    await byTest(app, 'import-open').click({ force: true });
    expect(app.callsOf('share_open')).toHaveLength(2);
    await app.release('share_open', reply({ ...SHARED, timeframe: '2h' }));
    await poll(() => text(app, 'fixture-problem')).toBe('У настройки неизвестный таймфрейм. Обновите терминал.');
    expect(app.callsOf('daemon_report_start')).toHaveLength(0);
    await app.close();
  });
});
