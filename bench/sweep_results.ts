// The Talvor sweep results in chromium with a job of 100,000 rows (ROWS to
// change it), paged by the test's stand-in answers as the server pages them:
// the first page from the click on "Results" to its painted frame, the whole
// table scrolled from top to bottom with every page fetched as the end comes
// into view (the page's own frame gaps, the frames missed, and the main
// thread's tasks over 16 ms, beside the frame gaps of the page standing
// idle), and sorting by three columns (click to the new first row painted).
// Run with bench/sweep_results; TRACE=file keeps the scroll's chromium trace.
import { writeFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { buildBundle } from '../app/browser/build';
import { openApp, reply, startEnvironment } from '../app/browser/harness';
import { labWorld } from '../app/browser/labWorld';
import { manyRows, pagedRows, resultsJob } from '../app/browser/resultsWorld';
import { mainThreadTasks, TRACE_CATEGORIES, type TraceEvent } from './chromeTrace';

const ROWS = Number(process.env.ROWS ?? 100_000);
const FRAME_MS = 16.7;
// A gap this long means at least one frame was missed: the frame clock's own
// jitter keeps gaps within a few tenths of a millisecond of 16.7 ms, so about
// half the frames of a page doing nothing at all come out a hair over 16.7 ms.
const MISSED_MS = 25;

// Runs the action and waits until the first row reads differently, then one frame more.
async function untilRepaint(page: Page, action: () => Promise<void>): Promise<number> {
  const before = await page.locator('[data-row="0"]').textContent();
  const begin = await page.evaluate(() => performance.now());
  await action();
  return page.evaluate(
    ([old, start]) =>
      new Promise<number>((done) => {
        const look = () => {
          const now = document.querySelector('[data-row="0"]')?.textContent;
          if (now && now !== old) requestAnimationFrame(() => done(performance.now() - (start as number)));
          else requestAnimationFrame(look);
        };
        look();
      }),
    [before, begin] as const,
  );
}

async function main(): Promise<void> {
  // The production builds the window embeds, so the figures are those of what ships.
  await buildBundle('production');
  const env = await startEnvironment();
  const rows = manyRows(ROWS);
  const app = await openApp(env, {
    locale: 'en',
    scenario: labWorld({
      daemon_jobs: reply({ jobs: [resultsJob(6)], has_more: false }),
      daemon_sweep_rows: pagedRows(rows),
      lab_list: reply({ data: [], meta: { last_page: 1 } }),
    }),
    // Every row passes, so all of them are paged through.
    storage: { 'talvor.sweep.results.filters': JSON.stringify({ v: 1, flags: { profit: false }, ranges: [] }) },
    path: '/browser/fixtures/lab.html?symbol=BTCUSDT&interval=15',
    // The page's own clock: its animation frames are chromium's frames. On the
    // test clock they are timers 16 ms apart that no frame paces.
    clock: 'real',
  });
  const page = app.page;
  page.setDefaultTimeout(120_000);
  await page.locator('[data-job="6"]').waitFor();

  const openBegin = Date.now();
  await page.locator('[data-job="6"]').getByRole('button', { name: 'Results' }).click();
  await page.locator('[data-row="0"]').waitFor();
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const firstPage = Date.now() - openBegin;

  // The frame clock of the page doing nothing, for the scroll's figures to be read against.
  const idle = await page.evaluate(
    () =>
      new Promise<number[]>((done) => {
        const gaps: number[] = [];
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          gaps.push(now - last);
          last = now;
          if (gaps.length === 120) done(gaps.slice(1));
          else requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );

  await env.browser.startTracing(page, { categories: TRACE_CATEGORIES });
  const scroll = await page.evaluate(
    (total) =>
      new Promise<{ gaps: number[]; ms: number }>((done) => {
        // Formatted once, not in every frame it measures.
        const allShown = `all ${total.toLocaleString('en-US')} shown`;
        const box = document.querySelector('[data-test="results-scroll"]') as HTMLElement;
        const gaps: number[] = [];
        const begin = performance.now();
        let last = begin;
        const step = () => {
          const now = performance.now();
          gaps.push(now - last);
          last = now;
          const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
          const all = document.querySelector('[data-test="tail"]')?.textContent?.includes(allShown);
          if (atEnd && all) return done({ gaps, ms: now - begin });
          box.scrollTop += 2_000;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
    ROWS,
  );
  const trace = await env.browser.stopTracing();
  // TRACE=file keeps the scroll's trace, to open in chromium's performance panel.
  if (process.env.TRACE) writeFileSync(process.env.TRACE, trace);
  const tasks = mainThreadTasks((JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents);
  const longTasks = tasks.filter((t) => (t.dur ?? 0) > 16_000).length;
  // Counted also by the thread's CPU time, which waiting for a core on a
  // loaded machine does not lengthen.
  const longByCpu = tasks.filter((t) => (t.tdur ?? 0) > 16_000).length;
  const longestCpu = tasks.reduce((m, t) => Math.max(m, t.tdur ?? 0), 0) / 1e3;
  const longestTask = tasks.reduce((m, t) => Math.max(m, t.dur ?? 0), 0) / 1e3;
  const drawn = await page.locator('.results-table__row').count();
  const pages = app.callsOf('daemon_sweep_rows').length;

  const over = (gaps: number[], ms: number) => gaps.filter((g) => g > ms).length;
  const p99 = [...scroll.gaps].sort((a, b) => a - b)[Math.floor(scroll.gaps.length * 0.99)]!;
  console.log(`rows ${ROWS.toLocaleString('en-US')}; first page from the click to its painted frame: ${firstPage} ms`);
  console.log(
    `idle page: ${idle.length} frames, over ${FRAME_MS} ms ${over(idle, FRAME_MS)}, over ${MISSED_MS} ms ${over(idle, MISSED_MS)}, ` +
      `longest gap ${Math.max(...idle).toFixed(1)} ms`,
  );
  console.log(
    `scrolled top to bottom in ${(scroll.ms / 1000).toFixed(1)} s: ${pages} pages of 100 asked, ${scroll.gaps.length} frames, ` +
      `over ${FRAME_MS} ms ${over(scroll.gaps, FRAME_MS)}, missed (over ${MISSED_MS} ms) ${over(scroll.gaps, MISSED_MS)}, ` +
      `gap p99 ${p99.toFixed(1)} ms, longest ${Math.max(...scroll.gaps).toFixed(1)} ms; ${drawn} rows drawn at the end`,
  );
  console.log(
    `main-thread tasks while scrolling ${tasks.length}, over 16 ms ${longTasks}, longest ${longestTask.toFixed(1)} ms; ` +
      `by CPU time over 16 ms ${longByCpu}, longest ${longestCpu.toFixed(1)} ms`,
  );

  // Back at the top, where a new order shows.
  await page.locator('[data-test="results-scroll"]').evaluate((el) => (el.scrollTop = 0));
  await page.locator('[data-row="0"]').waitFor();
  const sorts: string[] = [];
  for (const column of ['Drawdown', 'Trades', 'Win rate']) {
    const ms = await untilRepaint(page, () => page.getByRole('button', { name: new RegExp(`^${column}`) }).click());
    sorts.push(`${column} ${ms.toFixed(0)} ms`);
  }

  console.log(`sorting, click to the new first row painted: ${sorts.join(', ')}`);
  if (app.pageErrors.length) console.log(`page errors: ${app.pageErrors.join('; ')}`);
  await app.close();
  await env.close();
}

await main();
