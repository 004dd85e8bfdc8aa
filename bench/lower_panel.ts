// The lower panel's speed in chromium: 200 running coins over three
// connections painted from the `daemon_coins` reply, a 5 s refresh that
// changes a few of them (the longest main-thread task while it lands), and a
// journal of 5,000 trades scrolled top to bottom (frames over 16 ms, read off
// the page's frame clock, and the main thread's CPU time per frame), beside a
// bare page of the same size and rows scrolled the same way, which shows what
// chromium itself drops on this machine. Run with bench/lower_panel; PROFILE=1
// keeps the page's CPU profile of the paint and of the scroll beside the
// traces, in app/test-results/lower-panel-<name>.cpuprofile.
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

interface PaintTimes {
  painted: number; // the reply to the end of the frame that first draws the rows
  frameAfter: number; // and to the end of the frame after that one
}

// Settles the held `daemon_coins` call and times it until the rows are drawn.
// The page looks for them at the start of each frame; the frame in which it
// first finds them draws them, and a task queued from its animation frame
// callback runs once that frame's paint is done. (Until now the figure ran to
// the end of the frame after that one, a frame late: it is printed beside.)
async function paintTime(page: Page, reply: unknown, rows: number): Promise<PaintTimes> {
  return page.evaluate(
    ([text, expected]) =>
      new Promise<PaintTimes>((done) => {
        const w = window as unknown as Record<string, unknown>;
        const id = ((w.__talvorHeld ?? {}) as Record<string, number[]>).daemon_coins!.shift()!;
        const begin = performance.now();
        // As the window hands it over: JSON text the page parses.
        (w.__TALVOR__ as { answer(id: number, ok: boolean, text: string): void }).answer(id, true, text as string);
        // The table counts every row it holds in aria-rowcount (the head's
        // too) and draws those in view.
        const look = () => {
          const rows = Number(document.querySelector('[data-test="coins-table"]')?.getAttribute('aria-rowcount') ?? 0) - 1;
          if (rows >= (expected as number) && document.querySelector('[data-test="coin-row"]')) {
            setTimeout(() => {
              const painted = performance.now() - begin;
              requestAnimationFrame(() => setTimeout(() => done({ painted, frameAfter: performance.now() - begin }), 0));
            }, 0);
          } else requestAnimationFrame(look);
        };
        look();
      }),
    [JSON.stringify(reply), rows] as const,
  );
}

interface Tasks {
  longestMs: number;
  cpuMs: number; // the main thread's CPU time over all its tasks
}

// The main thread's tasks while `run` goes on; the trace is kept in
// app/test-results/lower-panel-<name>.json to be opened in the browser's profiler.
async function mainThread(browser: Browser, page: Page, name: string, run: () => Promise<void>): Promise<Tasks> {
  await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  await run();
  const trace = await browser.stopTracing();
  writeFileSync(join(import.meta.dirname, '..', 'app', 'test-results', `lower-panel-${name}.json`), trace);
  const tasks = mainThreadTasks((JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents);
  return {
    longestMs: tasks.reduce((m, t) => Math.max(m, t.dur ?? 0), 0) / 1e3,
    cpuMs: tasks.reduce((sum, t) => sum + (t.tdur ?? 0), 0) / 1e3,
  };
}

// Scrolls `selector` 120 px a frame from the top until it has stood at its
// end, no longer growing, for 120 frames (or a minute has gone), and gives the
// frames' lengths by the frame clock: each animation frame's own time stamp,
// which chromium sets on the display's refresh, so a frame that took longer
// than a refresh shows as two or more refreshes long. (performance.now() in the
// callback would add when in its frame the callback happened to run: a few
// milliseconds of jitter that put about half of a bare page's frames, all on
// time, a hair over 16.7 ms.)
function scrollThrough(page: Page, selector: string): Promise<number[]> {
  return page.evaluate(
    (selector) =>
      new Promise<number[]>((done) => {
        const body = document.querySelector(selector) as HTMLElement;
        const frames: number[] = [];
        let last: number | null = null;
        let still = 0;
        let height = 0;
        const step = (now: number) => {
          if (last !== null) frames.push(now - last);
          last = now;
          const atEnd = body.scrollTop + body.clientHeight >= body.scrollHeight - 1;
          still = atEnd && body.scrollHeight === height ? still + 1 : 0;
          height = body.scrollHeight;
          if (still > 120) return done(frames.slice(0, -still));
          if (frames.length > 3600) return done(frames);
          body.scrollTop += 120;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
    selector,
  );
}

// One refresh is 16.7 ms; a frame stamped later than a refresh after the one
// before it missed at least one (the stamps come a whole refresh apart, 33.3,
// 50 ms..., within a few hundredths of a millisecond).
const REFRESH_MS = 1000 / 60;
const late = (frames: number[]) => frames.filter((f) => f > REFRESH_MS + 0.5).length;

// The control: a page with nothing of ours, a scrolling block of the journal's
// size holding as many rows of the markup a closed cycle has, all of them in
// the page, and no script but the scroll.
async function bareScroll(browser: Browser, size: { width: number; height: number; top: number }, rows: number): Promise<{ frames: number[]; tasks: Tasks }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, colorScheme: 'dark' });
  const page = await context.newPage();
  const row = (i: number) =>
    `<article class="c"><button class="h"><span class="v">▸</span><span class="m"><span class="l"><b>C${String(i % 40).padStart(3, '0')}/USDT</b>` +
    `<span class="e">Тейк</span><span>Лонг</span></span><span class="u">14.12 09:${String(i % 60).padStart(2, '0')} · 4 мин · доливок: 2 · комиссия 0.0500</span></span>` +
    `<span class="r"><span class="n">+1.4500</span><span class="p">итог цикла</span></span></button></article>`;
  await page.setContent(
    `<style>body{margin:0;background:#14161a;color:#d6d9de;font:13px system-ui,sans-serif}` +
      `#b{position:absolute;left:0;top:${size.top}px;width:${size.width}px;height:${size.height}px;overflow:auto}` +
      `.c{border-bottom:1px solid #2a2e35;box-shadow:inset 3px 0 0 #26a269}` +
      `.h{display:flex;align-items:center;gap:8px;width:100%;height:46px;box-sizing:border-box;padding:6px 8px;border:none;background:none;color:inherit;font:inherit;text-align:left}` +
      `.v{width:10px;color:#8b9099}.m{flex:1;min-width:0;display:flex;flex-direction:column;gap:2px}.l{display:flex;align-items:center;gap:6px;white-space:nowrap}` +
      `.u{font-size:11px;color:#8b9099;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}.r{display:flex;flex-direction:column;align-items:flex-end}` +
      `.e{padding:1px 6px;border-radius:8px;font-size:11px;background:#1e2126}.n{font-family:monospace}.p{font-size:10px;color:#8b9099}</style>` +
      `<div id="b">${Array.from({ length: rows }, (_, i) => row(i)).join('')}</div>`,
  );
  let frames: number[] = [];
  const tasks = await mainThread(browser, page, 'journal-bare', async () => {
    frames = await scrollThrough(page, '#b');
  });
  await context.close();
  return { frames, tasks };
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
  const { longestMs: refresh } = await mainThread(env.browser, app.page, 'refresh', async () => {
    // The 5 s refresh lands within the window, whenever it comes.
    await app.page.waitForTimeout(6_500);
  });

  await app.page.getByRole('tab', { name: 'Сделки' }).click();
  await app.page.locator('[data-test="cycle"]').first().waitFor();
  // Scrolled 120 px a frame; at the bottom the next page comes in as the
  // tab asks for it, and the scroll goes on until the list stops growing (or
  // a minute has gone: the 5 s refresh reloads the journal meanwhile).
  let frames: number[] = [];
  const scroll = await mainThread(env.browser, app.page, 'journal', async () => {
    frames = await profiled(app.page, 'journal', () => scrollThrough(app.page, '.lower__body'), true);
  });
  const records = (await app.page.locator('[data-test="journal-count"]').textContent())?.trim();
  const pages = app.callsOf('daemon_trades').filter((c) => c.args.beforeTs !== null && c.args.beforeTs !== undefined).length;
  const box = await app.page.evaluate(() => {
    const body = document.querySelector('.lower__body') as HTMLElement;
    return { width: body.clientWidth, height: body.clientHeight, top: body.getBoundingClientRect().top };
  });
  const cycles = new Set(JOURNAL.map((t) => t.cycle_id)).size;
  const bare = await bareScroll(env.browser, box, cycles);
  const perFrame = (tasks: Tasks, frames: number[]) => (tasks.cpuMs / frames.length).toFixed(1);
  console.log(
    `paint: ${COINS} coins over 3 connections (${shown} in the list, ${drawn} drawn) from the reply to the painted frame: ${paint.painted.toFixed(1)} ms ` +
      `(to the end of the frame after it: ${paint.frameAfter.toFixed(1)} ms)`,
  );
  console.log(`refresh: ${changed.size} coins changed, longest main-thread task ${refresh.toFixed(1)} ms`);
  console.log(
    `journal: ${TRADES} trades, ${pages} pages fetched, ${records} at the end, scrolled in ${frames.length} frames, ` +
      `over 16.7 ms: ${late(frames)}, longest ${Math.max(...frames).toFixed(1)} ms; longest main-thread task ${scroll.longestMs.toFixed(1)} ms, ` +
      `main thread's CPU ${perFrame(scroll, frames)} ms a frame`,
  );
  console.log(
    `bare page, ${box.width} × ${box.height} px of ${cycles} rows scrolled the same way: ${bare.frames.length} frames, ` +
      `over 16.7 ms: ${late(bare.frames)}, longest ${Math.max(...bare.frames).toFixed(1)} ms; main thread's CPU ${perFrame(bare.tasks, bare.frames)} ms a frame`,
  );
  if (app.pageErrors.length) console.log(`page errors: ${app.pageErrors.join('; ')}`);
  await app.close();
  await env.close();
}

await main();
