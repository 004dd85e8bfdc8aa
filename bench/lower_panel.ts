// The lower panel's speed in chromium: 200 running coins over three
// connections painted from the `daemon_coins` reply, a 5 s refresh that
// changes a few of them (the longest main-thread task while it lands), and a
// journal of 5,000 trades scrolled top to bottom (frames over 16 ms, from the
// page's own animation frames). Run with bench/lower_panel; PROFILE=1 keeps
// the page's CPU profile of the paint and of the scroll beside the traces, in
// app/test-results/lower-panel-<name>.cpuprofile.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { buildBundle } from '../app/browser/build';
import { hold, openApp, reply, startEnvironment } from '../app/browser/harness';
import { SYNC, terminalWorld } from '../app/browser/terminalWorld';
import { mainThreadTasks, TRACE_CATEGORIES, type TraceEvent } from './chromeTrace';

const COINS = 200;
const TRADES = 5_000;
const CONNECTIONS = [0, 1, 2].map((id) => ({ id, exchange: 'bybit', mode: id === 0 ? 'mainnet' : 'demo', primary: id === 0, quote_asset: 'USDT', label: `C${id}` }));

function coin(i: number, tick: number) {
  const inPosition = i % 3 !== 0;
  return {
    symbol: `C${String(i).padStart(3, '0')}USDT`,
    connection: i % 3,
    state: i % 17 === 0 ? 'paused' : 'running',
    in_position: inPosition,
    side: 'long',
    qty: 0.01 * (i + 1),
    avg_entry: 100 + i,
    tp_price: inPosition ? 101 + i + tick / 100 : null,
    grid_filled: i % 6,
    grid_total: i % 4 === 0 ? 30 : 8,
    grid_unplaced: i % 11 === 0 ? 1 : 0,
    realized_pnl: Math.sin(i + tick),
    reinvested: i % 5,
    config: { strategy: i % 7 === 0 ? 'korrivane' : 'talvor', interval: '15', margin: 100 + i, leverage: 1 + (i % 5) },
  };
}
const coinsReply = (tick: number, changed: ReadonlySet<number> = new Set()) => ({
  coins: Array.from({ length: COINS }, (_, i) => coin(i, changed.has(i) ? tick : 0)),
  not_resumed: [],
});

function trade(i: number) {
  const kinds = ['entry', 'grid_add', 'grid_add', 'tp_close', 'funding'];
  const kind = kinds[i % kinds.length]!;
  return {
    id: TRADES - i,
    connection: 0,
    symbol: `C${String(Math.floor(i / 5) % 40).padStart(3, '0')}USDT`,
    ts_ms: Date.UTC(2026, 11, 14) - i * 60_000,
    kind,
    qty: 0.01,
    price: 100 + (i % 50),
    fee: 0.01,
    pnl: kind === 'tp_close' ? 1.5 : null,
    cycle_id: Date.UTC(2026, 10, 1) + Math.floor(i / 5),
    side: 'long',
  };
}

// The journal as the server pages it, newest first: a page of `limit` after the
// cursor the page before ended on. The chart's own call for its symbol's
// recent trades (no cursor) gets none.
const JOURNAL = Array.from({ length: TRADES }, (_, i) => trade(i));
function journalPage(args: Record<string, unknown>) {
  if (!('beforeTs' in args)) return { trades: [], has_more: false };
  const beforeTs = args.beforeTs as number | null;
  const beforeId = args.beforeId as number | null;
  const from = beforeTs === null ? 0 : JOURNAL.findIndex((t) => t.ts_ms < beforeTs || (t.ts_ms === beforeTs && t.id < (beforeId ?? Infinity)));
  const start = from < 0 ? JOURNAL.length : from;
  const page = JOURNAL.slice(start, start + (args.limit as number));
  return { trades: page, has_more: start + page.length < JOURNAL.length };
}

// Settles the held `daemon_coins` call and times it until the frame after the rows are in.
async function paintTime(page: Page, reply: unknown, rows: number): Promise<number> {
  return page.evaluate(
    ([value, expected]) =>
      new Promise<number>((done) => {
        const w = window as unknown as Record<string, unknown>;
        const id = ((w.__talvorHeld ?? {}) as Record<string, number[]>).daemon_coins!.shift()!;
        const begin = performance.now();
        (w.__TALVOR__ as { settle(id: number, ok: boolean, value: unknown): void }).settle(id, true, value);
        // The table counts every row it holds in aria-rowcount (the head's
        // too) and draws those in view.
        const look = () => {
          const rows = Number(document.querySelector('[data-test="coins-table"]')?.getAttribute('aria-rowcount') ?? 0) - 1;
          if (rows >= (expected as number) && document.querySelector('[data-test="coin-row"]')) {
            requestAnimationFrame(() => setTimeout(() => done(performance.now() - begin), 0));
          } else requestAnimationFrame(look);
        };
        look();
      }),
    [reply, rows] as const,
  );
}

// The longest main-thread task while `run` goes on; the trace is kept in
// app/test-results/lower-panel-<name>.json to be opened in the browser's profiler.
async function longestTask(browser: Browser, page: Page, name: string, run: () => Promise<void>): Promise<number> {
  await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  await run();
  const trace = await browser.stopTracing();
  writeFileSync(join(import.meta.dirname, '..', 'app', 'test-results', `lower-panel-${name}.json`), trace);
  const tasks = mainThreadTasks((JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents);
  return tasks.reduce((m, t) => Math.max(m, t.dur ?? 0), 0) / 1e3;
}

// Runs `run`, and with PROFILE set keeps the page's JavaScript CPU profile of
// it (for the performance panel or any .cpuprofile reader) and, where nothing
// traces it already (`traced`), its trace too.
async function profiled<T>(page: Page, name: string, run: () => Promise<T>, traced = false): Promise<T> {
  if (!process.env.PROFILE) return run();
  const browser = page.context().browser()!;
  if (!traced) await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
  await cdp.send('Profiler.start');
  const result = await run();
  const { profile } = await cdp.send('Profiler.stop');
  writeFileSync(join(import.meta.dirname, '..', 'app', 'test-results', `lower-panel-${name}.cpuprofile`), JSON.stringify(profile));
  await cdp.detach();
  if (!traced) writeFileSync(join(import.meta.dirname, '..', 'app', 'test-results', `lower-panel-${name}.json`), await browser.stopTracing());
  return result;
}

async function main(): Promise<void> {
  await buildBundle('production');
  const env = await startEnvironment();
  // The page keeps its own clock: its frames and performance.now() are what
  // the figures read (a paused test clock held both still).
  const app = await openApp(env, {
    clock: 'real',
    scenario: terminalWorld({
      daemon_sync: reply({ ...SYNC, connections: CONNECTIONS }),
      daemon_coins: hold(),
      daemon_trades: (args) => reply(journalPage(args)),
      daemon_trade_symbols: reply({ symbols: [] }),
    }),
  });
  await app.waitForScreen('terminal');
  await app.page.waitForFunction(() => ((window as unknown as { __talvorHeld?: { daemon_coins?: number[] } }).__talvorHeld?.daemon_coins?.length ?? 0) > 0);
  const shown = Math.ceil(COINS / 3);
  const paint = await profiled(app.page, 'paint', () => paintTime(app.page, coinsReply(0), shown));
  const drawn = await app.page.locator('[data-test="coin-row"]').count();
  // Answer the rest of the start's calls the same way.
  app.answer('daemon_coins', reply(coinsReply(0)));
  for (let i = 0; i < 4; i++) await app.release('daemon_coins', reply(coinsReply(0))).catch(() => {});
  await app.page.waitForTimeout(1_000);

  const changed = new Set([3, 30, 60, 90, 120]);
  app.answer('daemon_coins', reply(coinsReply(7, changed)));
  const refresh = await longestTask(env.browser, app.page, 'refresh', async () => {
    // The 5 s refresh lands within the window, whenever it comes.
    await app.page.waitForTimeout(6_500);
  });

  await app.page.getByRole('tab', { name: 'Сделки' }).click();
  await app.page.locator('[data-test="cycle"]').first().waitFor();
  // Scrolled 120 px a frame; at the bottom the next page comes in as the
  // tab asks for it, and the scroll goes on until the list stops growing (or
  // a minute has gone: the 5 s refresh reloads the journal meanwhile).
  let frames: number[] = [];
  const scroll = await longestTask(env.browser, app.page, 'journal', async () => {
    frames = await profiled(app.page, 'journal', () => app.page.evaluate(
      () =>
        new Promise<number[]>((done) => {
          const body = document.querySelector('.lower__body') as HTMLElement;
          const gaps: number[] = [];
          let last = performance.now();
          let still = 0;
          let height = 0;
          const step = () => {
            const now = performance.now();
            gaps.push(now - last);
            last = now;
            const atEnd = body.scrollTop + body.clientHeight >= body.scrollHeight - 1;
            still = atEnd && body.scrollHeight === height ? still + 1 : 0;
            height = body.scrollHeight;
            if (still > 120) return done(gaps.slice(0, -still));
            if (gaps.length > 3600) return done(gaps);
            body.scrollTop += 120;
            requestAnimationFrame(step);
          };
          requestAnimationFrame(step);
        }),
    ), true);
  });
  const records = (await app.page.locator('[data-test="journal-count"]').textContent())?.trim();
  const pages = app.callsOf('daemon_trades').filter((c) => c.args.beforeTs !== null && c.args.beforeTs !== undefined).length;
  const over = frames.filter((g) => g > 16.7).length;
  console.log(`paint: ${COINS} coins over 3 connections (${shown} in the list, ${drawn} drawn) from the reply to the painted frame: ${paint.toFixed(1)} ms`);
  console.log(`refresh: ${changed.size} coins changed, longest main-thread task ${refresh.toFixed(1)} ms`);
  console.log(
    `journal: ${TRADES} trades, ${pages} pages fetched, ${records} at the end, scrolled in ${frames.length} frames, ` +
      `longest ${Math.max(...frames).toFixed(1)} ms, over 16.7 ms: ${over}; longest main-thread task ${scroll.toFixed(1)} ms`,
  );
  if (app.pageErrors.length) console.log(`page errors: ${app.pageErrors.join('; ')}`);
  await app.close();
  await env.close();
}

await main();
