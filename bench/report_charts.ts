// The report's two charts in chromium, on the browser harness with the built
// interface, for a Talvor run over a year of one-minute bars: 525,600 equity
// points and 5,000 trades. (1) From the reply's text to both charts painted
// and the page free again (parse, store, summary, trade table, price chart on
// its first 10,000 candles, equity chart thinned to its pixels); (2) main-thread
// tasks over a 60 Hz frame while the price chart is zoomed and panned (older
// candles loading on the way); (3) the same while the pointer sweeps the
// equity chart, whose tooltip and cursor follow it (the equity chart has no
// pan or zoom of its own); (4) the controls for (2) and (3), the same gestures
// on pages with nothing of ours: the chart library alone with the same
// candles, and the equity chart's own markup with a pointer of plain script.
// Run with bench/report_charts.
import { loadavg } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { buildBundle } from '../app/browser/build';
import { hold, openApp, reply, startEnvironment, type App, type Environment } from '../app/browser/harness';
import { reportWorld } from '../app/browser/reportWorld';
import { measure, type Measured } from './traceTasks';

const SECONDS = Number(process.env.SECONDS_OF_LOAD ?? 6);
const RUNS = Number(process.env.RUNS ?? 5);
const TRADES = Number(process.env.TRADES ?? 5_000);
const MINUTE = 60_000;
const FROM = Date.UTC(2025, 11, 1);
const BARS = 525_600;
const TO = FROM + BARS * MINUTE - 1;

const percentile = (list: number[], p: number) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor((list.length * p) / 100))]!;
const median = (list: number[]) => percentile(list, 50);

// A quiet walk of one-minute candles over [from, to].
function candles(from: number, to: number) {
  const t: number[] = [];
  for (let at = Math.ceil(from / MINUTE) * MINUTE; at <= to; at += MINUTE) t.push(at);
  const c = t.map((ms) => 64_000 + Math.sin(ms / MINUTE / 97) * 600 + Math.sin(ms / MINUTE / 13) * 90);
  return { symbol: 'BTCUSDT', interval: '1', display: '1', t, o: c.map((v, i) => c[i - 1] ?? v), h: c.map((v) => v + 25), l: c.map((v) => v - 25), c };
}

export async function openReport(env: Environment): Promise<App> {
  const source = { symbol: 'BTCUSDT', interval: '1', days: 365, favoriteId: 7, params: { dca_orders: 6, dca_coverage_pct: 12, dca_budget_usdt: 1000, dca_tp_pct: 1 } };
  const address = new URLSearchParams({ open: 'lab', source: JSON.stringify(source), version: '1.6.1' });
  const app = await openApp(env, {
    chartProbe: true,
    clock: 'real',
    viewport: { width: 1280, height: 820 },
    path: `/browser/fixtures/report.html?${address}`,
    scenario: reportWorld({
      lab_report_get: reply({ favorite_id: 7, candle_range: null, report: { window: { from_ms: FROM, to_ms: TO } } }),
      daemon_report_get: hold(),
      daemon_backtest_candles: (args) => reply(candles(args.fromMs as number, args.toMs as number)),
    }),
  });
  await app.page.waitForFunction(() => !!(window as unknown as { __talvorHeld?: Record<string, number[]> }).__talvorHeld?.daemon_report_get?.length, null, {
    timeout: 60_000,
  });
  return app;
}

// Builds the report's reply text in the page, where the next step finds it.
export async function prepareReply(page: Page): Promise<void> {
  await page.evaluate(
    ({ from, bars, trades }) => {
      const MIN = 60_000;
      const w = window as unknown as Record<string, any>;
      const equity = new Array(bars);
      let value = 10_000;
      for (let i = 0; i < bars; i++) {
        value += Math.sin(i / 7919) * 0.4 + Math.sin(i / 61) * 0.2 + 0.003;
        equity[i] = { ts_ms: from + i * MIN, equity: value, drawdown_pct: 0 };
      }
      const list = Array.from({ length: trades }, (_, i) => {
        const entry = from + Math.floor(((i + 0.1) / trades) * bars) * MIN;
        const loss = i % 9 === 4;
        return {
          idx: i + 1,
          entry_ts_ms: entry,
          entry_price: 63_800,
          exit_ts_ms: entry + (20 + (i % 50)) * MIN,
          exit_price: 64_400,
          qty: 0.03,
          net_pnl: loss ? -6 : 4 + (i % 5),
          equity_after: 10_000 + i,
          entry_fee: 0.9,
          first_price: 64_000,
          first_qty: 0.01,
          orders_filled: 1 + (i % 4),
          exit_reason: loss ? 'liquidation' : 'tp',
          liq_at_entry: 48_000,
          orders_placed: 0,
        };
      });
      const report = {
        symbol: 'BTCUSDT',
        interval: '1',
        from_ms: from,
        to_ms: from + bars * MIN - 1,
        first_bar_ms: from,
        last_bar_ms: from + (bars - 1) * MIN,
        bars,
        summary: {
          row: { net_profit: value - 10_000, total_return_pct: value / 100 - 100, closed_trades: trades, win_rate_pct: 88, gross_profit: 1, gross_loss: 1, profit_factor: 2, max_drawdown: 1, max_drawdown_pct: 1, recovery_factor: 1, final_equity: value },
          days: 365,
          return_pct_per_month: 1.2,
          orders: 6,
          trades_total: trades,
        },
        trades: list,
        grid_adds: [],
        equity,
        open_at_end: null,
        skipped: [],
        truncated: false,
      };
      w.__reportText = JSON.stringify({ state: 'done', report });
    },
    { from: FROM, bars: BARS, trades: TRADES },
  );
  await page.waitForTimeout(300);
}

// From the reply's text to both charts painted with the main thread free (two
// frames after).
export async function timeToInteractive(page: Page): Promise<{ equity: number; both: number }> {
  return page.evaluate(() => {
      const w = window as unknown as Record<string, any>;
      const text = w.__reportText as string;
      delete w.__reportText;
      const id = (w.__talvorHeld.daemon_report_get as number[]).shift();
      const t0 = performance.now();
      w.__TALVOR__.answer(id, true, text);
      // The equity chart and the table need nothing more; the price chart
      // waits for its candles, which come through the harness's bridge.
      let equityAt = 0;
      return new Promise<{ equity: number; both: number }>((done) => {
        const check = () => {
          if (!equityAt && document.querySelector('[data-test="equity-svg"]')) equityAt = performance.now() - t0;
          const chart = document.querySelector('[data-test="price-chart"]');
          if (equityAt && chart && Number(chart.getAttribute('data-bars')) > 0)
            requestAnimationFrame(() => requestAnimationFrame(() => done({ equity: equityAt, both: performance.now() - t0 })));
          else setTimeout(check, 0);
        };
        check();
      });
  });
}

// By wall time, as the goal reads, and by the thread's own CPU time, which a
// busy machine's other work does not lengthen.
function frameLine(m: Measured): string {
  return (
    `${m.name}: ${m.tasks} main-thread tasks, longest ${m.longestMs.toFixed(1)} ms, over 16 ms: ${m.overFrame}` +
    ` (by CPU time: longest ${m.longestCpuMs.toFixed(1)} ms, over 16 ms: ${m.overFrameCpu}; after the gesture, in the page's quiet tail: ${m.overFrameAfterStart});` +
    ` main thread's CPU ${m.cpuMsPerFrame.toFixed(1)} ms a frame; trace ${m.path}`
  );
}

// The gestures, the same on the report and on the controls: the price chart
// zoomed by the wheel and dragged, round after round; the pointer swept along
// the equity chart, in its upper part and its lower part by turns.
type Box = { x: number; y: number; width: number; height: number };

async function panAndZoom(page: Page, chart: Box): Promise<void> {
  const cx = chart.x + chart.width / 2;
  const cy = chart.y + chart.height / 3;
  await page.mouse.move(cx, cy);
  for (let round = 0; round < SECONDS; round++) {
    for (let i = 0; i < 10; i++) await page.mouse.wheel(0, round % 2 ? 240 : -240);
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + (round % 2 ? -300 : 300), cy, { steps: 20 });
    await page.mouse.up();
  }
}

async function sweep(page: Page, equity: Box): Promise<void> {
  for (let round = 0; round < SECONDS; round++) {
    const y = equity.y + (round % 2 ? equity.height * 0.75 : 30);
    await page.mouse.move(equity.x + 2, y);
    await page.mouse.move(equity.x + equity.width - 80, y, { steps: 40 });
  }
}

// The controls: what chromium leaves of the frame budget with nothing of ours
// in the page. For the price chart, the chart library alone (its standalone
// build, as the interface's production bundle embeds it) in a box of the
// report chart's size, holding the same candles the report's chart was given.
async function barePriceChart(browser: Browser, chart: Box, window: { fromMs: number; toMs: number }): Promise<Measured> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, colorScheme: 'dark' });
  const page = await context.newPage();
  await page.setContent(
    `<!doctype html><meta charset="utf-8"><style>body{margin:0;background:#16181c;color:#d6d9de;font:13px system-ui,sans-serif}` +
      `#chart{position:absolute;left:${chart.x}px;top:${chart.y}px;width:${chart.width}px;height:${chart.height}px}</style><div id="chart"></div>`,
  );
  await page.addScriptTag({ path: join(import.meta.dirname, '..', 'app', 'node_modules', 'lightweight-charts', 'dist', 'lightweight-charts.standalone.production.js') });
  const data = candles(window.fromMs, window.toMs);
  await page.evaluate((c) => {
    const lib = (globalThis as unknown as { LightweightCharts: typeof import('lightweight-charts') }).LightweightCharts;
    const chart = lib.createChart(document.getElementById('chart')!, {
      layout: { background: { color: 'transparent' }, textColor: '#8b9099', fontSize: 11, attributionLogo: true },
      grid: { vertLines: { color: '#23262c' }, horzLines: { color: '#23262c' } },
      timeScale: { timeVisible: true, secondsVisible: false, rightOffset: 8 },
      crosshair: { mode: lib.CrosshairMode.Normal },
    });
    const series = chart.addSeries(lib.CandlestickSeries, { upColor: '#26a269', downColor: '#e5484d', wickUpColor: '#26a269', wickDownColor: '#e5484d', borderVisible: false });
    series.priceScale().applyOptions({ scaleMargins: { top: 0.06, bottom: 0.22 } });
    series.setData(c.t.map((ms, i) => ({ time: (ms / 1000) as import('lightweight-charts').UTCTimestamp, open: c.o[i]!, high: c.h[i]!, low: c.l[i]!, close: c.c[i]! })));
    chart.timeScale().fitContent();
  }, data);
  await page.waitForTimeout(1_500);
  const measured = await measure(page, browser, 'report-price-bare', SECONDS, () => panAndZoom(page, chart));
  await context.close();
  return measured;
}

interface EquityCopy {
  css: string;
  theme: string;
  plot: string;
  box: Box;
}

// The equity chart as the page drew it, for its control: the page's style
// sheets, the theme, and the plot's markup (the curve's SVG and the pointer's
// layer, the cursor and tooltip shown once so that the copy holds them).
async function copyEquity(page: Page, equity: Box): Promise<EquityCopy> {
  await page.mouse.move(equity.x + equity.width / 3, equity.y + 30);
  await page.locator('[data-test="equity-tip"]').waitFor();
  const copy = await page.evaluate(() => {
    const plot = document.querySelector('[data-test="equity-svg"]')!.parentElement!;
    const css = [...document.styleSheets].map((sheet) => [...sheet.cssRules].map((rule) => rule.cssText).join('\n')).join('\n');
    return { css, theme: document.documentElement.getAttribute('data-theme') ?? 'dark', plot: plot.outerHTML };
  });
  await page.mouse.move(0, 0);
  return { ...copy, box: equity };
}

// For the pointer over the equity chart: that copy in an empty page at the
// same place, and twenty lines of plain script that do what the pointer does
// there (the cursor line, the dot and the month's outline moved, the tooltip
// placed and its texts written), with nothing else of ours.
async function bareEquityPointer(browser: Browser, copy: EquityCopy): Promise<Measured> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, colorScheme: 'dark' });
  const page = await context.newPage();
  await page.setContent(
    `<!doctype html><html data-theme="${copy.theme}"><meta charset="utf-8"><style>${copy.css}</style>` +
      `<style>body{margin:0} #at{position:absolute;left:${copy.box.x}px;top:${copy.box.y}px;width:${copy.box.width}px}</style>` +
      `<div id="at">${copy.plot}</div></html>`,
  );
  await page.evaluate(() => {
    const layer = document.querySelector('[data-test="equity-pointer"]') as HTMLElement;
    const svg = document.querySelector('[data-test="equity-svg"]') as SVGSVGElement;
    const cursor = layer.querySelector('svg')!;
    const line = cursor.querySelector('line')!;
    const dot = cursor.querySelector('circle')!;
    const month = cursor.querySelector('rect');
    const tip = layer.querySelector('[data-test="equity-tip"]') as HTMLElement;
    const texts = [...tip.querySelectorAll('span, b')] as HTMLElement[];
    const plotWidth = svg.width.baseVal.value - 70;
    const height = svg.height.baseVal.value;
    const show = (on: boolean) => {
      cursor.style.display = on ? '' : 'none';
      tip.style.display = on ? '' : 'none';
    };
    show(false);
    const onMove = (event: PointerEvent) => {
      const box = layer.getBoundingClientRect();
      const x = event.clientX - box.left;
      const y = event.clientY - box.top;
      if (x < 0 || x > plotWidth) return show(false);
      show(true);
      line.setAttribute('x1', String(x));
      line.setAttribute('x2', String(x));
      dot.setAttribute('cx', String(x));
      dot.setAttribute('cy', String(height / 3 + Math.sin(x / 40) * 20));
      const at = String(Math.floor(x / 70) * 70);
      if (month && month.getAttribute('x') !== at) month.setAttribute('x', at);
      tip.style.left = `${x + 14 + 230 > box.width ? Math.max(0, x - 14 - 230) : x + 14}px`;
      tip.style.top = `${Math.max(0, Math.min(y - 20, height - 120))}px`;
      const day = new Date(Date.UTC(2025, 11, 1) + x * 3.6e7);
      texts.forEach((t, i) => (t.textContent = i % 2 ? (10_000 + x * 1.7).toFixed(2) : day.toISOString().slice(0, 10)));
    };
    layer.addEventListener('pointermove', onMove);
    layer.addEventListener('pointerdown', onMove);
    layer.addEventListener('pointerleave', () => show(false));
  });
  await page.waitForTimeout(500);
  const measured = await measure(page, browser, 'report-equity-bare', SECONDS, () => sweep(page, copy.box));
  await context.close();
  return measured;
}

async function main(): Promise<void> {
  await buildBundle('production');
  const env = await startEnvironment();
  const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');
  const results: string[] = [`load at the start ${load()}`];

  const times: number[] = [];
  const equityTimes: number[] = [];
  let app: App | null = null;
  for (let run = 0; run < RUNS; run++) {
    app = await openReport(env);
    await prepareReply(app.page);
    const measured = await timeToInteractive(app.page);
    times.push(measured.both);
    equityTimes.push(measured.equity);
    if (run < RUNS - 1) await app.close();
  }
  results.push(`reply text to the equity chart, summary and table shown: median ${median(equityTimes).toFixed(0)} ms (runs ${equityTimes.map((t) => t.toFixed(0)).join(', ')})`);
  results.push(
    `reply text of ${BARS.toLocaleString('en')} equity points and ${TRADES.toLocaleString('en')} trades to both charts painted: median ${median(times).toFixed(0)} ms, worst ${Math.max(...times).toFixed(0)} ms (runs ${times.map((t) => t.toFixed(0)).join(', ')})`,
  );

  const page = app!.page;
  await page.waitForTimeout(1_500);
  const chart = (await page.locator('.rchart__host').boundingBox())!;
  const given = app!.callsOf('daemon_backtest_candles').map((c) => c.args as { fromMs: number; toMs: number });
  const panned = await measure(page, env.browser, 'report-price-pan-zoom', SECONDS, () => panAndZoom(page, chart));
  const bars = await page.locator('[data-test="price-chart"]').getAttribute('data-bars');
  results.push(`price chart (${Number(bars).toLocaleString('en')} candles loaded by the end) — ${frameLine(panned)}`);

  await page.locator('[data-test="equity-chart"]').scrollIntoViewIfNeeded();
  const equity = (await page.locator('[data-test="equity-svg"]').boundingBox())!;
  const swept = await measure(page, env.browser, 'report-equity-pointer', SECONDS, () => sweep(page, equity));
  results.push(`equity chart, pointer sweeps — ${frameLine(swept)}`);
  const copy = await copyEquity(page, equity);
  if (app!.pageErrors.length > 0) results.push(`page errors: ${app!.pageErrors.join('; ')}`);
  await app!.close();

  // The first window the report asked for is the one its chart drew at first.
  const bareChart = await barePriceChart(env.browser, chart, given[0]!);
  results.push(`control, the chart library alone with the same ${given.length > 1 ? 'first ' : ''}candles in a box of the same size, panned and zoomed the same way — ${frameLine(bareChart)}`);
  const bareEquity = await bareEquityPointer(env.browser, copy);
  results.push(`control, the equity chart's markup alone with a plain-script pointer, swept the same way — ${frameLine(bareEquity)}`);
  results.push(`load at the end ${load()}`);
  await env.close();
  console.log(results.join('\n'));
}

if (!process.env.REPORT_CHARTS_NO_MAIN) await main();
