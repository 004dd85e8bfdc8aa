// The live chart's figures in chromium, on the browser harness with the built
// interface: (1) 10,000 candles from the reload's reply to the chart painted;
// (2) one live kline applied (the store, the chart's watchers and whatever the
// page renders again) on 10,000 and on 100,000 candles, beside the chart
// library's own update of a series as long; (3) main-thread tasks over a
// 60 Hz frame while the stop line is dragged under 20 klines a second at
// 1280 x 820; (4) the same while 60,000 candles with 500 trade marks are
// panned and zoomed. Run with bench/chart_frames.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import buildInterface from '../app/browser/build';
import { openApp, reply, startEnvironment, type App, type Environment } from '../app/browser/harness';
import { positionFor } from '../app/browser/chartWorld';
import { BAR_MS, LAST_START, candles, terminalWorld } from '../app/browser/terminalWorld';
import { measure, type Measured } from './traceTasks';

const SECONDS = Number(process.env.SECONDS_OF_LOAD ?? 6);
const KLINES = 400;

interface Probe {
  bars(): number;
  priceToY(price: number): number | null;
  marks(): number;
}
type Talvor = { emit(e: string, p: unknown): void };

const percentile = (list: number[], p: number) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor((list.length * p) / 100))]!;
const median = (list: number[]) => percentile(list, 50);

function trades(count: number, bars: number) {
  return Array.from({ length: count }, (_, i) => {
    const back = Math.floor(((i + 0.5) / count) * (bars - 2));
    return {
      id: i + 1,
      connection: 0,
      symbol: 'BTCUSDT',
      ts_ms: LAST_START - back * BAR_MS + 1000,
      kind: ['entry', 'grid_add', 'tp_close', 'manual_close'][i % 4],
      qty: 0.01,
      price: 64_000,
      fee: 0.02,
      pnl: i % 4 >= 2 ? 1.5 : null,
      cycle_id: Math.floor(i / 4),
      side: 'long',
    };
  }).reverse();
}

async function openChart(env: Environment, bars: number, tradeCount = 0): Promise<App> {
  const list = candles(bars);
  const position = positionFor(list[list.length - 1]!.close);
  const app = await openApp(env, {
    chartProbe: true,
    scenario: terminalWorld({
      daemon_coins: reply({ coins: [position], not_resumed: [] }),
      daemon_trades: reply({ trades: trades(tradeCount, bars), has_more: false }),
      daemon_klines: (args) => reply({ symbol: args.symbol, interval: args.interval, klines: list }),
    }),
  });
  await app.waitForScreen('terminal');
  await app.page.waitForFunction((n) => (window as unknown as { __talvorChartProbe?: Probe }).__talvorChartProbe?.bars() === n, bars, { timeout: 120_000 });
  await app.page.waitForTimeout(1_500);
  return app;
}

// From the reload's press to the chart painted with the reply's candles.
async function paintTimes(page: Page, bars: number, runs: number): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const ms = await page.evaluate(
      (n) =>
        new Promise<number>((done) => {
          const probe = (window as unknown as { __talvorChartProbe: Probe }).__talvorChartProbe;
          // Emptied first, so the reload's reply is what the chart shows again.
          const t0 = performance.now();
          (document.querySelector('.chart__reload') as HTMLButtonElement).click();
          const check = () => {
            if (probe.bars() === n && !(document.querySelector('.chart__reload') as HTMLButtonElement).disabled)
              requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      bars,
    );
    times.push(ms);
  }
  return times;
}

// One kline event to the end of the page's reaction (store, watchers, renders).
async function klineTimes(page: Page, count: number): Promise<number[]> {
  return page.evaluate(
    async ({ count, start }) => {
      const talvor = (window as unknown as { __TALVOR__: Talvor }).__TALVOR__;
      const times: number[] = [];
      for (let i = 0; i < count; i++) {
        const close = 64_000 + Math.sin(i / 5) * 40;
        const t0 = performance.now();
        talvor.emit('live://kline', {
          symbol: 'BTCUSDT',
          interval: '5',
          candle: { start_ts_ms: start, open: 64_000, high: 64_100, low: 63_900, close, volume: 1, turnover: 1 },
          confirm: false,
        });
        await Promise.resolve();
        times.push(performance.now() - t0);
        if (i % 20 === 19) await new Promise((r) => requestAnimationFrame(r));
      }
      return times;
    },
    { count, start: LAST_START },
  );
}

// The library's own update on a series of the same length, in a chart of its own.
async function libraryTimes(page: Page, bars: number, count: number): Promise<number[]> {
  const script = readFileSync(join(import.meta.dirname, '..', 'app', 'node_modules', 'lightweight-charts', 'dist', 'lightweight-charts.standalone.production.js'), 'utf8');
  // The page's policy refuses inline scripts; the inspector's own evaluation is not bound by it.
  await page.evaluate(`${script}\n;true`);
  return page.evaluate(
    async ({ bars, count, last, bar }) => {
      const lib = (window as unknown as { LightweightCharts: any }).LightweightCharts;
      const box = document.createElement('div');
      box.style.cssText = 'position:fixed;left:0;top:0;width:1200px;height:500px;opacity:0.01;pointer-events:none';
      document.body.appendChild(box);
      const chart = lib.createChart(box, { width: 1200, height: 500 });
      const series = chart.addSeries(lib.CandlestickSeries, {});
      const data = Array.from({ length: bars }, (_, i) => ({ time: (last - (bars - 1 - i) * bar) / 1000, open: 1, high: 2, low: 0.5, close: 1.5 }));
      series.setData(data);
      const times: number[] = [];
      for (let i = 0; i < count; i++) {
        const t0 = performance.now();
        series.update({ time: last / 1000, open: 1, high: 2, low: 0.5, close: 1.5 + Math.sin(i) / 10 });
        times.push(performance.now() - t0);
        if (i % 20 === 19) await new Promise((r) => requestAnimationFrame(r));
      }
      chart.remove();
      box.remove();
      return times;
    },
    { bars, count, last: LAST_START, bar: BAR_MS },
  );
}

function klineLine(label: string, mine: number[], library: number[]): string {
  return `${label}: one kline p50 ${median(mine).toFixed(3)} ms, p99 ${percentile(mine, 99).toFixed(3)} ms; the library's own update p50 ${median(library).toFixed(3)} ms, p99 ${percentile(library, 99).toFixed(3)} ms`;
}

function frameLine(m: Measured): string {
  return `${m.name}: ${m.tasks} main-thread tasks, longest ${m.longestMs.toFixed(1)} ms, over 16 ms: ${m.overFrame}; trace ${m.path}`;
}

async function main(): Promise<void> {
  await buildInterface();
  const env = await startEnvironment();
  const results: string[] = [];

  const ten = await openChart(env, 10_000);
  const paint = await paintTimes(ten.page, 10_000, 7);
  results.push(`10,000 candles, reply to painted: median ${median(paint).toFixed(1)} ms (runs ${paint.map((t) => t.toFixed(0)).join(', ')})`);
  const mine10 = await klineTimes(ten.page, KLINES);
  const lib10 = await libraryTimes(ten.page, 10_000, KLINES);
  results.push(klineLine('10,000 candles', mine10, lib10));

  // The stop line dragged up and down while 20 klines a second arrive.
  const stop = positionFor(candles(10_000).at(-1)!.close).stop_price;
  const box = (await ten.page.locator('[data-test="chart-host"]').boundingBox())!;
  const y = await ten.page.evaluate((p) => (window as unknown as { __talvorChartProbe: Probe }).__talvorChartProbe.priceToY(p), stop);
  const dragged = await measure(ten.page, env.browser, 'drag-under-klines', SECONDS, async () => {
    await ten.page.evaluate(
      ({ seconds, start }) => {
        const talvor = (window as unknown as { __TALVOR__: Talvor }).__TALVOR__;
        let tick = 0;
        const timer = setInterval(() => {
          tick++;
          talvor.emit('live://kline', {
            symbol: 'BTCUSDT',
            interval: '5',
            candle: { start_ts_ms: start, open: 64_000, high: 64_100, low: 63_900, close: 64_000 + Math.sin(tick / 7) * 50, volume: 1, turnover: 1 },
            confirm: false,
          });
          if (tick >= seconds * 20) clearInterval(timer);
        }, 50);
      },
      { seconds: SECONDS, start: LAST_START },
    );
    await ten.page.mouse.move(box.x + 400, box.y + y!);
    await ten.page.mouse.down();
    for (let i = 0; i < SECONDS * 30; i++) {
      await ten.page.mouse.move(box.x + 400, box.y + y! + Math.sin(i / 10) * 60);
      await ten.page.waitForTimeout(16);
    }
    await ten.page.keyboard.press('Escape');
  });
  results.push(frameLine(dragged));
  await ten.close();

  const hundred = await openChart(env, 100_000);
  const mine100 = await klineTimes(hundred.page, KLINES);
  const lib100 = await libraryTimes(hundred.page, 100_000, KLINES);
  results.push(klineLine('100,000 candles', mine100, lib100));
  await hundred.close();

  const long = await openChart(env, 60_000, 500);
  const marks = await long.page.evaluate(() => (window as unknown as { __talvorChartProbe: Probe }).__talvorChartProbe.marks());
  const lbox = (await long.page.locator('[data-test="chart-host"]').boundingBox())!;
  const panned = await measure(long.page, env.browser, 'pan-and-zoom-60k', SECONDS, async () => {
    const cx = lbox.x + lbox.width / 2;
    const cy = lbox.y + lbox.height / 2;
    for (let round = 0; round < SECONDS; round++) {
      for (let i = 0; i < 10; i++) await long.page.mouse.wheel(0, round % 2 ? 240 : -240);
      await long.page.mouse.move(cx, cy);
      await long.page.mouse.down();
      await long.page.mouse.move(cx + (round % 2 ? -300 : 300), cy, { steps: 20 });
      await long.page.mouse.up();
    }
  });
  results.push(`60,000 candles with ${marks} marks — ${frameLine(panned)}`);
  await long.close();
  await env.close();
  console.log(results.join('\n'));
}

await main();
