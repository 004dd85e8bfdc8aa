// The renderer's main-thread tasks in chromium's performance trace, over a
// window in which the page is kept busy: what the frame benchmarks count.
import { writeFileSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { join } from 'node:path';

const LONG_TASK_US = 50_000;
const FRAME_US = 16_000;

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  args?: { name?: string };
}

// The renderer's main thread: the one named CrRendererMain that ran the most tasks.
function mainThreadTasks(events: TraceEvent[]): TraceEvent[] {
  const mains = new Set(
    events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`),
  );
  const byThread = new Map<string, TraceEvent[]>();
  for (const e of events) {
    if (e.ph !== 'X' || e.name !== 'RunTask' || e.dur === undefined) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!mains.has(key)) continue;
    (byThread.get(key) ?? byThread.set(key, []).get(key)!).push(e);
  }
  return [...byThread.values()].sort((a, b) => b.length - a.length)[0] ?? [];
}

export interface Measured {
  name: string;
  tasks: number;
  busyMs: number;
  share: number;
  longestMs: number;
  long: number;
  overFrame: number; // tasks longer than a 60 Hz frame
  path: string;
}

// Traces one window of `seconds` while `start` sets the page going.
export async function measure(page: Page, browser: Browser, name: string, seconds: number, start: () => Promise<void>): Promise<Measured> {
  const path = join(import.meta.dirname, '..', 'app', 'test-results', `terminal-frames-${name}.json`);
  await browser.startTracing(page, { categories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'v8.execute', '__metadata'] });
  const began = Date.now();
  await start();
  await new Promise((done) => setTimeout(done, seconds * 1_000 + 500));
  const windowUs = (Date.now() - began) * 1_000;
  const trace = await browser.stopTracing();
  writeFileSync(path, trace);
  const tasks = mainThreadTasks((JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents);
  const busyUs = tasks.reduce((sum, t) => sum + (t.dur ?? 0), 0);
  return {
    name,
    tasks: tasks.length,
    busyMs: busyUs / 1e3,
    share: (busyUs / windowUs) * 100,
    longestMs: tasks.reduce((m, t) => Math.max(m, t.dur ?? 0), 0) / 1e3,
    long: tasks.filter((t) => (t.dur ?? 0) > LONG_TASK_US).length,
    overFrame: tasks.filter((t) => (t.dur ?? 0) > FRAME_US).length,
    path,
  };
}

