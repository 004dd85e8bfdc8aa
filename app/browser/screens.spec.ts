// Every screen of sign-in and set-up in both languages and both themes, at the
// window's default size and at its minimum, for a person to look at
// (test-results/screens/). Each shot also checks the screen is the one meant
// and that nothing of it runs off the page sideways.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, reply, reject, startEnvironment, type App, type Environment, type Scenario } from './harness';
import { SIGNED_IN, SIGNED_OUT, DEVICE_CODE } from './fixtures';
import { KEYS_OK, terminalWorld } from './terminalWorld';

const TICKS: [string, number, number][] = [
  ['BTCUSDT', 64_250.5, 0.0123],
  ['ETHUSDT', 3_412.77, -0.0087],
  ['SOLUSDT', 142.315, 0.0412],
  ['spot:XRPUSDT', 0.61234, -0.0021],
];

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

interface Shot {
  name: string;
  screen: string;
  scenario: Scenario;
  act?: (app: App) => Promise<void>;
}

const SHOTS: Shot[] = [
  { name: 'loading', screen: 'loading', scenario: { session_status: { kind: 'hang' } } },
  { name: 'login', screen: 'login', scenario: { session_status: reply(SIGNED_OUT) } },
  {
    name: 'login-code',
    screen: 'login',
    scenario: { session_status: reply(SIGNED_OUT), login_start: reply(DEVICE_CODE), login_poll: reply({ outcome: 'pending' }) },
    act: async (app) => {
      await app.page.locator('.login .primary').click();
      await app.page.locator('[data-test="user-code"]').waitFor();
    },
  },
  {
    name: 'login-device-limit',
    screen: 'login',
    scenario: {
      session_status: reply(SIGNED_OUT),
      login_start: reply(DEVICE_CODE),
      login_poll: reply({
        outcome: 'device_limit',
        limit: 2,
        devices: [
          { id: 1, name: 'MacBook Air', last_seen_at: null },
          { id: 2, name: 'iPad', last_seen_at: '2026-12-01T10:00:00Z' },
        ],
      }),
    },
    act: async (app) => {
      await app.page.locator('.login .primary').click();
      await app.page.locator('.msg--error').waitFor();
    },
  },
  { name: 'setup-install', screen: 'setup', scenario: { session_status: reply(SIGNED_IN) } },
  {
    name: 'setup-progress',
    screen: 'setup',
    scenario: { session_status: reply(SIGNED_IN), vps_install: { kind: 'hold' } },
    act: async (app) => {
      await app.page.locator('input').first().fill('203.0.113.10');
      await app.page.locator('input[type=password]').fill('secret');
      await app.page.locator('form .primary').click();
      for (const step of ['connecting', 'preflight', 'maintenance_key', 'provision', 'deliver_binary']) {
        await app.emit('install://progress', { step });
      }
    },
  },
  {
    name: 'setup-refused',
    screen: 'setup',
    scenario: {
      session_status: reply(SIGNED_IN),
      vps_install: reject({
        code: 'preflight_low_disk',
        params: { mb: 320, all: 'мало места на диске: 320 МБ (нужно ≥500 МБ)' },
        message: 'сервер не подходит: мало места на диске: 320 МБ (нужно ≥500 МБ)',
      }),
    },
    act: async (app) => {
      await app.page.locator('input').first().fill('203.0.113.10');
      await app.page.locator('input[type=password]').fill('secret');
      await app.page.locator('form .primary').click();
      await app.page.locator('.msg--error').waitFor();
    },
  },
  {
    name: 'setup-key-changed',
    screen: 'setup',
    scenario: {
      session_status: reply({ ...SIGNED_IN, vps_host: '203.0.113.10' }),
      vps_install: reject({
        code: 'host_key_changed',
        params: { expected: 'SHA256:aaaa', got: 'SHA256:bbbb' },
        message: 'ключ сервера изменился',
      }),
    },
    act: async (app) => {
      await app.page.getByRole('tab').first().click();
      await app.page.locator('input[type=password]').fill('secret');
      await app.page.locator('form .primary').click();
      await app.page.locator('.notice').waitFor();
    },
  },
  { name: 'setup-join', screen: 'setup', scenario: { session_status: reply({ ...SIGNED_IN, vps_host: '203.0.113.10' }) } },
  {
    name: 'setup-phone',
    screen: 'setup',
    scenario: { session_status: reply(SIGNED_IN), app_platform: reply('ios') },
  },
  {
    name: 'terminal',
    screen: 'terminal',
    scenario: terminalWorld(),
    act: async (app) => {
      await app.emit('live://status', { connected: true });
      for (const [symbol, last_price, pct] of TICKS) await app.emit('live://ticker', { symbol, last_price, price_24h_pcnt: pct });
      await app.page.locator('[data-test="price-header"]').waitFor();
    },
  },
  {
    name: 'terminal-menu',
    screen: 'terminal',
    scenario: terminalWorld({ daemon_exchange_keys_status: reply({ ...KEYS_OK, margin_isolated: true }) }),
    act: async (app) => {
      await app.page.locator('[data-test="banner"]').waitFor();
      await app.page.locator('[data-test="account-chip"]').click();
    },
  },
];

const SIZES = [
  { tag: '1280', viewport: { width: 1280, height: 820 } },
  { tag: '720', viewport: { width: 720, height: 560 } },
];

describe.each(['ru', 'en'] as const)('screens in %s', (locale) => {
  describe.each(['dark', 'light'] as const)('%s theme', (theme) => {
    it.each(SHOTS)('$name', async (shot) => {
      const app = await openApp(env, { scenario: shot.scenario, locale, theme, viewport: SIZES[0]!.viewport });
      try {
        await app.waitForScreen(shot.screen);
        await shot.act?.(app);
        for (const size of SIZES) {
          await app.page.setViewportSize(size.viewport);
          await app.screenshot(`${shot.name}-${locale}-${theme}-${size.tag}`);
          const overflow = await app.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
          expect(overflow, `page wider than ${size.tag}`).toBeLessThanOrEqual(0);
        }
        expect(await app.screen()).toBe(shot.screen);
        expect(app.pageErrors).toEqual([]);
        expect(app.blocked).toEqual([]);
      } finally {
        await app.close();
      }
    });
  });
});

