// The terminal at the window's minimum size, 720 × 560: the chart keeps its
// minimum height, the header never runs off the window, texts that carry
// meaning are not cut, and the chart follows a resize of the window. Shots land
// in test-results/screens/ for a person to look at.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, reply, startEnvironment, type App, type Environment } from './harness';
import { KEYS_OK, terminalWorld } from './terminalWorld';

const MIN = { width: 720, height: 560 };
const MIN_CHART_PX = 160;
const UPDATE = { version: '1.7.0', notes: '', download_url: 'https://ostel.test/dl/1.7.0' };

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

async function openTerminal(locale: 'ru' | 'en', theme: 'dark' | 'light', isolated = true): Promise<App> {
  const app = await openApp(env, {
    locale,
    theme,
    viewport: MIN,
    scenario: terminalWorld({
      app_update_check: reply(UPDATE),
      daemon_exchange_keys_status: reply({ ...KEYS_OK, margin_isolated: isolated }),
    }),
  });
  await app.waitForScreen('terminal');
  await app.emit('live://status', { connected: true });
  await app.page.locator('[data-test="update-chip"]').waitFor();
  await app.page.locator('[data-test="price-header"]').waitFor();
  return app;
}

// Every element of the header lies inside the window and inside the header.
async function headerOverflow(app: App): Promise<string[]> {
  return app.page.evaluate(() => {
    const bar = document.querySelector('.terminal__bar')!.getBoundingClientRect();
    const out: string[] = [];
    for (const el of document.querySelectorAll('.terminal__bar > *, .terminal__bar button')) {
      const box = el.getBoundingClientRect();
      if (box.width === 0) continue;
      if (box.right > Math.min(bar.right, window.innerWidth) + 0.5 || box.left < bar.left - 0.5 || box.bottom > bar.bottom + 0.5)
        out.push(`${el.className || el.tagName}: ${Math.round(box.left)}..${Math.round(box.right)}`);
    }
    return out;
  });
}

const plotHeight = (app: App) => app.page.evaluate(() => document.querySelector('.chart__host')!.getBoundingClientRect().height);
const chartHeight = (app: App) =>
  app.page.evaluate(() => document.querySelector('.terminal__chart')!.getBoundingClientRect().height);

// Texts whose element cuts them with an ellipsis or clips them.
async function clipped(app: App, selector: string): Promise<string[]> {
  return app.page.evaluate((sel) => {
    return [...document.querySelectorAll<HTMLElement>(sel)]
      .filter((el) => el.scrollWidth > el.clientWidth + 1)
      .map((el) => el.textContent ?? '');
  }, selector);
}

describe.each(['ru', 'en'] as const)('720 × 560 in %s', (locale) => {
  it.each(['dark', 'light'] as const)('%s: chart height, header and the margin banner with its confirmation', async (theme) => {
    const app = await openTerminal(locale, theme);
    try {
      await app.page.locator('[data-test="banner"] button').first().click();
      await app.page.locator('[data-test="banner"] .primary').waitFor();
      await app.screenshot(`terminal-min-${locale}-${theme}`);
      expect(await headerOverflow(app)).toEqual([]);
      expect(await chartHeight(app)).toBeGreaterThanOrEqual(MIN_CHART_PX);
      // The chart's own header takes up to two lines of it at this width.
      expect(await plotHeight(app)).toBeGreaterThanOrEqual(MIN_CHART_PX - 64);
      // The grip stays on the line between the chart and the tabs, below the price axis.
      const grip = await app.page.locator('[data-test="split-grip"]').boundingBox();
      const host = await app.page.locator('.chart__host').boundingBox();
      expect(grip!.y).toBeGreaterThanOrEqual(host!.y + host!.height - 8);
      expect(await app.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth)).toBeLessThanOrEqual(0);
      expect(app.pageErrors).toEqual([]);
    } finally {
      await app.close();
    }
  });
});

describe('a resized window', () => {
  it('the chart follows it: the price axis stays inside the column', async () => {
    const app = await openApp(env, { scenario: terminalWorld(), viewport: { width: 1280, height: 820 } });
    try {
      await app.waitForScreen('terminal');
      await app.page.locator('[data-test="price-header"]').waitFor();
      await app.page.setViewportSize(MIN);
      const edges = () =>
        app.page.evaluate(() => {
          const column = document.querySelector('.terminal__column')!.getBoundingClientRect();
          const drawn = [...document.querySelectorAll('.chart__host canvas')].map((c) => c.getBoundingClientRect().right);
          return { column: Math.round(column.right), drawn: Math.round(Math.max(...drawn)) };
        });
      await expect.poll(async () => {
        const e = await edges();
        return e.drawn <= e.column;
      }).toBe(true);
      expect((await edges()).column).toBeLessThanOrEqual(MIN.width);
    } finally {
      await app.close();
    }
  });
});

describe('texts that carry meaning are not cut', () => {
  it('in the watch list, the account menu and on a phone', async () => {
    const app = await openApp(env, {
      viewport: { width: 1000, height: 700 },
      scenario: terminalWorld({
        daemon_exchange_keys_status: (args) =>
          reply(args.connection === 1 ? { ...KEYS_OK, keys_unreadable: true } : KEYS_OK),
      }),
    });
    try {
      await app.waitForScreen('terminal');
      await app.page.locator('.assets__row[data-symbol="spot:XRPUSDT"]').waitFor();
      expect(await clipped(app, '.assets__row .symbol-name__base')).toEqual([]);
      await app.page.locator('[data-test="account-chip"]').click();
      await app.page.locator('.account__sub').first().waitFor();
      await app.screenshot('terminal-menu-trouble-ru-dark-1000');
      expect(await clipped(app, '.account__menu *')).toEqual([]);
      const sub = await app.page.locator('[data-connection="1"] .account__sub').textContent();
      expect(sub).toContain('ключи не читаются');
      await app.page.keyboard.press('Escape');
      await app.page.setViewportSize({ width: 390, height: 800 });
      await app.screenshot('terminal-phone-ru-dark');
      expect(await clipped(app, '.account__chip *')).toEqual([]);
      expect(await headerOverflow(app)).toEqual([]);
    } finally {
      await app.close();
    }
  });
});
