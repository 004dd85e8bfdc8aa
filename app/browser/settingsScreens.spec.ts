// Every tab of the settings dialog in both languages and both themes, at the
// window's default size, at its minimum and at phone width, for a person to
// look at (test-results/screens/settings-*). Each shot also checks that
// nothing of the dialog runs off the page sideways.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, reply, startEnvironment, type Environment } from './harness';
import { CONNECTIONS, KEYS_OK } from './terminalWorld';
import { settingsWorld } from './settingsWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const TABS = ['server', 'keys', 'notify', 'cache', 'logs', 'reset', 'app'];
const SIZES = {
  desktop: { width: 1280, height: 820 },
  small: { width: 720, height: 560 },
  phone: { width: 390, height: 780 },
};
const RUNS: [('ru' | 'en'), ('dark' | 'light'), keyof typeof SIZES][] = [
  ['en', 'dark', 'desktop'],
  ['ru', 'light', 'desktop'],
  ['ru', 'dark', 'small'],
  ['en', 'light', 'small'],
  ['ru', 'dark', 'phone'],
];

describe('settings screens', () => {
  it.each(RUNS)('%s %s %s', { timeout: 240_000 }, async (locale, theme, size) => {
    const app = await openApp(env, {
      locale,
      theme,
      viewport: SIZES[size],
      scenario: settingsWorld({
        daemon_connections: reply({ connections: CONNECTIONS }),
        daemon_exchange_keys_status: reply({ ...KEYS_OK, api_key_masked: 'AbCd…9xYz', key_replace: true, key_ip_bound: false, agent_valid_until_ms: Date.UTC(2026, 11, 24) }),
        app_update_check: reply({ version: '1.7.0', notes: 'Faster charts.', download_url: 'https://ostel.test/dl/1.7.0' }),
        daemon_coins: reply({ coins: [{ symbol: 'BTCUSDT', connection: 0, state: 'running', in_position: true }], not_resumed: [] }),
      }),
    });
    await app.waitForScreen('terminal');
    await app.emit('live://status', { connected: true });
    await app.page.locator('.terminal__gear').click();
    for (const tab of TABS) {
      await app.page.locator(`[data-test="settings-tab-${tab}"]`).click();
      await app.page.waitForTimeout(900); // the rings and bars grow in 0.8 s
      const overflow = await app.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      expect(overflow, tab).toBeLessThanOrEqual(0);
      await app.screenshot(`settings-${tab}-${locale}-${theme}-${size}`);
    }
    await app.close();
  });
});
