// The report's price and equity charts on the report's fixture page, for both
// strategy families: the legend's lines kept in local storage (and a damaged
// value read as the defaults), the trade lane's hover text, a trade row that
// focuses the chart on its trade, the display timeframe and candle kind, the
// monthly returns with a partial month and the equity tooltip, in both
// languages and themes, at desktop and phone widths.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { done, reportWorld } from './reportWorld';
import { HOUR, REPORT_FROM, korrivaneReport, talvorReport } from '../src/testing/reportFixtures';
import type { ReportPayload } from '../src/report/payload';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 10_000 });

const TALVOR_ROW = {
  symbol: 'BTCUSDT',
  interval: '15',
  days: 90,
  favoriteId: 7,
  params: { dca_orders: 3, dca_coverage_pct: 5, dca_budget_usdt: 500, dca_power_coef: 1, dca_log_coef: 0, dca_tp_pct: 1 },
};
const KORRIVANE_ROW = {
  strategy: 'korrivane',
  symbol: 'XRPUSDT',
  interval: '60',
  days: 30,
  params: { sma_period: 20, stop_pct: 4, kr_margin: 100 },
};

// A Talvor run with an add, liquidation prices and a margin skip on top of the
// fixture's trades.
function talvorRun(): ReportPayload {
  const report = talvorReport(12, {
    grid_adds: [{ ts_ms: REPORT_FROM + 20 * 60_000, price: 63_700, qty: 0.01, trade_idx: 1, liq_after: 52_000 }],
    skipped: [{ ts_ms: REPORT_FROM + 2 * HOUR, exec_price: 63_900, committed_cash: 1, reason: 'margin_shortfall' }],
  });
  report.trades.forEach((t, i) => (t.liq_at_entry = 55_000 + i * 10));
  return report;
}

async function openCharts(report: ReportPayload, source: object, options: OpenOptions = {}, scenario: Scenario = {}): Promise<App> {
  const address = new URLSearchParams({ open: 'lab', source: JSON.stringify(source), version: '1.6.1' });
  const app = await openApp(env, {
    chartProbe: true,
    ...options,
    scenario: reportWorld({ daemon_report_get: reply(done(report)), ...scenario }),
    path: `/browser/fixtures/report.html?${address}`,
  });
  app.page.setDefaultTimeout(10_000);
  await app.page.locator('[data-test="results"]').waitFor();
  await poll(() => app.page.locator('[data-test="price-chart"]').getAttribute('data-bars').then(Number)).toBeGreaterThan(0);
  return app;
}

const byTest = (app: App, name: string) => app.page.locator(`[data-test="${name}"]`);
const text = async (app: App, name: string) => ((await byTest(app, name).first().textContent()) ?? '').replace(/\s+/g, ' ').trim();
// What the user reads, with the gaps between the parts a layout puts apart.
const seen = async (app: App, name: string) => ((await byTest(app, name).first().innerText()) ?? '').replace(/\s+/g, ' ').trim();
const texts = async (app: App, selector: string) => (await app.page.locator(selector).allTextContents()).map((t) => t.replace(/\s+/g, ' ').trim());
const chartData = (app: App, name: string) => byTest(app, 'price-chart').getAttribute(`data-${name}`).then(Number);
const pressed = (app: App, id: string) => byTest(app, `legend-${id}`).getAttribute('aria-pressed');
const stored = (app: App) => app.page.evaluate(() => [localStorage.getItem('talvor.report.lines'), localStorage.getItem('talvor.report.liq')]);

interface Probe {
  visible(): { from: number; to: number } | null;
  timeToX(time: number): number | null;
  laneTop(): number;
}

// Moves the pointer onto the lane bar of the trade entering at `entryMs`, once
// the page has stopped scrolling the chart into view.
async function hoverLane(app: App, entryMs: number, barSeconds: number): Promise<void> {
  const box = () => app.page.locator('.rchart__host').boundingBox().then((b) => JSON.stringify(b));
  let before = '';
  await poll(async () => {
    const now = await box();
    const still = now === before;
    before = now;
    await app.page.waitForTimeout(150);
    return still;
  }).toBe(true);
  const host = await app.page.locator('.rchart__host').boundingBox();
  const at = await app.page.evaluate(
    (time) => {
      const probe = (window as unknown as { __talvorReportChartProbe: Probe }).__talvorReportChartProbe;
      return { x: probe.timeToX(time), top: probe.laneTop() };
    },
    Math.floor(entryMs / 1000 / barSeconds) * barSeconds,
  );
  expect(at.x).not.toBeNull();
  await app.page.mouse.move(host!.x + at.x!, host!.y + at.top + 30);
}

describe('the Talvor price chart', () => {
  it('draws marks, cycles, the grid and a lane bar per trade, keeps the legend and shows a trade on hover', async () => {
    const app = await openCharts(talvorRun(), TALVOR_ROW);
    await poll(() => chartData(app, 'grid')).toBe(13);
    expect([await chartData(app, 'lane'), await chartData(app, 'cycles')]).toEqual([12, 12]);
    // 12 entries and exits, the open position's entry, an add, a skip and the open-at-end circle.
    expect(await chartData(app, 'marks')).toBeGreaterThanOrEqual(12);
    expect(await text(app, 'lane-label')).toBe('Сделки · докупок 0 3');
    expect(await texts(app, '[data-test^="legend-"]')).toEqual(['сетка', 'средняя', 'тейк', 'ликвидация']);
    expect([await pressed(app, 'grid'), await pressed(app, 'avg'), await pressed(app, 'take'), await pressed(app, 'liq')]).toEqual([
      'true', 'true', 'true', 'false',
    ]);
    await byTest(app, 'legend-avg').hover();
    await poll(async () => (await app.page.getByRole('tooltip').textContent())?.trim()).toBe('Скрыть среднюю цену');
    await byTest(app, 'legend-avg').click();
    await byTest(app, 'legend-liq').click();
    expect(await stored(app)).toEqual(['{"grid":true,"avg":false,"take":true}', 'on']);

    // Focus the first trade from the table, then hover its lane bar.
    const first = talvorRun().trades[0]!;
    await app.page.locator('.trade').last().click();
    await poll(async () => {
      const range = await app.page.evaluate(() => (window as unknown as { __talvorReportChartProbe: Probe }).__talvorReportChartProbe.visible());
      return !!range && range.from <= first.entry_ts_ms / 1000 && range.to >= first.exit_ts_ms / 1000 && range.to - range.from < 2 * 86_400;
    }).toBe(true);
    await hoverLane(app, first.entry_ts_ms, 900);
    await poll(() => seen(app, 'lane-tip')).toBe(
      'Вход 01.10.2026 00:00 · 64 000,00 Выход 01.10.2026 00:30 · 64 100,00 Длительность 30 мин Докупок 0 Результат +4,60 USDT',
    );
    await app.page.mouse.move(5, 5);
    await poll(() => byTest(app, 'lane-tip').count()).toBe(0);
    expect(app.pageErrors).toEqual([]);
    const kept = await stored(app);
    await app.close();

    // Opened again, the chart shows the lines as they were left.
    const again = await openCharts(talvorRun(), TALVOR_ROW, { storage: { 'talvor.report.lines': kept[0]!, 'talvor.report.liq': kept[1]! } });
    expect([await pressed(again, 'grid'), await pressed(again, 'avg'), await pressed(again, 'take'), await pressed(again, 'liq')]).toEqual([
      'true', 'false', 'true', 'true',
    ]);
    await again.close();
  });

  it('reads damaged stored lines as the defaults, and names the trailing line in English', async () => {
    const app = await openCharts(
      talvorRun(),
      { ...TALVOR_ROW, params: { ...TALVOR_ROW.params, dca_tp_pct: 0, dca_exit_mode: 'trailing', dca_trail_activation_pct: 1, dca_trail_distance_pct: 0.3 } },
      { locale: 'en', storage: { 'talvor.report.lines': '{"avg":fals', 'talvor.report.liq': 'yes' } },
    );
    await poll(() => texts(app, '[data-test^="legend-"]')).toEqual(['grid', 'average', 'trailing arming', 'liquidation']);
    expect([await pressed(app, 'grid'), await pressed(app, 'avg'), await pressed(app, 'take'), await pressed(app, 'liq')]).toEqual([
      'true', 'true', 'true', 'false',
    ]);
    expect(await text(app, 'lane-label')).toBe('Trades · adds 0 3');
    await app.close();
  });
});

describe('the Korrivane price chart', () => {
  it('offers the candle kind and the display timeframe, notes what they change, and shows a merged position on hover', async () => {
    const app = await openCharts(korrivaneReport(), KORRIVANE_ROW, { locale: 'en', theme: 'light' });
    expect(await texts(app, '[data-test^="legend-"]')).toEqual(['liquidation']);
    expect(await chartData(app, 'lane')).toBe(2);
    expect(await text(app, 'lane-label')).toBe('Trades');
    await app.page.getByRole('button', { name: 'Heikin Ashi' }).click();
    await poll(() => text(app, 'chart-note')).toBe('trade prices follow the real candles');
    await app.page.getByRole('button', { name: 'Plain' }).click();
    await poll(() => byTest(app, 'chart-note').count()).toBe(0);

    // The first position, focused from its first trade in the table.
    const position = korrivaneReport().korrivane!.trades[0]!;
    await app.page.locator('.trade').last().click();
    await hoverLane(app, position.entry_ts_ms, 3600);
    await poll(() => seen(app, 'lane-tip')).toBe(
      'Entry 01.10.2026 10:00 · 1.2345 Exit 02.10.2026 16:00 · 1.2301 Duration 1.3 d Result +1.27 USDT',
    );

    await byTest(app, 'display-tf').locator('[data-tf="240"]').click();
    await poll(() => app.callsOf('daemon_backtest_candles').at(-1)?.args.display).toBe('240');
    await poll(() => text(app, 'chart-note')).toBe('candles 4h · trades measured on 1h · the buffer line only on it');
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });
});

describe('the equity chart', () => {
  it('shows the months with the partial one, the average and a tooltip that follows the pointer', async () => {
    const app = await openCharts(talvorRun(), TALVOR_ROW);
    const months = app.page.locator('[data-test="month-bar"]');
    await poll(() => months.count()).toBe(3);
    expect(await months.evaluateAll((bars) => bars.map((b) => b.getAttribute('data-partial')))).toEqual(['false', 'false', 'true']);
    expect(await text(app, 'equity-note')).toBe('в плюсе 1 из 3 · в среднем +6,26% в месяц');
    expect(await texts(app, '[data-test="month-name"]')).toEqual(['окт 2026', 'нояб', 'дек']);

    const svg = await byTest(app, 'equity-svg').boundingBox();
    await app.page.mouse.move(svg!.x + svg!.width - 80, svg!.y + 40);
    await poll(() => seen(app, 'equity-tip')).toMatch(/^декабрь 2026 г\. 0,00% Доход 0,00 USDT Сделок закрыто 0 Капитал на \d+ дек\. 1 044,00 USDT Неполный месяц 12 дн\.$/);
    await app.page.mouse.move(svg!.x + 20, svg!.y + 40);
    await poll(() => seen(app, 'equity-tip')).toMatch(/^октябрь 2026 г\. \+4,62% Доход \+46,20 USDT Сделок закрыто 12 Капитал на \d+ окт\. 1 0\d\d,00 USDT$/);
    await app.page.mouse.move(svg!.x + svg!.width - 20, svg!.y + 40);
    await poll(() => byTest(app, 'equity-tip').count()).toBe(0);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });

  it('draws only the first and last days for a run without a positive start', async () => {
    const report = korrivaneReport();
    report.korrivane!.metrics.final_equity = report.korrivane!.metrics.net_profit;
    const app = await openCharts(report, KORRIVANE_ROW, { locale: 'en' });
    expect(await byTest(app, 'equity-chart').getAttribute('data-months')).toBe('0');
    expect(await app.page.locator('.equity__title').textContent()).toBe('Equity curve (balance after each trade)');
    expect(await texts(app, '.equity .month__name')).toEqual(['01 Oct', '12 Dec']);
    await app.close();
  });
});

describe('report chart screens', () => {
  const cases = [
    ['ru', 'dark', 1280, 820],
    ['en', 'light', 1280, 820],
    ['ru', 'light', 720, 560],
    ['en', 'dark', 720, 560],
    ['ru', 'dark', 390, 844],
  ] as const;
  it.each(cases)('report charts %s %s %s×%s', async (locale, theme, width, height) => {
    const korrivane = width === 720;
    const app = await openCharts(korrivane ? korrivaneReport() : talvorRun(), korrivane ? KORRIVANE_ROW : TALVOR_ROW, {
      locale,
      theme,
      viewport: { width, height },
    });
    await byTest(app, 'price-chart').scrollIntoViewIfNeeded();
    await poll(() => byTest(app, 'equity-svg').count()).toBe(1);
    const chartBox = await byTest(app, 'price-chart').boundingBox();
    const equityBox = await byTest(app, 'equity-chart').boundingBox();
    // Neither chart runs out of the page sideways.
    expect(chartBox!.x + chartBox!.width).toBeLessThanOrEqual(width + 1);
    expect(equityBox!.x + equityBox!.width).toBeLessThanOrEqual(width + 1);
    await app.screenshot(`report-charts-${korrivane ? 'korrivane' : 'talvor'}-${locale}-${theme}-${width}`);
    await byTest(app, 'equity-chart').scrollIntoViewIfNeeded();
    await app.screenshot(`report-equity-${korrivane ? 'korrivane' : 'talvor'}-${locale}-${theme}-${width}`);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });
});
