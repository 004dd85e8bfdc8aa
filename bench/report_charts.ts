// The report's two charts in chromium, on the browser harness with the built
// interface, for a Talvor run over a year of one-minute bars: 525,600 equity
// points and 5,000 trades. (1) From the reply's text to both charts painted
// and the page free again (parse, store, summary, trade table, price chart on
// its first 10,000 candles, equity chart thinned to its pixels); (2) main-thread
// tasks over a 60 Hz frame while the price chart is zoomed and panned (older
// candles loading on the way); (3) the same while the pointer sweeps the
// equity chart, whose tooltip and cursor follow it (the equity chart has no
// pan or zoom of its own). Run with bench/report_charts.
import type { Page } from 'playwright-core';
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
    ` (by CPU time: longest ${m.longestCpuMs.toFixed(1)} ms, over 16 ms: ${m.overFrameCpu}); trace ${m.path}`
  );
}

async function main(): Promise<void> {
  await buildBundle('production');
  const env = await startEnvironment();
  const results: string[] = [];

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
  const panned = await measure(page, env.browser, 'report-price-pan-zoom', SECONDS, async () => {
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
  });
  const bars = await page.locator('[data-test="price-chart"]').getAttribute('data-bars');
  results.push(`price chart (${Number(bars).toLocaleString('en')} candles loaded by the end) — ${frameLine(panned)}`);

  await page.locator('[data-test="equity-chart"]').scrollIntoViewIfNeeded();
  const equity = (await page.locator('[data-test="equity-svg"]').boundingBox())!;
  const swept = await measure(page, env.browser, 'report-equity-pointer', SECONDS, async () => {
    for (let round = 0; round < SECONDS; round++) {
      const y = equity.y + (round % 2 ? equity.height * 0.75 : 30);
      await page.mouse.move(equity.x + 2, y);
      await page.mouse.move(equity.x + equity.width - 80, y, { steps: 40 });
    }
  });
  results.push(`equity chart, pointer sweeps — ${frameLine(swept)}`);
  if (app!.pageErrors.length > 0) results.push(`page errors: ${app!.pageErrors.join('; ')}`);
  await app!.close();
  await env.close();
  console.log(results.join('\n'));
}

if (!process.env.REPORT_CHARTS_NO_MAIN) await main();
