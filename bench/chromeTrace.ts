// Reading chromium's performance trace: the renderer main thread's tasks.
export interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  tdur?: number; // the thread's CPU time
  args?: { name?: string; data?: { message?: string } };
}

// CPU_PROFILE=1 adds V8's sampling profiler, so the traces show which
// functions the long tasks spent their time in (it slows the page down);
// V8_COMPILE=1 adds the engine's compiling and the compositor's own events.
export const TRACE_CATEGORIES = [
  'toplevel',
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'blink',
  'v8.execute',
  '__metadata',
  ...(process.env.CPU_PROFILE ? ['disabled-by-default-v8.cpu_profiler'] : []),
  ...(process.env.V8_COMPILE ? ['v8', 'disabled-by-default-v8.compile', 'cc', 'disabled-by-default-cc.debug'] : []),
];

// The renderer's main thread: the one named CrRendererMain that ran the most tasks.
export function mainThreadTasks(events: TraceEvent[]): TraceEvent[] {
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
