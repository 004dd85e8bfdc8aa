// The lab's forms in the browser, on their fixture page: the sweep tab's
// rows and actions, the Talvor sweep form with its backend count, its
// problems, window mode and stored form, the Korrivane form, the calculator
// to its result and hand-over, the symbol field and the new-setting dialog.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hold, openApp, reject, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { JOBS, READY, instruments, job, korrivaneRequest, labWorld } from './labWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

async function openLab(extra: Scenario = {}, options: OpenOptions & { query?: Record<string, string> } = {}): Promise<App> {
  const address = new URLSearchParams({ symbol: 'BTCUSDT', interval: '15', ...options.query });
  const app = await openApp(env, { scenario: labWorld(extra), ...options, path: `/browser/fixtures/lab.html?${address}` });
  app.page.setDefaultTimeout(15_000);
  await app.page.locator('[data-test="sweep-tab"]').waitFor();
  return app;
}

const text = (app: App, selector: string) => app.page.locator(selector).evaluateAll((els) => els.map((e) => e.textContent!.replace(/\s+/g, ' ').trim()));
// A table's rows, each as its cells' texts joined by spaces (the empty corner cell left out).
const cells = (app: App, selector: string) =>
  app.page.locator(selector).evaluateAll((rows) =>
    rows.map((r) =>
      [...r.children]
        .map((c) => c.textContent!.replace(/\s+/g, ' ').trim())
        .filter((c) => c !== '')
        .join(' '),
    ),
  );
// The kept count as a number, whatever the locale's group separator.
const keptCount = async (app: App) => Number(((await kept(app).textContent()) ?? '').replace(/\D/g, ''));
const rowOf = (app: App, id: number) => app.page.locator(`[data-job="${id}"]`);
const warning = (app: App) => app.page.locator('[data-test="warning"]');
const kept = (app: App) => app.page.locator('[data-test="kept"]');

function settled(app: App) {
  expect(app.pageErrors).toEqual([]);
  expect(app.blocked).toEqual([]);
}

async function openTalvor(app: App) {
  await app.page.locator('[data-test="new-sweep"]').click();
  await app.page.getByRole('button', { name: /OSTEL Talvor/ }).click();
  await app.page.locator('.sweep-form').waitFor();
}

async function openKorrivane(app: App) {
  await app.page.locator('[data-test="new-sweep"]').click();
  await app.page.getByRole('button', { name: /OSTEL Korrivane/ }).click();
  await app.page.locator('.korrivane-form').waitFor();
}

const field = (app: App, name: string) => app.page.locator(`.lab-dialog [name="${name}"]`).first();

describe('the sweep tab', () => {
  it('lists the sweeps of both families, newest first, without calculator jobs', async () => {
    const app = await openLab({}, { locale: 'en' });
    await rowOf(app, 9).waitFor();
    expect(await text(app, '[data-test="label"]')).toEqual(['BTCUSDT · 15m · 90d', 'ETHUSDT · 1h · 365d', 'BTCUSDT · 15m · 90d', 'BTCUSDT · 15m · 90d', 'Job #4']);
    expect(await text(app, '[data-test="status"]')).toEqual(['running 40%', 'cancelled', 'done', 'failed', 'queued']);
    expect(await rowOf(app, 7).locator('.sweep-job__tag').textContent()).toBe('Korrivane');
    expect(await rowOf(app, 6).locator('[data-test="detail"]').textContent()).toMatch(/1,200 combinations over 01 Jun 2026 – 30 Aug 2026\s*·\s*best \+12\.3%, −1\.5% on the holdout/);
    expect(await rowOf(app, 5).locator('[data-test="detail"]').textContent()).toContain('disk full');
    expect(await rowOf(app, 9).locator('[data-test="detail"]').textContent()).toContain('sweeping 400 of 1000');
    // A job whose request does not read has neither settings nor length.
    expect(await rowOf(app, 4).getByRole('button', { name: 'Settings' }).count()).toBe(0);
    expect(await rowOf(app, 6).getByRole('button', { name: 'Results' }).count()).toBe(1);
    expect(await rowOf(app, 9).getByRole('button', { name: 'Results' }).count()).toBe(0);

    // The holdout check of a running sweep brings its in-sample results.
    await app.emit('live://job', { id: 9, status: 'running', progress: 80, stage: '', stage_code: 'holdout_check', stage_params: { insample_to_ms: 5 } });
    await expect.poll(() => rowOf(app, 9).getByRole('button', { name: 'Results' }).count()).toBe(1);
    expect(await rowOf(app, 9).locator('[data-test="status"]').textContent()).toBe('running 80%');
    settled(app);
    await app.close();
  });

  it('restarts a cancelled Korrivane sweep with its stored request, and shows a failed restart', async () => {
    const app = await openLab({ daemon_sweep_korrivane: [reply({ id: 10 }), reject({ code: 'daemon_unreachable', message: 'нет связи' })] }, { locale: 'en' });
    await rowOf(app, 7).getByRole('button', { name: 'Restart' }).click();
    await expect.poll(() => app.callsOf('daemon_sweep_korrivane').length).toBe(1);
    expect(app.callsOf('daemon_sweep_korrivane')[0]!.args).toEqual({ request: korrivaneRequest });
    await rowOf(app, 7).getByRole('button', { name: 'Restart' }).click();
    await app.page.locator('[data-test="restart-error"]').waitFor();
    settled(app);
    await app.close();
  });

  it('cancels and deletes on a second tap within 4 s; a tap on another row re-arms', async () => {
    const app = await openLab({ daemon_job_cancel: reply(null), daemon_job_delete: reply(null) }, { locale: 'en', clock: 'paused' });
    await rowOf(app, 6).waitFor();
    const del6 = rowOf(app, 6).locator('.sweep-job__danger');
    const del5 = rowOf(app, 5).locator('.sweep-job__danger');
    await del6.click();
    expect(await del6.textContent()).toContain('Delete?');
    await del5.click();
    expect([await del6.textContent(), await del5.textContent()]).toEqual(['✕', 'Delete?']);
    await del5.click();
    await expect.poll(() => app.callsOf('daemon_job_delete').map((c) => c.args)).toEqual([{ id: 5 }]);

    const stop = rowOf(app, 9).locator('.sweep-job__danger');
    await stop.click();
    await app.page.clock.runFor(4100);
    expect(await stop.textContent()).toBe('■');
    await stop.click();
    await stop.click();
    await expect.poll(() => app.callsOf('daemon_job_cancel').map((c) => c.args)).toEqual([{ id: 9 }]);
    settled(app);
    await app.close();
  });

  it('pages older jobs as the end of the list comes into view, without repeats', async () => {
    const first = Array.from({ length: 50 }, (_, i) => job(200 - i));
    const older = Array.from({ length: 3 }, (_, i) => job(150 - i));
    const app = await openLab(
      {
        daemon_jobs: (args) => reply(args.before === undefined ? { jobs: first, has_more: true } : { jobs: older, has_more: false }),
      },
      { viewport: { width: 1280, height: 500 } },
    );
    await rowOf(app, 200).waitFor();
    await app.page.locator('.sweep-tab__tail').scrollIntoViewIfNeeded();
    await rowOf(app, 148).waitFor();
    expect(app.callsOf('daemon_jobs').filter((c) => c.args.before !== undefined).map((c) => c.args)).toEqual([{ before: 151, limit: 50 }]);
    const ids = await app.page.locator('[data-job]').evaluateAll((els) => els.map((e) => Number(e.getAttribute('data-job'))));
    expect(new Set(ids).size).toBe(53);
    expect(await app.page.locator('.sweep-tab__tail').count()).toBe(0);
    settled(app);
    await app.close();
  });

  it('tells how to begin when there are no sweeps', async () => {
    const app = await openLab({ daemon_jobs: reply({ jobs: [JOBS[1]] }) });
    await app.page.getByText('Подборов ещё не было.', { exact: false }).waitFor();
    await app.close();
  });
});

describe('the Talvor sweep form', () => {
  it('counts in the backend once per pause, keeping the newest reply', async () => {
    const app = await openLab(
      { sweep_combinations: [reply({ total: 10, kept: 9, dropped: 1 }), hold(), reply({ total: 777, kept: 777, dropped: 0 })] },
      { clock: 'paused' },
    );
    await openTalvor(app);
    await app.page.clock.runFor(150);
    await expect.poll(() => keptCount(app)).toBe(9);
    expect(app.callsOf('sweep_combinations')[0]!.args).toMatchObject({
      minGapPct: 0.001,
      axes: { entry: { sma: { period: { min: 10, max: 100, step: 10 } } }, rsi_period: { min: 14, max: 14, step: 1 } },
    });

    // Keystrokes within the pause make no call; the pause makes one.
    await field(app, 'orders.max').fill('');
    await field(app, 'orders.max').pressSequentially('120');
    await app.page.clock.runFor(149);
    expect(app.callsOf('sweep_combinations')).toHaveLength(1);
    await app.page.clock.runFor(1);
    await expect.poll(() => app.callsOf('sweep_combinations').length).toBe(2);
    expect((app.callsOf('sweep_combinations')[1]!.args.axes as { orders: unknown }).orders).toEqual({ min: 8, max: 120, step: 1 });

    // The held reply comes after a newer one and is dropped.
    await field(app, 'orders.max').fill('20');
    await app.page.clock.runFor(150);
    await expect.poll(() => keptCount(app)).toBe(777);
    await app.release('sweep_combinations', reply({ total: 1, kept: 1, dropped: 0 }));
    await app.page.clock.runFor(50);
    expect(await keptCount(app)).toBe(777);
    settled(app);
    await app.close();
  });

  it('blocks the start on each problem, with its text', async () => {
    const CASES: [string, (app: App) => Promise<unknown>, string, Record<string, unknown>?][] = [
    ['a power beyond 2.9', (app) => field(app, 'power_coef.max').fill('3'), 'The power must be between 0.1 and 2.9.'],
    ['a step too fine', (app) => field(app, 'tp_pct.step').fill('0.0001'), 'One of the axes has more than 10,000 values — the step is too small. The “count” column shows which one.'],
    ['no budget', (app) => field(app, 'margin').fill('0'), '“Budget” must be from 0.01 to 100,000,000.'],
    ['a holdout of 70%', (app) => field(app, 'oos_pct').fill('70'), 'the holdout share must be from 0 to 60% of the history'],
    ['an RSI period of 1', async (app) => {
      await app.page.getByRole('button', { name: '+ RSI' }).click();
      await field(app, 'rsi.period.min').fill('1');
    }, '“RSI period” must be from 2 to 500.'],
    ['a coin Bybit does not trade', async (app) => {
      await app.page.locator('.symbol-input__field').first().fill('NOPEUSDT');
    }, 'Bybit does not trade that instrument'],
    ['no coin', (app) => app.page.locator('.symbol-input__field').first().fill(''), 'Enter a coin.'],
    ['an empty grid', async () => {}, 'Empty grid: on one of the axes the step does not fit into the range, and the “count” column shows which.', { total: 0, kept: 0, dropped: 0 }],
    ['every combination culled', async () => {}, 'Every combination was culled by the minimum grid spacing. Lower it or reduce the number of orders.', { total: 50, kept: 0, dropped: 50 }],
    ['too many kept', async () => {}, 'the sweep has 600,000,000 combinations, more than the limit of 500,000,000', { total: 6e8, kept: 6e8, dropped: 0 }],
    ['a window of five days', async (app) => field(app, 'from_day').fill('2026-12-10'), 'The window is shorter than 7 days.'],
    ];
    let count: Record<string, unknown> = { total: 5000, kept: 4800, dropped: 200 };
    const app = await openLab({ sweep_combinations: () => reply(count) }, { locale: 'en' });
    await openTalvor(app);
    const start = app.page.getByRole('button', { name: 'Start the sweep' });
    await expect.poll(() => start.isDisabled()).toBe(false);
    for (const [name, act, shown, reply] of CASES) {
      count = reply ?? { total: 5000, kept: 4800, dropped: 200 };
      await act(app);
      if (reply) await field(app, 'orders.min').fill('7');
      await expect.poll(() => app.page.locator('.lab-dialog').getByText(shown, { exact: true }).count(), { message: name }).toBeGreaterThan(0);
      expect(await start.isDisabled(), name).toBe(true);
      count = { total: 5000, kept: 4800, dropped: 200 };
      await app.page.getByRole('button', { name: 'Reset to defaults' }).click();
      await expect.poll(() => start.isDisabled(), { message: `${name}, after the reset` }).toBe(false);
    }
    settled(app);
    await app.close();
  });

  it('shows more in the full window, keeps the choice, and remembers the form', async () => {
    const app = await openLab({}, { locale: 'en' });
    await openTalvor(app);
    expect(await field(app, 'leverage').count()).toBe(0);
    await app.page.getByRole('tab', { name: 'PRO' }).click();
    await field(app, 'leverage').waitFor();
    expect(await app.page.evaluate(() => localStorage.getItem('talvor.sweep.tier'))).toBe('pro');
    await app.page.locator('.sweep-card .lab-chip', { hasText: '1h' }).click();
    await field(app, 'margin').fill('2500');
    await app.page.locator('.sweep-form').getByRole('button', { name: 'Cancel', exact: true }).click();
    const stored = JSON.parse((await app.page.evaluate(() => localStorage.getItem('talvor.sweep.form')))!);
    expect(stored).toMatchObject({ v: 3, req: { margin: '2500', filters: [{ kind: 'sma', tfs: [null, '60'] }] }, window: { saved_day: '2026-12-14' } });
    await openTalvor(app);
    expect(await field(app, 'margin').inputValue()).toBe('2500');
    expect(await app.page.locator('.sweep-card .lab-chip.is-on').allTextContents()).toEqual(['coin', '1h']);
    settled(app);
    await app.close();
  });

  it('reads the first stored form, and drops a damaged one for the defaults', async () => {
    const old = { req: { margin: 777, axes: { entry_rsi: true, entry_dump: true, rsi_period: { min: 9, max: 9, step: 1 } } }, days: 30 };
    const app = await openLab({}, { locale: 'en', storage: { 'talvor.sweep.form': JSON.stringify(old) } });
    await openTalvor(app);
    expect(await app.page.locator('.sweep-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-kind')))).toEqual(['rsi', 'dump']);
    expect(await field(app, 'rsi.period.min').inputValue()).toBe('9');
    expect(await field(app, 'from_day').inputValue()).toBe('2026-11-14');
    await app.close();

    const damaged = await openLab({}, { locale: 'en', storage: { 'talvor.sweep.form': '{"v":3,"req":{"filters":"x","axes":7}' } });
    await openTalvor(damaged);
    expect(await damaged.page.locator('.sweep-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-kind')))).toEqual(['sma']);
    expect(await field(damaged, 'margin').inputValue()).toBe('10000');
    settled(damaged);
    await damaged.close();
  });

  it('starts the sweep and follows it in the tab through live://job', async () => {
    const started = job(11, { status: 'queued', progress: 0 });
    const app = await openLab({
      daemon_sweep_start: reply({ id: 11 }),
      daemon_jobs: [reply({ jobs: [] }), reply({ jobs: [started] })],
    });
    await openTalvor(app);
    await expect.poll(() => keptCount(app)).toBe(4800);
    await app.page.getByRole('button', { name: 'Запустить подбор' }).click();
    await app.page.locator('.sweep-form').waitFor({ state: 'detached' });
    const request = app.callsOf('daemon_sweep_start')[0]!.args.request as Record<string, unknown>;
    expect(request).toMatchObject({ symbol: 'BTCUSDT', interval: '15', margin: 10000, leverage: 1, reinvest: false, deposit: null, min_gap_pct: 0.001, oos_pct: 10, adx_period: 0 });
    // The window ends now, on the page's clock; it began at midnight 180 days before today.
    expect(request.from_ms).toBe(Date.UTC(2026, 5, 17));
    expect(request.to_ms).toBeGreaterThanOrEqual(Date.UTC(2026, 11, 14, 9, 30));
    expect(request.to_ms).toBeLessThan(Date.UTC(2026, 11, 14, 9, 35));
    await rowOf(app, 11).waitFor();
    await app.emit('live://job', { id: 11, status: 'running', progress: 40, stage: '' });
    await expect.poll(() => rowOf(app, 11).locator('[data-test="status"]').textContent()).toBe('идёт 40%');
    await app.emit('live://job', { id: 11, status: 'done', progress: 100, stage: '' });
    await expect.poll(() => rowOf(app, 11).locator('[data-test="status"]').textContent()).toBe('готово');
    settled(app);
    await app.close();
  }, 60_000);

  it('keeps the form open with the refusal when the start fails', async () => {
    const app = await openLab({ daemon_sweep_start: reject({ code: 'daemon_unreachable', message: 'Сервер недоступен' }) });
    await openTalvor(app);
    await expect.poll(() => keptCount(app)).toBe(4800);
    await app.page.getByRole('button', { name: 'Запустить подбор' }).click();
    await app.page.locator('[data-test="launch-error"]').waitFor();
    expect(await app.page.locator('.sweep-form').count()).toBe(1);
    await app.close();
  });
});

describe('the Korrivane sweep form', () => {
  it('counts 10,660 combinations by default and starts with the expanded target sets', async () => {
    const app = await openLab({ daemon_sweep_korrivane: reply({ id: 12 }) }, { locale: 'en' });
    await openKorrivane(app);
    expect(await app.page.locator('[data-test="combos"]').textContent()).toBe('10,660');
    expect(await app.page.locator('.kr-plan__label').allTextContents()).toEqual(['Plan 1: no targets', 'Plan 2: 0.5–20% for 50–50%']);
    await app.page.getByRole('button', { name: 'Run' }).click();
    await app.page.locator('.korrivane-form').waitFor({ state: 'detached' });
    const request = app.callsOf('daemon_sweep_korrivane')[0]!.args.request as { axes: { target_sets: unknown[] }; deposit: number; symbol: string };
    expect(request.axes.target_sets).toHaveLength(41);
    expect(request).toMatchObject({ symbol: 'BTCUSDT', deposit: 1000, margin: 100, leverage: 1, oos_pct: 10 });
    settled(app);
    await app.close();
  });

  it('blocks "Run" on each problem, with its text', async () => {
    const CASES: [string, (app: App) => Promise<unknown>, string][] = [
    ['no coin', (app) => app.page.locator('.korrivane-form .symbol-input__field').fill(''), 'Enter a coin.'],
    ['a spot coin', (app) => app.page.locator('.korrivane-form .symbol-input__field').fill('NOPE'), 'Bybit does not trade that instrument'],
    ['no budget', (app) => field(app, 'margin').fill(''), 'Enter a budget.'],
    ['leverage 11', (app) => field(app, 'leverage').fill('11'), 'Leverage is 1 to 10.'],
    ['a deposit below the margin', (app) => field(app, 'deposit').fill('50'), 'The deposit cannot be below the margin.'],
    ['a window of 20 days', (app) => field(app, 'from_day').fill('2026-11-24'), 'The window is shorter than 30 days.'],
    ['a period of 1', (app) => field(app, 'sma_period.min').fill('1'), 'The period is at least 2.'],
    ['no line type', (app) => field(app, 'line.sma').uncheck(), 'Tick at least one line type.'],
    ['a stop of 0', (app) => field(app, 'stop_pct.min').fill('0'), 'The stop must be above zero across the whole axis, otherwise the sweep would hold combinations with no limit on a loss.'],
    ['no side', (app) => field(app, 'side.both').uncheck(), 'Tick at least one side.'],
    ['a bad level range', (app) => field(app, 'plan2.target1.price.step').fill('0'), 'Plan 2, target 1: check the level range.'],
    ['too many sets', async (app) => {
      await field(app, 'plan2.target1.size.min').fill('1');
      await field(app, 'plan2.target1.size.max').fill('100');
      await field(app, 'plan2.target1.size.step').fill('1');
    }, 'The plans give 4,001 sets, over the limit of 3,000. Narrow the target ranges.'],
    ];
    const app = await openLab({}, { locale: 'en' });
    await openKorrivane(app);
    const run = app.page.getByRole('button', { name: 'Run' });
    for (const [name, act, shown] of CASES) {
      await act(app);
      await expect.poll(() => warning(app).textContent(), { message: name }).toBe(shown);
      expect(await run.isDisabled(), name).toBe(true);
      await app.page.getByRole('button', { name: 'Reset to defaults' }).click();
      await expect.poll(() => run.isDisabled(), { message: `${name}, after the reset` }).toBe(false);
    }
    settled(app);
    await app.close();
  });

  it('notes the least account under the deposit and blocks a plan whose first share takes it all', async () => {
    const app = await openLab({}, { locale: 'en' });
    await openKorrivane(app);
    await field(app, 'deposit').fill('100');
    await expect.poll(() => app.page.locator('[data-test="deposit-min"]').textContent()).toBe(
      'For all orders to be placed, the account needs at least 100.16 USDT: the margin plus the fee reserve.',
    );
    await app.page.getByRole('button', { name: '+ target', exact: true }).first().click();
    await app.page.getByRole('button', { name: '+ target', exact: true }).first().click();
    await field(app, 'plan1.target1.size.min').fill('100');
    await field(app, 'plan1.target1.size.max').fill('100');
    await expect.poll(() => warning(app).textContent()).toBe(
      'Plan 1 gives no sets at all: the shares of the first targets already take the whole position.',
    );
    settled(app);
    await app.close();
  });
});

describe('the calculator', () => {
  async function openCalc(app: App) {
    await openTalvor(app);
    await app.page.getByRole('tab', { name: /Analysis|Расчёт/ }).click();
    await app.page.locator('.calc-panel').waitFor();
  }

  it('runs to its result: every table and the ladder, and hands its axes to the sweep form', async () => {
    const queued = job(20, { kind: 'calc', status: 'running', progress: 30, stage_code: 'measuring_cycles' });
    const done = { ...queued, status: 'done', progress: 100 };
    const app = await openLab(
      {
        daemon_calc_start: reply({ id: 20 }),
        daemon_jobs: [reply({ jobs: [] }), reply({ jobs: [queued] }), reply({ jobs: [done] })],
        daemon_calc_result: reply(READY),
      },
      { locale: 'en', clock: 'paused' },
    );
    await openCalc(app);
    await app.page.getByRole('button', { name: '+ RSI' }).click();
    await app.page.getByRole('button', { name: 'Analyse' }).click();
    await app.page.locator('[data-test="calc-progress"]').waitFor();
    expect(app.callsOf('daemon_calc_start')[0]!.args.request).toMatchObject({
      symbol: 'BTCUSDT',
      margin: 1000,
      max_orders: 24,
      min_gap_pct: 0.3,
      entry: { rsi: { period: 14, entry_below: 30 } },
    });
    expect(await app.page.locator('[data-test="calc-progress"]').textContent()).toContain('measuring cycles · 30%');
    const reloads = app.callsOf('daemon_jobs').length;
    await app.page.clock.runFor(2000);
    await app.page.locator('[data-test="heading"]').waitFor();
    expect(app.callsOf('daemon_jobs').length).toBe(reloads + 1);
    await app.page.clock.runFor(6000);
    expect(app.callsOf('daemon_jobs').length).toBe(reloads + 1);

    expect(await app.page.locator('[data-test="heading"]').textContent()).toMatch(/^BTCUSDT · 15m · .+ — .+ · 17,280 bars$/);
    expect(await app.page.locator('[data-test="entry-chip"]').textContent()).toBe('entry: RSI(14) < 30');
    expect(await cells(app, '[data-test="takes"] tr')).toEqual([
      '1% 1.5% 3%',
      'cycles closed 80.0% 75.0% 60.0%',
      'drawdown of the worst 10% 18.2% 18.2% 18.2%',
      'a cycle lasts 10 h 15 h 30 h',
    ]);
    expect(await cells(app, '[data-test="worst"] tr')).toEqual(['No deeper than for 50% 90% 99%', 'drawdown 4.1% 18.2% 33.3%']);
    expect(await cells(app, '[data-test="life"] tr')).toEqual(['No longer than for 50% 90% the longest', 'duration 10 h 3.1 d 20.8 d']);
    expect(await app.page.locator('[data-test="stuck-note"]').textContent()).toContain('within 30 days');
    expect(await cells(app, '[data-test="cost"] tbody tr')).toEqual(['20% 15.0% 3.0% −180 12', '30% 6.0% 4.2% −260 17', '40% 1.0% 5.5% −330 —']);
    expect(await cells(app, '[data-test="ladder"] tbody tr')).toEqual([
      'entry 100.00 12.50 100.00 1.50 1.3',
      '−2.4% 97.60 15.00 98.70 2.80 2.8',
      '−30.0% 70.00 3.10 80.00 4.20 100.0',
    ]);
    expect(await app.page.locator('[data-test="why"]').textContent()).toContain('A take of 1.5% closes 75.0% of cycles.');

    // The dimmed take cannot be chosen; another planned one redraws below.
    await app.page.locator('.calc-results__take', { hasText: /^\s*1%\s*$/ }).click({ force: true });
    expect(await app.page.locator('.calc-results__take[aria-pressed="true"]').textContent()).toContain('1.5%');
    await app.page.locator('.calc-results__take', { hasText: '3%' }).click();
    await expect.poll(() => app.page.locator('[data-test="why"]').textContent()).toContain('A take of 3% closes 60.0% of cycles.');

    expect(await app.page.locator('[data-test="handoff"]').textContent()).toContain('coverage 25–35%, orders 10–14, multiplier 15–25%, shape 1.20–1.60, take 1.0–2.0%');
    await app.page.getByRole('button', { name: 'Fill the axes and sweep →' }).click();
    await app.page.locator('.sweep-form').waitFor({ state: 'visible' });
    expect(await field(app, 'coverage_pct.min').inputValue()).toBe('25');
    expect(await field(app, 'coverage_pct.step').inputValue()).toBe('5');
    expect(await field(app, 'orders.max').inputValue()).toBe('14');
    expect(await field(app, 'power_coef.min').inputValue()).toBe('1.2');
    expect(await app.page.locator('.sweep-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-kind')))).toEqual(['rsi']);
    expect(await field(app, 'rsi.entry.max').inputValue()).toBe('30');
    settled(app);
    await app.close();
  });

  it('words each refusal', async () => {
    const CASES: [Record<string, unknown>, string][] = [
    [{ outcome: 'refused', kind: 'no_entries' }, 'The entry filter did not fire once over the period.'],
    [{ outcome: 'refused', kind: 'budget_too_small', need: 14.456 }, 'The deposit does not even buy the base order: 14.46 is the minimum.'],
    [{ outcome: 'refused', kind: 'not_enough_history', bars: 100, need: 5760 }, 'The window holds 100 bars of history, and at least 5760 are needed: the period must fit two cycle life caps, which means two months and up.'],
    [{ outcome: 'refused', kind: 'grid_too_dense' }, 'The steps land closer than the allowed spacing at any number of orders.'],
    [{ outcome: 'refused', kind: 'too_few_points', points: 4 }, 'Only 4 cycles have a known outcome: that is not enough to build either a share or a percentile. Take a longer period or relax the entry filter.'],
    ];
    let id = 30;
    const app = await openLab(
      {
        daemon_calc_start: () => reply({ id: ++id }),
        daemon_jobs: () => reply({ jobs: [job(id, { kind: 'calc', status: 'done' })] }),
        daemon_calc_result: (args) => reply(CASES[(args.id as number) - 31]![0]),
      },
      { locale: 'en' },
    );
    await openCalc(app);
    for (const [, shown] of CASES) {
      await app.page.getByRole('button', { name: 'Analyse' }).click();
      await app.page.locator('[data-test="refusal"]').getByText(shown).waitFor();
      expect(await app.page.locator('[data-test="refusal"] h3').textContent()).toBe('There is no analysis');
    }
    settled(app);
    await app.close();
  });

  it('shows a failed job and an outcome that cannot be read as failures with their reasons', async () => {
    const failed = job(22, { kind: 'calc', status: 'failed', error: 'out of memory' });
    const app = await openLab(
      { daemon_calc_start: reply({ id: 22 }), daemon_jobs: [reply({ jobs: [] }), reply({ jobs: [{ ...failed, status: 'running' }] }), reply({ jobs: [failed] })] },
      { locale: 'en' },
    );
    await openCalc(app);
    await app.page.getByRole('button', { name: 'Analyse' }).click();
    await app.page.locator('[data-test="calc-failed"]').getByText('out of memory').waitFor({ timeout: 10_000 });
    await app.close();

    const done = job(23, { kind: 'calc', status: 'done' });
    const unread = await openLab(
      {
        daemon_calc_start: reply({ id: 23 }),
        daemon_jobs: [reply({ jobs: [] }), reply({ jobs: [done] })],
        daemon_calc_result: reject({ code: 'daemon_unreachable', message: 'The server cannot be reached' }),
      },
      { locale: 'en' },
    );
    await openCalc(unread);
    await unread.page.getByRole('button', { name: 'Analyse' }).click();
    await unread.page.locator('[data-test="load-failed"]').waitFor();
    expect(await unread.page.locator('[data-test="load-failed"] h3').textContent()).toBe('The analysis failed');
    expect(await unread.page.locator('[data-test="empty"]').count()).toBe(0);
    await unread.close();
  });

  it('holds max orders to 2…30', async () => {
    const app = await openLab({}, { locale: 'en' });
    await openCalc(app);
    await field(app, 'max_orders').fill('31');
    await app.page.locator('[data-test="calc-problem"]').getByText('“Orders at most” must be from 2 to 30.').waitFor();
    expect(await app.page.getByRole('button', { name: 'Analyse' }).isDisabled()).toBe(true);
    await field(app, 'max_orders').fill('30');
    await expect.poll(() => app.page.getByRole('button', { name: 'Analyse' }).isDisabled()).toBe(false);
    await app.close();
  });
});

describe('the symbol field and the new-setting dialog', () => {
  it('upper-cases, keeps a picked spot market until the text changes, and ignores a stale reply', async () => {
    const app = await openLab(
      { daemon_backtest_instruments: (args) => (args.query === 'BT' ? reply({ items: [{ symbol: 'BTXUSDT', kind: 'crypto' }] }, { delayMs: 600 }) : instruments(args)) },
      { locale: 'en' },
    );
    await app.page.locator('[data-test="add"]').click();
    const input = app.page.locator('.new-setting .symbol-input__field');
    await input.fill('bt');
    await app.page.waitForTimeout(250);
    await input.fill('btc');
    await app.page.waitForTimeout(900);
    expect(await app.page.locator('.symbol-input__item').allTextContents()).toEqual(['BTCUSDTBitcoin', 'BTCUSDTSpotBitcoin']);
    await app.page.locator('.symbol-input__item').nth(1).dispatchEvent('pointerdown');
    expect(await input.inputValue()).toBe('BTCUSDT');
    expect(await app.page.locator('.new-setting .symbol-input__market').textContent()).toBe('Spot');
    await app.page.getByRole('radio', { name: 'Korrivane' }).click();
    await app.page.getByText('Only the Talvor strategy works on spot').waitFor();
    expect(await app.page.getByRole('button', { name: 'Open' }).isDisabled()).toBe(true);
    await input.press('End');
    await input.press('Backspace');
    expect(await app.page.locator('.new-setting .symbol-input__market').count()).toBe(0);
    await app.page.getByRole('radio', { name: 'Talvor' }).click();
    await input.fill('ethusdt');
    await app.page.waitForTimeout(400);
    await input.press('Escape');
    expect(await app.page.locator('.new-setting').count()).toBe(1);
    await app.page.getByRole('button', { name: 'Open' }).click();
    expect(JSON.parse((await app.page.locator('[data-test="opened"]').textContent())!)).toEqual({ strategy: 'talvor', symbol: 'ETHUSDT', interval: '15' });
    settled(app);
    await app.close();
  });
});

describe('looks', () => {
  it.each([
    ['ru', 'dark', 1280, 820],
    ['en', 'light', 1280, 820],
    ['en', 'dark', 720, 560],
    ['ru', 'light', 390, 844],
  ] as const)('%s %s at %s×%s', async (locale, theme, width, height) => {
    const app = await openLab({ daemon_calc_start: reply({ id: 20 }), daemon_jobs: [reply({ jobs: JOBS }), reply({ jobs: [...JOBS, job(20, { kind: 'calc' })] })], daemon_calc_result: reply(READY) }, { locale, theme, viewport: { width, height } });
    await rowOf(app, 9).waitFor();
    await app.screenshot(`lab-tab-${locale}-${theme}-${width}`);
    await openTalvor(app);
    await app.page.getByRole('tab', { name: 'PRO' }).click();
    await app.screenshot(`lab-sweep-${locale}-${theme}-${width}`);
    await app.page.getByRole('tab', { name: /Analysis|Расчёт/ }).click();
    await app.page.getByRole('button', { name: /Analyse|Рассчитать/ }).click();
    await app.page.locator('[data-test="heading"]').waitFor();
    await app.screenshot(`lab-calc-${locale}-${theme}-${width}`);
    await app.page.locator('.lab-dialog__close').first().click();
    await openKorrivane(app);
    await app.screenshot(`lab-korrivane-${locale}-${theme}-${width}`);
    settled(app);
    await app.close();
  });
});
