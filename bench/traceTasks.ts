// The renderer's main-thread tasks in chromium's performance trace, over a
// window in which the page is kept busy: what the frame benchmarks count.
import { writeFileSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { join } from 'node:path';
import { mainThreadTasks, TRACE_CATEGORIES, type TraceEvent } from './chromeTrace';

const LONG_TASK_US = 50_000;
const FRAME_US = 16_000;

export interface Measured {
  name: string;
  tasks: number;
  busyMs: number;
  share: number;
  longestMs: number;
  long: number;
  overFrame: number; // tasks longer than a 60 Hz frame
  // The same by the thread's own CPU time, which waiting for a core on a
  // loaded machine does not lengthen.
  longestCpuMs: number;
  overFrameCpu: number;
  // Of the tasks over a frame, those that began once `start` had returned:
  // for a benchmark whose `start` is the gesture itself, the page's quiet
  // tail after it (where the engine's idle-time garbage collection falls).
  overFrameAfterStart: number;
  // The main thread's own CPU time over the frames it made until `start`
  // returned: what a frame costs the page, which a busy machine's other work
  // does not lengthen.
  cpuMsPerFrame: number;
  path: string;
}

// Traces one window of `seconds` while `start` sets the page going.
export async function measure(page: Page, browser: Browser, name: string, seconds: number, start: () => Promise<void>): Promise<Measured> {
  const path = join(import.meta.dirname, '..', 'app', 'test-results', `terminal-frames-${name}.json`);
  await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  const began = Date.now();
  await start();
  // A stamp in the trace, on the trace's own clock, where `start` returned.
  await page.evaluate(() => console.timeStamp('measure: start returned'));
  await new Promise((done) => setTimeout(done, seconds * 1_000 + 500));
  const windowUs = (Date.now() - began) * 1_000;
  const trace = await browser.stopTracing();
  writeFileSync(path, trace);
  const events = (JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents;
  const tasks = mainThreadTasks(events);
  const returned = events.find((e) => e.name === 'TimeStamp' && e.args?.data?.message === 'measure: start returned')?.ts ?? Infinity;
  const during = tasks.filter((t) => t.ts < returned);
  const cpuUs = during.reduce((sum, t) => sum + (t.tdur ?? 0), 0);
  const main = tasks[0];
  const frames = events.filter(
    (e) => e.name === 'WebFrameWidgetImpl::BeginMainFrame' && e.ph === 'X' && e.ts < returned && main && e.pid === main.pid && e.tid === main.tid,
  ).length;
  const busyUs = tasks.reduce((sum, t) => sum + (t.dur ?? 0), 0);
  return {
    name,
    tasks: tasks.length,
    busyMs: busyUs / 1e3,
    share: (busyUs / windowUs) * 100,
    longestMs: tasks.reduce((m, t) => Math.max(m, t.dur ?? 0), 0) / 1e3,
    long: tasks.filter((t) => (t.dur ?? 0) > LONG_TASK_US).length,
    overFrame: tasks.filter((t) => (t.dur ?? 0) > FRAME_US).length,
    longestCpuMs: tasks.reduce((m, t) => Math.max(m, t.tdur ?? 0), 0) / 1e3,
    overFrameCpu: tasks.filter((t) => (t.tdur ?? 0) > FRAME_US).length,
    cpuMsPerFrame: frames > 0 ? cpuUs / 1e3 / frames : 0,
    overFrameAfterStart: tasks.filter((t) => (t.dur ?? 0) > FRAME_US && t.ts >= returned).length,
    path,
  };
}

