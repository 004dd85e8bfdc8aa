// Typing into the Talvor sweep form of its largest shape (the full window, six
// filters on three intervals each, trailing with arming and callback apart)
// in chromium's performance trace. The count of combinations runs in the
// backend; the page only waits for a pause and shows the reply. Prints the
// renderer main thread's tasks over 16 ms and the longest one while typing.
// Run with bench/sweep_typing.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildBundle } from '../app/browser/build';
import { openApp, reply, startEnvironment } from '../app/browser/harness';
import { labWorld } from '../app/browser/labWorld';

const KEYSTROKES = Number(process.env.KEYSTROKES ?? 300);
const FRAME_US = 16_000;

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  dur?: number;
  args?: { name?: string; data?: { type?: string } };
}

// The page's own handling of each keystroke: the longest dispatch of a key or
// input event on the main thread (what the form's code costs, apart from the
// frames the machine's other work delays).
function inputHandling(events: TraceEvent[], main: TraceEvent[]): number[] {
  const thread = main[0] ? `${main[0].pid}:${main[0].tid}` : '';
  const kinds = new Set(['keydown', 'keypress', 'keyup', 'input', 'textInput']);
  return events
    .filter((e) => e.ph === 'X' && e.name === 'EventDispatch' && `${e.pid}:${e.tid}` === thread && kinds.has(e.args?.data?.type ?? ''))
    .map((e) => (e.dur ?? 0) / 1e3)
    .sort((a, b) => a - b);
}

function mainThreadTasks(events: TraceEvent[]): TraceEvent[] {
  const mains = new Set(
    events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`),
  );
  const byThread = new Map<string, TraceEvent[]>();
  for (const e of events) {
    if (e.ph !== 'X' || e.name !== 'RunTask' || e.dur === undefined || !mains.has(`${e.pid}:${e.tid}`)) continue;
    const key = `${e.pid}:${e.tid}`;
    (byThread.get(key) ?? byThread.set(key, []).get(key)!).push(e);
  }
  return [...byThread.values()].sort((a, b) => b.length - a.length)[0] ?? [];
}

async function main(): Promise<void> {
  await buildBundle('production');
  const env = await startEnvironment();
  const storage = { 'talvor.sweep.tier': 'pro' };
  const app = await openApp(env, {
    scenario: labWorld({ sweep_combinations: reply({ total: 123_456_789, kept: 98_765_432, dropped: 24_691_357 }, { delayMs: 40 }) }),
    storage,
    locale: 'en',
    clock: 'real',
    path: '/browser/fixtures/lab.html?symbol=BTCUSDT&interval=15',
  });
  const page = app.page;
  await page.locator('[data-test="new-sweep"]').click();
  await page.getByRole('button', { name: /OSTEL Talvor/ }).click();
  await page.locator('.sweep-form').waitFor();
  for (const kind of ['+ RSI', '+ Stochastic', '+ RoC', '+ ATR%', '+ ADX']) await page.getByRole('button', { name: kind }).click();
  for (const card of await page.locator('.sweep-card').all()) {
    for (const tf of ['1h', '4h']) await card.locator('.lab-chip', { hasText: new RegExp(`^\\s*${tf}\\s*$`) }).click();
  }
  await page.getByRole('button', { name: 'Trailing', exact: true }).click();
  await page.locator('[name="trail_split"]').check();
  const fields = await page.locator('.sweep-form input[inputmode="decimal"][name$=".max"]').all();

  const path = join(import.meta.dirname, '..', 'app', 'test-results', 'sweep-typing.json');
  await env.browser.startTracing(page, { categories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', '__metadata'] });
  for (let i = 0; i < KEYSTROKES; i++) {
    const field = fields[i % fields.length]!;
    await field.press('End');
    await field.press(i % 2 === 0 ? '5' : 'Backspace');
  }
  await page.waitForTimeout(500);
  const trace = await env.browser.stopTracing();
  writeFileSync(path, trace);
  const events = (JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents;
  const tasks = mainThreadTasks(events);
  const handling = inputHandling(events, tasks);
  const at = (q: number) => handling[Math.min(handling.length - 1, Math.floor(q * handling.length))] ?? 0;
  const over = tasks.filter((t) => (t.dur ?? 0) > FRAME_US);
  const longest = tasks.reduce((m, t) => Math.max(m, t.dur ?? 0), 0) / 1e3;
  const cards = await page.locator('.sweep-card').count();
  const counts = app.callsOf('sweep_combinations').length;
  console.log(`cards ${cards}, fields typed into ${fields.length}, keystrokes ${KEYSTROKES}, counts asked ${counts}`);
  console.log(`main-thread tasks ${tasks.length}, over 16 ms ${over.length}, longest ${longest.toFixed(1)} ms (trace: ${path})`);
  console.log(`key and input events handled ${handling.length}: median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms, longest ${at(1).toFixed(2)} ms`);
  await app.close();
  await env.close();
  process.exitCode = over.length === 0 ? 0 : 1;
}

void main();
