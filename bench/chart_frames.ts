// The live chart's figures in chromium, on the browser harness with the
// interface built as the window embeds it (the production builds of its
// packages) and the page on its own clock and frames: (1) 10,000 candles from
// the reload's reply, handed over as the window hands it (JSON text read by
// JSON.parse), to the chart painted; (2) one live kline applied (the store, the
// chart's watchers and whatever the page renders again) on 10,000 and on
// 100,000 candles, beside the chart library's own update of a series as long;
// (3) main-thread tasks over a 60 Hz frame while the stop line is dragged under
// 20 klines a second at 1280 x 820; (4) the same while 60,000 candles with 500
// trade marks are panned and zoomed. (2) on 10,000 candles, (3) and (4) are
// taken again, right after, on a bare page holding only the chart library
// with the same series, driven the same way (see chartBare.ts), as the
// control for what is the terminal's own (BARE=0 leaves it out); (2) also
// gives the klines' figures once the page has applied 1,200, when the engine
// has compiled their path. Run with bench/chart_frames.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { buildBundle } from '../app/browser/build';
import { openApp, reply, startEnvironment, type App, type Environment } from '../app/browser/harness';
import { positionFor } from '../app/browser/chartWorld';
import { BAR_MS, LAST_START, candles, terminalWorld } from '../app/browser/terminalWorld';
import { measure, type Measured } from './traceTasks';
import { openBareChart, type BareChart, type Box } from './chartBare';

const SECONDS = Number(process.env.SECONDS_OF_LOAD ?? 6);
// Which figures to take (all unless told): paint, kline, drag, pan.
const PARTS = new Set((process.env.PARTS ?? 'paint,kline,drag,pan').split(','));
const KLINES = 400;
// The klines are applied back to back, a frame drawn after every 20.
const KLINES_A_FRAME = 20;
// The first klines a page applies also pay for the engine compiling their
// path as it grows hot; the same count is timed again after this many more.
const WARM_UP = 800;
const BARE = process.env.BARE !== '0';

interface Probe {
  bars(): number;
  linePrices(): number[];
  priceToY(price: number): number | null;
  timeToX(time: number): number | null;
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
    clock: 'real',
    scenario: terminalWorld({
      daemon_coins: reply({ coins: [position], not_resumed: [] }),
      daemon_trades: reply({ trades: trades(tradeCount, bars), has_more: false }),
      // An older page is what lies before its end, as the server pages it.
      daemon_klines: (args) =>
        reply({
          symbol: args.symbol,
          interval: args.interval,
          klines: typeof args.endMs === 'number' ? list.filter((c) => c.start_ts_ms <= (args.endMs as number)).slice(-Number(args.limit)) : list,
        }),
    }),
  });
  await app.waitForScreen('terminal');
  await app.page.waitForFunction((n) => (window as unknown as { __talvorChartProbe?: Probe }).__talvorChartProbe?.bars() === n, bars, { timeout: 120_000 });
  // The terminal may load the chart more than once on start; every load ends
  // by watching the series live, so it is settled when each load has, and no
  // other began for a while.
  for (let seen = -1; seen !== app.callsOf('daemon_klines').length || app.callsOf('live_watch_chart').length < seen; ) {
    seen = app.callsOf('daemon_klines').length;
    await app.page.waitForTimeout(1_500);
  }
  return app;
}

// From the reload's reply to the chart painted with it. The reply is answered
// in the page, as the window answers (JSON text read by JSON.parse), so the
// harness's own passage of 10,000 candles through the browser's protocol is
// not timed. Two series a bar apart take turns, so each reload draws another
// first bar, and the probe tells when it is in the chart.
async function paintTimes(page: Page, bars: number, runs: number): Promise<number[]> {
  const older = candles(bars, LAST_START - BAR_MS);
  const newer = candles(bars);
  const text = (klines: unknown[]) => JSON.stringify({ symbol: 'BTCUSDT', interval: '5', klines });
  await page.evaluate(
    ([a, b]) => {
      const w = window as unknown as Record<string, any>;
      const passOn = w.__TALVOR_TEST_BRIDGE__;
      let turn = 0;
      w.__TALVOR_TEST_BRIDGE__ = {
        postMessage(message: string) {
          const { id, cmd } = JSON.parse(message) as { id: number; cmd: string };
          if (cmd !== 'daemon_klines') return passOn.postMessage(message);
          const reply = turn++ % 2 === 0 ? a : b;
          setTimeout(() => {
            w.__benchReplyAt = performance.now();
            w.__TALVOR__.answer(id, true, reply);
          }, 0);
        },
      };
    },
    [text(older), text(newer)] as const,
  );
  const olderFirst = older[0]!.start_ts_ms / 1000;
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const ms = await page.evaluate(
      ({ first, wantOlder }) =>
        new Promise<number>((done) => {
          const w = window as unknown as { __talvorChartProbe: Probe; __benchReplyAt: number };
          w.__benchReplyAt = Infinity;
          (document.querySelector('.chart__reload') as HTMLButtonElement).click();
          // The library paints in the frame after the one that saw the series
          // set; a callback of the next frame runs once that frame is drawn.
          const check = () => {
            const drawn = (w.__talvorChartProbe.timeToX(first) !== null) === wantOlder;
            if (drawn && w.__benchReplyAt !== Infinity) requestAnimationFrame(() => done(performance.now() - w.__benchReplyAt));
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      { first: olderFirst, wantOlder: i % 2 === 0 },
    );
    times.push(ms);
  }
  return times;
}

// One kline event to the end of the page's reaction (store, watchers, renders).
async function klineTimes(page: Page, count: number): Promise<number[]> {
  return page.evaluate(
    async ({ count, start, perFrame }) => {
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
        if (i % perFrame === perFrame - 1) await new Promise((r) => requestAnimationFrame(r));
      }
      return times;
    },
    { count, start: LAST_START, perFrame: KLINES_A_FRAME },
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

// The first kline after each frame costs several times the others (on the
// bare page too) and makes the tail, so it is told apart.
function klineSplit(times: number[]): string {
  const first = times.filter((_, i) => i % KLINES_A_FRAME === 0);
  const others = times.filter((_, i) => i % KLINES_A_FRAME !== 0);
  return `the first after a frame p50 ${median(first).toFixed(3)} ms, the others p99 ${percentile(others, 99).toFixed(3)} ms`;
}

// The same count of klines once the page has applied WARM_UP more.
async function warmKlineTimes(page: Page): Promise<number[]> {
  await klineTimes(page, WARM_UP);
  return klineTimes(page, KLINES);
}

function warmLine(warm: number[]): string {
  return `the ${KLINES} after the first ${(KLINES + WARM_UP).toLocaleString('en')} p50 ${median(warm).toFixed(3)} ms, p99 ${percentile(warm, 99).toFixed(3)} ms`;
}

function klineLine(label: string, mine: number[], library: number[], warm: number[]): string {
  return (
    `${label}: one kline p50 ${median(mine).toFixed(3)} ms, p99 ${percentile(mine, 99).toFixed(3)} ms (${klineSplit(mine)}; ${warmLine(warm)});` +
    ` the library's own update p50 ${median(library).toFixed(3)} ms, p99 ${percentile(library, 99).toFixed(3)} ms`
  );
}

function frameLine(m: Measured): string {
  return (
    `${m.name}: ${m.tasks} main-thread tasks, longest ${m.longestMs.toFixed(1)} ms, over 16 ms: ${m.overFrame}` +
    ` (by CPU time: longest ${m.longestCpuMs.toFixed(1)} ms, over 16 ms: ${m.overFrameCpu}); trace ${m.path}`
  );
}

// The stop line dragged up and down while 20 klines a second arrive.
async function dragUnderKlines(env: Environment, ten: App | BareChart, name = 'drag-under-klines'): Promise<Measured> {
  const stop = positionFor(candles(10_000).at(-1)!.close).stop_price;
  const box = (await ten.page.locator('[data-test="chart-host"]').boundingBox())!;
  const y = await ten.page.evaluate((p) => (window as unknown as { __talvorChartProbe: Probe }).__talvorChartProbe.priceToY(p), stop);
  return measure(ten.page, env.browser, name, SECONDS, async () => {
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
}

// Zoomed out and in by the wheel and dragged sideways, round after round.
async function panAndZoom(env: Environment, long: App | BareChart, name = 'pan-and-zoom-60k'): Promise<Measured> {
  const lbox = (await long.page.locator('[data-test="chart-host"]').boundingBox())!;
  return measure(long.page, env.browser, name, SECONDS, async () => {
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
}

async function chartBox(app: App): Promise<Box> {
  return (await app.page.locator('[data-test="chart-host"]').boundingBox())!;
}

async function main(): Promise<void> {
  await buildBundle('production');
  const env = await startEnvironment();
  const results: string[] = [];

  if (PARTS.has('paint') || PARTS.has('kline') || PARTS.has('drag')) {
    const ten = await openChart(env, 10_000);
    if (PARTS.has('paint')) {
      const paint = await paintTimes(ten.page, 10_000, 7);
      results.push(`10,000 candles, reply to painted: median ${median(paint).toFixed(1)} ms (runs ${paint.map((t) => t.toFixed(0)).join(', ')})`);
    }
    if (PARTS.has('kline')) {
      const mine10 = await klineTimes(ten.page, KLINES);
      const lib10 = await libraryTimes(ten.page, 10_000, KLINES);
      results.push(klineLine('10,000 candles', mine10, lib10, await warmKlineTimes(ten.page)));
    }
    const box = await chartBox(ten);
    const linePrices = await ten.page.evaluate(() => (window as unknown as { __talvorChartProbe: Probe }).__talvorChartProbe.linePrices());
    const stop = positionFor(candles(10_000).at(-1)!.close).stop_price;
    if (PARTS.has('drag')) results.push(frameLine(await dragUnderKlines(env, ten)));
    await ten.close();
    if (BARE) {
      const bare = await openBareChart(env, { bars: 10_000, trades: 0, box, linePrices, stop });
      if (PARTS.has('kline')) {
        const times = await klineTimes(bare.page, KLINES);
        const warm = await warmKlineTimes(bare.page);
        results.push(`bare page, 10,000 candles: one kline p50 ${median(times).toFixed(3)} ms, p99 ${percentile(times, 99).toFixed(3)} ms (${klineSplit(times)}; ${warmLine(warm)})`);
      }
      if (PARTS.has('drag')) {
        results.push(`bare page — ${frameLine(await dragUnderKlines(env, bare, 'bare-drag-under-klines'))}`);
        const after = await bare.page.evaluate(() => (window as unknown as { __talvorChartProbe: Probe }).__talvorChartProbe.linePrices());
        if (after.includes(stop)) throw new Error("the bare page's stop line did not follow the drag");
      }
      await bare.close();
    }
  }

  if (PARTS.has('kline')) {
    const hundred = await openChart(env, 100_000);
    const mine100 = await klineTimes(hundred.page, KLINES);
    const lib100 = await libraryTimes(hundred.page, 100_000, KLINES);
    results.push(klineLine('100,000 candles', mine100, lib100, await warmKlineTimes(hundred.page)));
    await hundred.close();
  }

  if (PARTS.has('pan')) {
    const long = await openChart(env, 60_000, 500);
    const marks = await long.page.evaluate(() => (window as unknown as { __talvorChartProbe: Probe }).__talvorChartProbe.marks());
    results.push(`60,000 candles with ${marks} marks — ${frameLine(await panAndZoom(env, long))}`);
    const box = await chartBox(long);
    await long.close();
    if (BARE) {
      const bare = await openBareChart(env, { bars: 60_000, trades: 500, box, linePrices: [], stop: 0 });
      results.push(`bare page, 60,000 candles with 500 marks — ${frameLine(await panAndZoom(env, bare, 'bare-pan-and-zoom-60k'))}`);
      await bare.close();
    }
  }
  await env.close();
  console.log(results.join('\n'));
}

await main();
