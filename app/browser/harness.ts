// The browser harness: the built interface in Debian's chromium, headless, with
// a test bridge in place of the webview's message handler.
//
//   const app = await openApp(env, { scenario: { session_status: reply(signedOut) } });
//   await app.page.getByRole('button', { name: 'Войти через OSTEL' }).click();
//   expect(app.callsOf('login_start')).toHaveLength(1);
//   await app.emit('install://progress', { step: 'connecting' });
//
// A scenario maps a command name to its answer: `reply(value)`, `reject(error)`,
// either with `{ delayMs }` (a delay on the page's clock), `hang()` (never
// answers), a list of answers given in turn (the last one repeats), or a
// function of the call's arguments; `hold()` keeps the call open until the test
// settles it with `app.release(cmd, reply(...))`. Commands the scenario does not name reject
// with "no scenario for <name>"; every call is recorded in `app.calls` with its
// arguments. `clock: 'paused'` stops the page's clock at a fixed time, to be
// moved on with `app.page.clock.runFor(ms)`; `clock: 'real'` leaves the page
// its own clock and frames, for the benchmarks' timings. No request leaves loopback: every
// request to another origin is aborted and listed in `app.blocked`.
import { chromium, type Browser, type Page } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { serveBundle, type StaticSite } from './server';

export type Answer =
  | { kind: 'reply'; value: unknown; delayMs?: number }
  | { kind: 'reject'; error: unknown; delayMs?: number }
  | { kind: 'hang' }
  | { kind: 'hold' };
export type ScenarioEntry = Answer | Answer[] | ((args: Record<string, unknown>) => Answer);
export type Scenario = Record<string, ScenarioEntry>;

export const reply = (value: unknown, options: { delayMs?: number } = {}): Answer => ({ kind: 'reply', value, ...options });
export const reject = (error: unknown, options: { delayMs?: number } = {}): Answer => ({ kind: 'reject', error, ...options });
export const hang = (): Answer => ({ kind: 'hang' });
// Held until the test settles it with app.release(cmd, answer).
export const hold = (): Answer => ({ kind: 'hold' });

// An answer as the page receives it: a reply or a rejection as the JSON text
// the backend writes, which the page reads as it reads the window's answers.
type Sent = { kind: 'reply' | 'reject'; text: string; delayMs?: number } | { kind: 'hang' } | { kind: 'hold' };

function asSent(answer: Answer): Sent {
  if (answer.kind === 'hang' || answer.kind === 'hold') return answer;
  const value = answer.kind === 'reply' ? answer.value : answer.error;
  return { kind: answer.kind, text: JSON.stringify(value) ?? 'null', delayMs: answer.delayMs };
}

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

// What every page asks for on start-up and may get without a word from a test.
const QUIET: Scenario = {
  set_locale: reply(null),
  'plugin:window|set_theme': reply(null),
  app_platform: reply('linux'),
};

export const FIXED_TIME = Date.UTC(2026, 11, 14, 9, 30);
export const SCREEN_DIR = join(import.meta.dirname, '..', 'test-results', 'screens');

export interface Environment {
  browser: Browser;
  site: StaticSite;
  close(): Promise<void>;
}

// One browser and one loopback server for a test file.
export async function startEnvironment(): Promise<Environment> {
  const dist = process.env.TALVOR_BROWSER_DIST;
  if (!dist) throw new Error('TALVOR_BROWSER_DIST is not set: run the browser tests through npm run test:browser');
  const site = await serveBundle(dist);
  const browser = await launchChromium();
  return {
    browser,
    site,
    async close() {
      await browser.close();
      await site.close();
    },
  };
}

// Debian's chromium as the tests and benchmarks run it: headless, software
// compositing, nothing reaching out to the network by itself.
export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

export interface OpenOptions {
  scenario?: Scenario;
  locale?: 'ru' | 'en';
  theme?: 'dark' | 'light';
  viewport?: { width: number; height: number };
  clock?: 'running' | 'paused' | 'real';
  storage?: Record<string, string>;
  path?: string; // another page of the bundle, such as a component fixture
  chartProbe?: boolean; // the chart's read-only view of its line positions
}

export interface App {
  page: Page;
  calls: Call[];
  blocked: string[];
  pageErrors: string[];
  callsOf(cmd: string): Call[];
  answer(cmd: string, entry: ScenarioEntry): void;
  emit(event: string, payload: unknown): Promise<void>;
  release(cmd: string, answer: Answer): Promise<void>;
  screen(): Promise<string | null>;
  waitForScreen(name: string): Promise<void>;
  screenshot(name: string): Promise<string>;
  close(): Promise<void>;
}

export async function openApp(env: Environment, options: OpenOptions = {}): Promise<App> {
  const context = await env.browser.newContext({
    viewport: options.viewport ?? { width: 1280, height: 820 },
    locale: options.locale === 'en' ? 'en-US' : 'ru-RU',
    colorScheme: options.theme ?? 'dark',
  });
  const page = await context.newPage();
  const scenario: Scenario = { ...QUIET, ...options.scenario };
  const turns = new Map<string, number>();
  const calls: Call[] = [];
  const blocked: string[] = [];
  const pageErrors: string[] = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));

  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(env.site.origin + '/')) return route.continue();
    blocked.push(url);
    return route.abort('blockedbyclient');
  });

  function answerFor(cmd: string, args: Record<string, unknown>): Answer {
    const entry = scenario[cmd];
    if (entry === undefined) return reject(`no scenario for ${cmd}`);
    if (typeof entry === 'function') return entry(args);
    if (!Array.isArray(entry)) return entry;
    const turn = turns.get(cmd) ?? 0;
    turns.set(cmd, turn + 1);
    return entry[Math.min(turn, entry.length - 1)]!;
  }

  await page.exposeBinding('__talvorTestCall', (_source, text: string) => {
    const { cmd, args } = JSON.parse(text) as { cmd: string; args: Record<string, unknown> };
    calls.push({ cmd, args });
    return asSent(answerFor(cmd, args));
  });
  const storage = { ...options.storage };
  if (options.locale) storage['ostel.locale'] = options.locale;
  if (options.theme) storage['ostel.theme'] = options.theme;
  if (options.chartProbe) {
    await page.addInitScript(() => {
      (window as unknown as Record<string, unknown>).__TALVOR_CHART_PROBE__ = true;
    });
  }
  await page.addInitScript((stored: Record<string, string>) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    const w = window as unknown as Record<string, unknown>;
    // The answer is settled on the page's own clock, so a paused clock holds it.
    w.__TALVOR_TEST_BRIDGE__ = {
      postMessage(text: string) {
        const { id } = JSON.parse(text) as { id: number };
        const ask = w.__talvorTestCall as (text: string) => Promise<Sent>;
        void ask(text).then((answer) => {
          if (answer.kind === 'hang') return;
          const receiver = w.__TALVOR__ as { answer(id: number, ok: boolean, text: string): void };
          if (answer.kind === 'hold') {
            const held = (w.__talvorHeld ??= {}) as Record<string, number[]>;
            (held[JSON.parse(text).cmd] ??= []).push(id);
            return;
          }
          const settle = () => receiver.answer(id, answer.kind === 'reply', answer.text);
          if (answer.delayMs) setTimeout(settle, answer.delayMs);
          else settle();
        });
      },
    };
  }, storage);

  if (options.clock !== 'real') await page.clock.install({ time: FIXED_TIME });
  // A second on, as the clock has run a little since it was installed.
  if (options.clock === 'paused') await page.clock.pauseAt(FIXED_TIME + 1000);
  await page.goto(env.site.origin + (options.path ?? '/index.html'));

  return {
    page,
    calls,
    blocked,
    pageErrors,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    answer(cmd, entry) {
      scenario[cmd] = entry;
      turns.delete(cmd);
    },
    async emit(event, payload) {
      await page.evaluate(
        ([e, p]) => (window as unknown as { __TALVOR__: { emit(e: string, p: unknown): void } }).__TALVOR__.emit(e, p),
        [event, payload] as const,
      );
    },
    async release(cmd, answer) {
      const sent = asSent(answer);
      if (sent.kind !== 'reply' && sent.kind !== 'reject') throw new Error('release with reply() or reject()');
      const released = await page.evaluate(
        ([c, k, t]) => {
          const w = window as unknown as Record<string, unknown>;
          const id = ((w.__talvorHeld ?? {}) as Record<string, number[]>)[c]?.shift();
          if (id === undefined) return false;
          (w.__TALVOR__ as { answer(id: number, ok: boolean, text: string): void }).answer(id, k, t);
          return true;
        },
        [cmd, sent.kind === 'reply', sent.text] as const,
      );
      if (!released) throw new Error(`no held call of ${cmd}`);
    },
    screen: () => page.locator('[data-screen]').getAttribute('data-screen'),
    async waitForScreen(name) {
      await page.locator(`[data-screen="${name}"]`).waitFor();
    },
    async screenshot(name) {
      mkdirSync(SCREEN_DIR, { recursive: true });
      // Two frames, so what was just changed is drawn (a paused clock holds frames back).
      if (options.clock !== 'paused') {
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      }
      const path = join(SCREEN_DIR, `${name}.png`);
      await page.screenshot({ path });
      return path;
    },
    close: () => context.close(),
  };
}
