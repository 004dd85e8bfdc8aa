// The results of a Talvor sweep in the browser, opened from the sweep tab on
// the lab's fixture page: pages of 100 as the table scrolls, sorting, the
// filters with the query each one sends and the reason an idle one gives,
// stored filters another version left, saving a row to the Lab and removing
// it, and the screens in both languages, both themes and three widths.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, reject, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { job, korrivaneRequest, labWorld } from './labWorld';
import { TARGET_SETS, korrivaneRow, manyRows, pagedRows, resultsJob, resultsRequest } from './resultsWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const FILTERS_KEY = 'talvor.sweep.results.filters';
const ROWS = manyRows(1000);
const PROFITABLE = ROWS.filter((r) => (r.net_profit as number) > 0).length;

async function openResults(
  extra: Scenario = {},
  options: OpenOptions & { request?: Record<string, unknown>; jobFields?: Record<string, unknown> } = {},
): Promise<App> {
  const job = resultsJob(6, options.request ?? resultsRequest, options.jobFields);
  const scenario = labWorld({
    daemon_jobs: reply({ jobs: [job], has_more: false }),
    daemon_sweep_rows: pagedRows(ROWS),
    lab_list: reply({ data: [], meta: { last_page: 1 } }),
    ...extra,
  });
  const app = await openApp(env, { scenario, locale: 'en', ...options, path: '/browser/fixtures/lab.html?symbol=BTCUSDT&interval=15' });
  app.page.setDefaultTimeout(15_000);
  await app.page.locator('[data-job="6"]').getByRole('button', { name: /Results|Результаты/ }).click();
  await app.page.locator('[data-test="sweep-results"]').waitFor();
  return app;
}

const queries = (app: App) => app.callsOf('daemon_sweep_rows').map((c) => c.args.query as Record<string, unknown>);
const lastQuery = (app: App) => queries(app).at(-1)!;
const status = (app: App) => app.page.locator('[data-test="results-status"]');
const firstCell = (app: App, col: string) =>
  app.page.evaluate((key) => {
    return document.querySelector(`.results-table [data-row="0"] [data-col="${key}"]`)?.textContent?.trim() ?? null;
  }, col);

function settled(app: App) {
  expect(app.pageErrors).toEqual([]);
  expect(app.blocked).toEqual([]);
}

describe('the Talvor results table', () => {
  it('asks for 100 rows by the monthly return, then the next pages as the table scrolls, without repeats', async () => {
    const app = await openResults();
    await expect.poll(() => status(app).textContent()).toMatch(new RegExp(`100 of ${PROFITABLE} \\(1,000 in total\\) · exit from break-even`));
    expect(queries(app)[0]).toEqual({ sort: 'net_profit', desc: true, offset: 0, limit: 100, only_profitable: true, only_passed: false, min_trades: 0, ranges: [] });
    const scroll = app.page.locator('[data-test="results-scroll"]');
    for (let page = 1; page * 100 < PROFITABLE; page++) {
      await scroll.evaluate((el) => (el.scrollTop = el.scrollHeight));
      await expect.poll(() => queries(app).length).toBe(page + 1);
      await expect.poll(() => status(app).textContent()).toContain(`${Math.min(PROFITABLE, (page + 1) * 100)} of ${PROFITABLE}`);
    }
    await scroll.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await app.page.getByText(`all ${PROFITABLE} shown`).waitFor();
    expect(queries(app).map((q) => q.offset)).toEqual(Array.from({ length: Math.ceil(PROFITABLE / 100) }, (_, i) => i * 100));
    // Only what is in view is drawn, however many pages are loaded, and the
    // rows drawn in place of others as the view moved read as their own rows
    // once it stands still.
    expect(await app.page.locator('.results-table__row').count()).toBeLessThan(80);
    const order = ROWS.filter((r) => (r.net_profit as number) > 0).sort((a, b) => (b.net_profit as number) - (a.net_profit as number));
    const drawn = () =>
      app.page.evaluate(() =>
        [...document.querySelectorAll('.results-table__row')].map((row) => ({
          row: Number(row.getAttribute('data-row')),
          trades: row.querySelector('[data-col="closed_trades"]')!.textContent!.trim(),
        })),
      );
    const misread = async () => (await drawn()).filter(({ row, trades }) => trades !== String(order[row]!.closed_trades));
    await expect.poll(misread).toEqual([]);
    expect((await drawn()).at(-1)!.row).toBe(PROFITABLE - 1);
    await scroll.evaluate((el) => (el.scrollTop = 0));
    await expect.poll(async () => (await drawn())[0]!.row).toBe(0);
    await expect.poll(misread).toEqual([]);
    settled(app);
    await app.close();
  });

  it('sorts by a header, flips on a second click, and writes the monthly return from the in-sample days', async () => {
    const app = await openResults();
    await expect.poll(() => queries(app).length).toBe(1);
    // A 90-day window: the best row's 124% return is about 41.3% a month.
    expect(await firstCell(app, 'net_profit')).toBe('≈41.3%');
    await app.page.getByRole('button', { name: /^Per month/ }).click();
    await expect.poll(() => lastQuery(app)).toMatchObject({ sort: 'net_profit', desc: false, offset: 0 });
    await app.page.getByRole('button', { name: /^Drawdown/ }).click();
    await expect.poll(() => lastQuery(app)).toMatchObject({ sort: 'max_drawdown_pct', desc: true, offset: 0 });
    await expect.poll(() => firstCell(app, 'max_drawdown_pct')).toBe('31.0%');
    expect(await app.page.locator('[role="columnheader"][data-col="max_drawdown_pct"]').textContent()).toContain('↓');
    settled(app);
    await app.close();
  });

  it('draws every text on the canvas where the page keeps its copy, in its tone', async () => {
    const app = await openResults({}, { theme: 'light' });
    await expect.poll(() => firstCell(app, 'closed_trades')).not.toBeNull();
    // For cells of a left-aligned, a right-aligned and a toned column: the
    // canvas's ink inside the box of the cell's own text, the ink elsewhere
    // in the cell, and the ink's colour.
    const looks = await app.page.evaluate(() => {
      const canvas = document.querySelector<HTMLCanvasElement>('.results-table__canvas')!;
      const at = canvas.getBoundingClientRect();
      const pixels = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
      const out: { col: string; inside: number; outside: number; rgb: number[] }[] = [];
      for (const row of [0, 1, 5]) {
        for (const col of ['sma_period', 'closed_trades', 'net_profit']) {
          const cell = document.querySelector(`[data-row="${row}"] [data-col="${col}"]`)!;
          const range = document.createRange();
          range.selectNodeContents(cell);
          const text = range.getBoundingClientRect();
          const box = cell.getBoundingClientRect();
          let inside = 0;
          let outside = 0;
          const rgb = [0, 0, 0];
          for (let y = Math.floor(box.top); y < box.bottom; y++) {
            for (let x = Math.floor(box.left); x < box.right; x++) {
              const i = (Math.round(y - at.top) * canvas.width + Math.round(x - at.left)) * 4;
              if (pixels[i + 3]! < 128) continue;
              const inText = x >= text.left - 1 && x <= text.right + 1 && y >= text.top - 1 && y <= text.bottom + 1;
              if (inText) {
                inside++;
                for (const c of [0, 1, 2]) rgb[c] = rgb[c]! + pixels[i + c]!;
              } else outside++;
            }
          }
          out.push({ col, inside, outside, rgb: rgb.map((c) => Math.round(c / Math.max(1, inside))) });
        }
      }
      return out;
    });
    for (const look of looks) {
      expect(look.inside, look.col).toBeGreaterThan(10);
      expect(look.outside, look.col).toBe(0);
    }
    // The monthly return is drawn green, the trades in the plain dark text.
    const [r, g, b] = looks.find((l) => l.col === 'net_profit')!.rgb as [number, number, number];
    expect(g).toBeGreaterThan(r + 40);
    expect(g).toBeGreaterThan(b);
    const plain = looks.find((l) => l.col === 'closed_trades')!.rgb;
    expect(Math.max(...plain)).toBeLessThan(110);
    settled(app);
    await app.close();
  });

  it('shows the last of two quick sorts only', async () => {
    const app = await openResults();
    await expect.poll(() => queries(app).length).toBe(1);
    app.answer('daemon_sweep_rows', (args) => {
      const answer = pagedRows(ROWS)(args);
      return (args.query as { sort: string }).sort === 'closed_trades' ? { ...answer, delayMs: 600 } : answer;
    });
    await app.page.getByRole('button', { name: /^Trades/ }).click();
    await app.page.getByRole('button', { name: /^Win rate/ }).click();
    await expect.poll(() => firstCell(app, 'win_rate_pct')).toBe('99%');
    await app.page.waitForTimeout(800);
    expect(await firstCell(app, 'win_rate_pct')).toBe('99%');
    settled(app);
    await app.close();
  });
});

describe('the results filters', () => {
  it('adds a monthly-return range through the menu and sends it scaled to the whole period', async () => {
    const app = await openResults();
    await expect.poll(() => queries(app).length).toBe(1);
    await app.page.getByRole('button', { name: '+ Filter' }).click();
    await app.page.locator('[data-item="per_month"]').click();
    const editor = app.page.locator('[data-test="filter-editor"]');
    await editor.locator('[name="from"]').fill('4');
    await editor.locator('[name="to"]').fill('2,5');
    await editor.getByRole('button', { name: 'Done' }).click();
    await expect.poll(() => lastQuery(app).ranges).toEqual([{ field: 'total_return_pct', min: 7.5, max: 12 }]);
    expect(await app.page.locator('[data-field="per_month"]').textContent()).toContain('Per month: 2.5%–4%');
    const stored = JSON.parse((await app.page.evaluate((key) => localStorage.getItem(key), FILTERS_KEY))!);
    expect(stored).toEqual({ v: 1, flags: { profit: true, passed: false, no_liq: false, no_margin: false, no_lot: false }, ranges: [{ field: 'per_month', min: 2.5, max: 4 }] });

    // The flags as 0..0 ranges, picked with the keyboard.
    await app.page.getByRole('button', { name: '+ Filter' }).click();
    await app.page.locator('[data-test="filter-menu"]').press('ArrowDown');
    await app.page.locator('[data-test="filter-menu"]').press('Enter');
    await expect.poll(() => lastQuery(app).ranges).toEqual([
      { field: 'total_return_pct', min: 7.5, max: 12 },
      { field: 'liquidated', min: 0, max: 0 },
    ]);
    expect(lastQuery(app).only_passed).toBe(false);
    await app.page.getByRole('button', { name: 'Reset' }).click();
    await expect.poll(() => lastQuery(app).ranges).toEqual([]);
    settled(app);
    await app.close();
  });

  it('keeps each idle filter, dimmed with its reason, and sends only the ones that apply', async () => {
    // A spot-free slot job on the power shape without a holdout, computed
    // under row rules 2 and without lot rules.
    const request = { ...resultsRequest, row_rules: 2, lot: null, oos_pct: 0, axes: { ...resultsRequest.axes, grid_shape: 'power', exit_mode: 'fixed' } };
    const ranges = [
      ['tp_pct', 1, 2],
      ['trail_activation_pct', 1, 2],
      ['trail_distance_pct', 1, 2],
      ['log_coef', 1, 2],
      ['oos_return_pct', 1, null],
      ['open_trade_days', null, 3],
      ['min_liq_dist_pct', 5, null],
      ['macd_fast', 5, 9],
      ['sma_period#2', 5, 9],
      ['rsi_tf', 3_600_000, 3_600_000],
      ['sma_period', 20, 40],
    ].map(([field, min, max]) => ({ field, min, max }));
    const flags = { profit: false, passed: true, no_liq: true, no_margin: true, no_lot: true };
    const app = await openResults({}, { request, storage: { [FILTERS_KEY]: JSON.stringify({ v: 1, flags, ranges }) } });
    await expect.poll(() => queries(app).length).toBe(1);
    const idle = await app.page.locator('.filter-chip').evaluateAll((chips) =>
      chips.map((c) => [c.getAttribute('data-field') ?? c.getAttribute('data-flag'), c.getAttribute('data-idle')]),
    );
    expect(Object.fromEntries(idle)).toEqual({
      passed: null,
      no_liq: 'liq',
      no_margin: 'margin',
      no_lot: 'lot',
      tp_pct: null,
      trail_activation_pct: 'axis',
      trail_distance_pct: 'axis',
      log_coef: 'axis',
      oos_return_pct: 'oos',
      open_trade_days: null,
      min_liq_dist_pct: 'liq',
      macd_fast: 'axis',
      'sma_period#2': 'axis',
      rsi_tf: 'axis',
      sma_period: null,
    });
    expect(queries(app)[0]).toMatchObject({
      only_profitable: false,
      only_passed: true,
      ranges: [
        { field: 'tp_pct', min: 1, max: 2 },
        { field: 'open_trade_days', max: 3 },
        { field: 'sma_period', min: 20, max: 40 },
      ],
    });
    // The reason reads as a tool tip on the dimmed chip.
    await app.page.locator('[data-field="log_coef"]').hover();
    await app.page.getByText('This sweep has no such axis, so the filter is off').waitFor();
    await app.page.locator('[data-flag="no_margin"]').hover();
    await app.page.getByText('This sweep was computed without the margin check, so the filter is off').waitFor();
    settled(app);
    await app.close();
  });

  it.each([
    ['another version', JSON.stringify({ v: 2, flags: { profit: false }, ranges: [{ field: 'orders', min: 1, max: 1 }] })],
    ['damaged text', '{"v":1,"flags":'],
    ['a damaged range list', JSON.stringify({ v: 1, flags: { profit: 'yes' }, ranges: [{ field: 'orders', min: 'many' }, null, { field: 'drop table' }] })],
  ])('stored filters of %s give the defaults and a working table', async (_name, stored) => {
    const app = await openResults({}, { storage: { [FILTERS_KEY]: stored } });
    await expect.poll(() => status(app).textContent()).toContain(`100 of ${PROFITABLE}`);
    expect(queries(app)[0]).toMatchObject({ only_profitable: true, only_passed: false, ranges: [] });
    expect(await app.page.locator('.filter-chip').evaluateAll((c) => c.map((e) => e.textContent!.replace('✕', '').trim()))).toEqual(['Profitable only']);
    settled(app);
    await app.close();
  });
});

describe('saving rows to the Lab', () => {
  it('marks a saved row, saves another with its configuration, and removes one again', async () => {
    const first = ROWS.filter((r) => (r.net_profit as number) > 0).sort((a, b) => (b.net_profit as number) - (a.net_profit as number))[0]!;
    const saved = {
      favorite_id: 71,
      symbol: 'BTCUSDT',
      strategy_id: 'rsi_mr',
      timeframe: '15m',
      optimization_period_days: 90,
      params: {
        sma_period: (first.entry as { sma: { period: number } }).sma.period,
        dca_tp_pct: first.tp_pct,
        dca_exit_base: 'breakeven',
        dca_orders: first.orders,
        dca_coverage_pct: first.coverage_pct,
        dca_multiplier_pct: first.multiplier_pct,
        dca_power_coef: first.power_coef,
        dca_log_coef: 0,
        dca_budget_usdt: 10000,
      },
    };
    const app = await openResults({
      lab_list: reply({ data: [saved], meta: { last_page: 1 } }),
      lab_save: [reply({ favorite_id: 72, report_id: null }), reject({ code: 'cabinet_refused', params: { kind: 'limit' }, message: 'лимит' })],
      lab_delete: reply(null),
    });
    const save = (row: number) => app.page.locator(`[data-row="${row}"] [data-test="save"]`);
    await expect.poll(() => save(0).getAttribute('aria-pressed')).toBe('true');
    expect(await save(1).getAttribute('aria-pressed')).toBe('false');

    await save(1).click();
    await expect.poll(() => save(1).getAttribute('aria-pressed')).toBe('true');
    expect(await status(app).textContent()).toContain('Saved to the Lab');
    const combo = app.callsOf('lab_save')[0]!.args.combo as Record<string, any>;
    expect(combo).toMatchObject({
      strategy_id: 'rsi_mr',
      symbol: 'BTCUSDT',
      candle_type: 'japanese',
      optimization_period_days: 90,
      timeframe: '15',
      report: { source: 'ostel-talvor', sim: { margin: 10000, leverage: 1, reinvest: false } },
      candle_interval: '15',
      candle_start_ms: resultsRequest.from_ms,
      candle_end_ms: resultsRequest.to_ms,
    });
    expect(combo.params).toMatchObject({ dca_exit_base: 'breakeven', dca_log_coef: 0, dca_budget_usdt: 10000 });
    expect(Object.keys(combo.snapshot)).toEqual(['net_profit', 'win_rate_pct', 'max_drawdown_pct']);

    await save(0).click();
    await expect.poll(() => app.callsOf('lab_delete').map((c) => c.args)).toEqual([{ favoriteId: 71 }]);
    await expect.poll(() => save(0).getAttribute('aria-pressed')).toBe('false');
    expect(await status(app).textContent()).toContain('Removed from the Lab');

    await save(2).click();
    await app.page.locator('[data-test="results-error"]').waitFor();
    settled(app);
    await app.close();
  });

  it('saves the row a star stands beside once the table has scrolled', async () => {
    const app = await openResults({ lab_save: reply({ favorite_id: 73, report_id: null }) });
    await app.page.locator('[data-row="0"]').waitFor();
    await app.page.locator('[data-test="results-scroll"]').evaluate((el) => (el.scrollTop = 40 * 28));
    const row = app.page.locator('[data-row="45"]');
    const cell = async (col: string) => Number((await row.locator(`[data-col="${col}"]`).textContent())?.trim());
    // The page's own copies of the texts are written once the view stands
    // still; until then the table says it is busy, and a row's copy may still
    // be that of the row drawn in its place before.
    await row.waitFor();
    await expect.poll(() => app.page.getByRole('table').getAttribute('aria-busy')).toBeNull();
    const drawn = { dca_orders: await cell('orders'), dca_coverage_pct: await cell('coverage_pct'), dca_multiplier_pct: await cell('multiplier_pct') };

    await row.locator('[data-test="save"]').click();
    await expect.poll(() => app.callsOf('lab_save').length).toBe(1);
    expect((app.callsOf('lab_save')[0]!.args.combo as { params: Record<string, unknown> }).params).toMatchObject(drawn);
    await expect.poll(() => row.locator('[data-test="save"]').getAttribute('aria-pressed')).toBe('true');
    settled(app);
    await app.close();
  });

  it('disables saving on a reinvesting sweep and refuses a power out of range', async () => {
    const app = await openResults({}, { request: { ...resultsRequest, reinvest: true, reinvest_pct: 50 } });
    await expect.poll(() => status(app).textContent()).toContain('with 50% reinvest');
    expect(await app.page.locator('.results__save:not([disabled])').count()).toBe(0);
    await app.close();

    const power = await openResults({ lab_save: reply({ favorite_id: 1 }) });
    await power.page.getByRole('button', { name: /^Shape/ }).click();
    await expect.poll(() => firstCell(power, 'log_coef')).toBe('^3.2');
    await power.page.locator('[data-row="0"] [data-test="save"]').click();
    await power.page.getByText('The power 3.2 is outside 0.1–2.9, so this configuration can neither be saved nor started.').waitFor();
    expect(power.callsOf('lab_save')).toHaveLength(0);
    settled(power);
    await power.close();
  });
});

describe('a sweep still running', () => {
  it('tells the holdout is running and reloads the first page on refresh', async () => {
    const app = await openResults({}, { jobFields: { status: 'running', progress: 92, stage_code: 'holdout_check', stage_params: { insample_to_ms: resultsRequest.to_ms } } });
    await app.page.getByText('The search is finished and the holdout check is running. The Holdout column fills in after it.').waitFor();
    await expect.poll(() => queries(app).length).toBe(1);
    await app.page.getByRole('button', { name: 'Refresh' }).click();
    await expect.poll(() => queries(app).length).toBe(2);
    expect(lastQuery(app).offset).toBe(0);
    settled(app);
    await app.close();
  });
});

const KORRIVANE_ROWS = Array.from({ length: 180 }, (_, i) => korrivaneRow(i));

async function openKorrivaneResults(extra: Scenario = {}, options: OpenOptions = {}): Promise<App> {
  const korrivane = job(7, { kind: 'sweep_korrivane', status: 'done', params_json: JSON.stringify({ ...korrivaneRequest, row_rules: 2, leverage: 3 }) });
  const scenario = labWorld({
    daemon_jobs: reply({ jobs: [korrivane], has_more: false }),
    daemon_korrivane_rows: pagedRows(KORRIVANE_ROWS, { target_sets: TARGET_SETS }),
    lab_list: reply({ data: [], meta: { last_page: 1 } }),
    ...extra,
  });
  const app = await openApp(env, { scenario, locale: 'en', ...options, path: '/browser/fixtures/lab.html?symbol=BTCUSDT&interval=15' });
  app.page.setDefaultTimeout(15_000);
  await app.page.locator('[data-job="7"]').getByRole('button', { name: /Results|Результаты/ }).click();
  await app.page.locator('[data-test="korrivane-results"]').waitFor();
  return app;
}
const korrivaneQueries = (app: App) => app.callsOf('daemon_korrivane_rows').map((c) => c.args.query as Record<string, unknown>);

describe('the Korrivane results table', () => {
  it('pages 50 rows at a time by return, sorts only by results, and sends its two filters', async () => {
    const app = await openKorrivaneResults();
    await expect.poll(() => korrivaneQueries(app).length).toBe(1);
    expect(korrivaneQueries(app)[0]).toEqual({ sort: 'profit', desc: true, offset: 0, limit: 50, only_profitable: false, only_passed: false, min_trades: 0 });
    await expect.poll(() => status(app).textContent()).toContain('180 of 180 · buffer: reversal only');
    expect(await app.page.locator('[data-test="rules-note"]').allTextContents()).toEqual([
      'This sweep was computed without the margin check. Run it again to see margin shortfalls.',
    ]);
    const scroll = app.page.locator('[data-test="results-scroll"]');
    await scroll.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await expect.poll(() => korrivaneQueries(app).map((q) => q.offset)).toEqual([0, 50]);

    // A column without a sort key does not react.
    await app.page.locator('[role="columnheader"][data-col="line"]').click();
    await app.page.getByRole('button', { name: /^Trades/ }).click();
    await expect.poll(() => korrivaneQueries(app).at(-1)).toMatchObject({ sort: 'trades', desc: true, offset: 0 });
    expect(korrivaneQueries(app).filter((q) => q.sort === 'line')).toEqual([]);

    await app.page.locator('[name="only_profitable"]').check();
    await expect.poll(() => korrivaneQueries(app).at(-1)).toMatchObject({ only_profitable: true, offset: 0 });
    await app.page.locator('[name="min_trades"]').fill('-3');
    await app.page.locator('[name="min_trades"]').fill('12');
    await expect.poll(() => korrivaneQueries(app).at(-1)).toMatchObject({ min_trades: 12 });
    expect(korrivaneQueries(app).every((q) => (q.min_trades as number) >= 0)).toBe(true);
    settled(app);
    await app.close();
  });

  it('writes the target sets and saves a row to the Lab, then removes it', async () => {
    const app = await openKorrivaneResults({ lab_save: reply({ favorite_id: 81, report_id: null }), lab_delete: reply(null) });
    await expect.poll(() => app.page.locator('.results-table__row').count()).toBeGreaterThan(5);
    const targets = await app.page.locator('.results-table__row [data-col="targets"]').allTextContents();
    expect(new Set(targets.map((x) => x.trim()))).toEqual(new Set(['none', '+1.5/50% +3/50%']));
    const save = app.page.locator('[data-row="0"] [data-test="save"]');
    await save.click();
    await expect.poll(() => save.getAttribute('aria-pressed')).toBe('true');
    const combo = app.callsOf('lab_save')[0]!.args.combo as Record<string, any>;
    expect(combo).toMatchObject({ strategy_id: 'korrivane', symbol: 'ETHUSDT', timeframe: '60m', optimization_period_days: 365, report: { strategy: 'korrivane' } });
    await save.click();
    await expect.poll(() => app.callsOf('lab_delete').map((c) => c.args)).toEqual([{ favoriteId: 81 }]);
    settled(app);
    await app.close();
  });

  it.each([
    ['ru', 'dark', 1280, 820],
    ['en', 'light', 720, 560],
    ['ru', 'light', 390, 844],
  ] as const)('looks right: %s %s at %s×%s', async (locale, theme, width, height) => {
    const app = await openKorrivaneResults({}, { locale, theme, viewport: { width, height } });
    await expect.poll(() => app.page.locator('.results-table__row').count()).toBeGreaterThan(5);
    await app.screenshot(`korrivane-results-${locale}-${theme}-${width}`);
    settled(app);
    await app.close();
  });
});

describe('screens', () => {
  it.each([
    ['en', 'dark', 1280, 820],
    ['ru', 'light', 1280, 820],
    ['en', 'light', 720, 560],
    ['ru', 'dark', 720, 560],
    ['ru', 'dark', 390, 844],
    ['en', 'light', 390, 844],
  ] as const)('%s %s at %s×%s', async (locale, theme, width, height) => {
    const ranges = [{ field: 'per_month', min: 2, max: null }, { field: 'log_coef', min: 1, max: 2 }];
    const app = await openResults({}, { locale, theme, viewport: { width, height }, storage: { [FILTERS_KEY]: JSON.stringify({ v: 1, flags: { profit: true, no_liq: true }, ranges }) } });
    await expect.poll(() => app.page.locator('.results-table__row').count()).toBeGreaterThan(5);
    await app.screenshot(`sweep-results-${locale}-${theme}-${width}`);
    await app.page.getByRole('button', { name: /^\+ / }).click();
    await app.page.locator('[data-test="filter-menu"]').waitFor();
    await app.screenshot(`sweep-results-menu-${locale}-${theme}-${width}`);
    settled(app);
    await app.close();
  });
});
