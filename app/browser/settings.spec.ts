// Settings journeys: the server's health on the page's clock, the versions and
// the update, the device tiles, the data, log and reset tabs, notifications
// with their queue and the Telegram link, and the app tab's choices.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hold, openApp, reject, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { CACHE, NOTIFY, PAIRING, settingsWorld, SYSTEM } from './settingsWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const dialog = (app: App) => app.page.locator('.settings');
const text = async (app: App, selector: string) => (await app.page.locator(selector).innerText()).replace(/\s+/g, ' ').trim();
const svgText = async (app: App, selector: string) => ((await app.page.locator(selector).textContent()) ?? '').trim();

async function openSettings(extra: Scenario = {}, options: OpenOptions = {}, tab = ''): Promise<App> {
  const app = await openApp(env, { locale: 'en', scenario: settingsWorld(extra), ...options });
  await app.waitForScreen('terminal');
  await app.page.locator('.terminal__gear').click();
  await dialog(app).waitFor();
  if (tab) await app.page.locator(`[data-test="settings-tab-${tab}"]`).click();
  return app;
}

describe('settings dialog', () => {
  it('opens on the server tab, switches tabs, and closes by Esc, the backdrop and ✕', async () => {
    const app = await openSettings();
    expect(await dialog(app).getAttribute('data-tab')).toBe('server');
    await app.page.locator('[data-test="settings-tab-logs"]').click();
    expect(await dialog(app).getAttribute('data-tab')).toBe('logs');
    await app.page.keyboard.press('Escape');
    await expect.poll(() => dialog(app).count()).toBe(0);
    await app.page.locator('.terminal__gear').click();
    await app.page.locator('.settings-backdrop').click({ position: { x: 5, y: 5 } });
    await expect.poll(() => dialog(app).count()).toBe(0);
    await app.page.locator('.terminal__gear').click();
    await app.page.locator('.settings__close').click();
    await expect.poll(() => dialog(app).count()).toBe(0);
    await app.close();
  });
});

describe('server panel', () => {
  it('checks every 10 s on the page clock and dims the last reply while the server is silent', async () => {
    const app = await openSettings({ daemon_system: [reply(SYSTEM), reject('timeout'), reply(SYSTEM)] }, { clock: 'paused' });
    await expect.poll(() => text(app, '[data-test="server-status"]')).toBe('The server answers');
    expect(app.callsOf('daemon_system')).toHaveLength(1);
    await app.page.clock.runFor(9_000);
    expect(app.callsOf('daemon_system')).toHaveLength(1);
    await app.page.clock.runFor(1_000);
    await expect.poll(() => text(app, '[data-test="server-status"]')).toBe('The server does not answer');
    expect(app.callsOf('daemon_system')).toHaveLength(2);
    expect(await app.page.locator('.server__live--stale').count()).toBe(1);
    // The dimming fades in over a short transition.
    await expect.poll(() => app.page.locator('.server__live').evaluate((el) => getComputedStyle(el).opacity)).toBe('0.45');
    expect(await text(app, '[data-test="offline"]')).toContain('Below is the last reply, from');
    await app.page.clock.runFor(10_000);
    await expect.poll(() => app.page.locator('.server__live--stale').count()).toBe(0);
    // Leaving the tab stops the checks.
    await app.page.locator('[data-test="settings-tab-app"]').click();
    await app.page.clock.runFor(30_000);
    expect(app.callsOf('daemon_system')).toHaveLength(3);
    await app.close();
  });

  it('a first failure shows only the offline box', async () => {
    const app = await openSettings({ daemon_system: reject('timeout') });
    await app.page.locator('[data-test="offline"]').waitFor();
    expect(await text(app, '[data-test="offline"]')).not.toContain('last reply');
    expect(await app.page.locator('[data-test="server-live"]').count()).toBe(0);
    await app.close();
  });

  it('writes uptimes, sizes, rings and the link as the panel formats them', async () => {
    const app = await openSettings({}, { clock: 'paused' });
    await app.page.locator('[data-test="server-live"]').waitFor();
    expect(await text(app, '[data-test="server-uptime"]')).toMatch(/^up 3d 5h since/);
    expect(await text(app, '.server__times')).toContain('Server program 1h 01m');
    expect(await text(app, '[data-test="ring-disk"]')).toContain('48% Disk 42.0 GB free');
    expect(await text(app, '[data-test="ring-memory"]')).toContain('63%');
    expect(await text(app, '[data-test="ring-cpu"]')).toContain('21%');
    expect(await text(app, '[data-test="ring-cpu"]')).toContain('2 cores');
    expect(await app.page.locator('[data-test="wire-0"]').getAttribute('data-state')).toBe('cut'); // no live stream yet
    await app.emit('live://status', { connected: true });
    await expect.poll(() => app.page.locator('[data-test="wire-0"]').getAttribute('data-state')).toBe('live');
    expect(await svgText(app, '[data-test="wire-0"]')).toBe('54 ms');
    expect(await svgText(app, '[data-test="wire-1"]')).toBe('38 ms');
    await app.close();
  });

  it('warns of a low disk at 4.9 GiB free and turns the ring red at 0.9 GiB', async () => {
    const free = (gib: number) => reply({ ...SYSTEM, info: { ...SYSTEM.info, disk_free_bytes: gib * 1024 ** 3 } });
    const app = await openSettings({ daemon_system: [free(20), free(4.9), free(0.9)] }, { clock: 'paused' });
    const ring = app.page.locator('[data-test="ring-disk"]');
    const box = app.page.locator('[data-test="disk-low"]');
    await expect.poll(() => ring.getAttribute('data-tone')).toBe('success');
    expect(await box.count()).toBe(0);
    await app.page.clock.runFor(10_000);
    await expect.poll(() => ring.getAttribute('data-tone')).toBe('warn');
    expect(await text(app, '[data-test="disk-low"]')).toContain('The sweep history takes 3.2 GB');
    await app.page.clock.runFor(10_000);
    await expect.poll(() => ring.getAttribute('data-tone')).toBe('danger');
    await box.locator('button').click();
    expect(await dialog(app).getAttribute('data-tab')).toBe('cache');
    await app.close();
  });

  it('updates an older server and shows the reply; the refusals without a key offer the wizard', async () => {
    const app = await openSettings({
      daemon_sync: reply({ version: '1.5.0', protocol_ok: true, daemon_protocol: 57, client_protocol: 57, exchange: 'bybit', quote_asset: 'USDT', connections: [] }),
      daemon_update: [reply('Server updated to 1.6.1'), reject({ code: 'ssh_key_missing', message: 'no maintenance key' })],
    });
    await expect.poll(() => text(app, '[data-test="version-strip"]')).toContain('1.5.0 → 1.6.1');
    await app.page.locator('[data-test="update-server"]').click();
    await expect.poll(() => text(app, '[data-test="update-result"]')).toBe('Server updated to 1.6.1');
    const syncs = app.callsOf('daemon_sync').length;
    await expect.poll(() => app.callsOf('daemon_sync').length).toBe(syncs);
    await app.page.locator('[data-test="update-server"]').click();
    await app.page.locator('[data-test="open-wizard"]').click();
    await app.waitForScreen('setup');
    await app.close();
  });

  it('on a phone an older server is updated from a computer, with no button', async () => {
    const app = await openSettings({
      app_platform: reply('ios'),
      daemon_sync: reply({ version: '1.5.0', protocol_ok: true, daemon_protocol: 57, client_protocol: 57, exchange: 'bybit', quote_asset: 'USDT', connections: [] }),
    });
    await expect.poll(() => text(app, '[data-test="version-strip"]')).toContain('Open the terminal on your computer, 203.0.113.10');
    expect(await app.page.locator('[data-test="update-server"]').count()).toBe(0);
    await app.close();
  });

  it('shows the pairing QR only while its tile is open, and drops it on leaving the tile or the dialog', async () => {
    const app = await openSettings();
    const qr = app.page.locator('[data-test="pairing-qr"]');
    await app.page.locator('[data-test="tile-phone"]').click();
    await app.page.locator('[data-test="detail-phone"] button').click();
    await qr.waitFor();
    expect(await app.page.locator('[data-test="qr-svg"]').count()).toBe(1);
    expect(await app.page.locator('[data-test="pairing-text"]').textContent()).toBe(PAIRING.text);
    await app.page.locator('[data-test="tile-join"]').click();
    expect(await qr.count()).toBe(0);
    await app.page.locator('[data-test="tile-phone"]').click();
    expect(await qr.count()).toBe(0);
    await app.page.locator('[data-test="detail-phone"] button').click();
    await qr.waitFor();
    await app.page.keyboard.press('Escape');
    await app.page.locator('.terminal__gear').click();
    await app.page.locator('[data-test="tile-phone"]').click();
    expect(await qr.count()).toBe(0);
    expect(await app.page.content()).not.toContain(PAIRING.text);
    await app.close();
  });

  it('a code that arrives after its tile closed is never shown', async () => {
    const app = await openSettings({ pairing_code: hold() });
    await app.page.locator('[data-test="tile-phone"]').click();
    await app.page.locator('[data-test="detail-phone"] button').click();
    await app.page.locator('[data-test="tile-phone"]').click();
    await app.release('pairing_code', reply(PAIRING));
    await app.page.locator('[data-test="tile-phone"]').click();
    await app.page.waitForTimeout(100);
    expect(await app.page.locator('[data-test="pairing-qr"]').count()).toBe(0);
    await app.close();
  });

  it('joins with a code and issues a new key after arming', async () => {
    const app = await openSettings({ pairing_apply: reply(null), daemon_replace_access_token: reply(null) });
    expect(await app.page.locator('[data-test="tile-forget"]').count()).toBe(0);
    await app.page.locator('[data-test="tile-join"]').click();
    await app.page.locator('[data-test="detail-join"] textarea').fill('  talvor1:XYZ  ');
    await app.page.locator('[data-test="detail-join"] button').click();
    await expect.poll(() => app.callsOf('pairing_apply').map((c) => c.args)).toEqual([{ code: 'talvor1:XYZ' }]);
    await expect.poll(() => app.page.locator('[data-test="detail-join"]').count()).toBe(0);

    await app.page.locator('[data-test="tile-key"]').click();
    await app.page.locator('[data-test="detail-key"] .danger').click();
    expect(app.callsOf('daemon_replace_access_token')).toHaveLength(0);
    await app.page.locator('[data-test="detail-key"] .danger').click();
    await app.page.locator('[data-test="detail-key"] .msg--ok').waitFor();
    expect(app.callsOf('daemon_replace_access_token')).toHaveLength(1);
    await app.close();
  });

  it('offers forgetting only on a device without a maintenance key', async () => {
    const joined = await openSettings({ pairing_has_maintenance_key: reply(false), pairing_forget_here: reply(null) });
    await joined.page.locator('[data-test="tile-forget"]').click();
    await joined.page.locator('[data-test="detail-forget"] .danger').click();
    joined.answer('session_status', reply({ logged_in: true, vps_connected: false, vps_host: null, locale: null }));
    await joined.page.locator('[data-test="detail-forget"] .danger').click();
    await joined.waitForScreen('setup');
    expect(joined.callsOf('pairing_forget_here')).toHaveLength(1);
    await joined.close();
  });

  it('keeps the forget tile hidden when the key cannot be asked for', async () => {
    const unknown = await openSettings({ pairing_has_maintenance_key: reject('keychain locked') });
    await unknown.page.locator('[data-test="tile-key"]').waitFor();
    expect(await unknown.page.locator('[data-test="tile-forget"]').count()).toBe(0);
    await unknown.close();
  });
});

describe('data tab', () => {
  it('shows the statistics by coin and clears one symbol, then all after asking again', async () => {
    const emptied = { ...CACHE, series: [], total_rows: 0, db_bytes: 0 };
    const withoutBtc = { ...CACHE, series: CACHE.series.filter((s) => s.symbol !== 'BTCUSDT') };
    const app = await openSettings({ daemon_cache_clear_symbol: reply(withoutBtc), daemon_cache_clear: reply(emptied) }, {}, 'cache');
    const coins = app.page.locator('.cache__coin');
    await expect.poll(() => coins.count()).toBe(3);
    expect(await coins.first().innerText()).toContain('5m');
    expect(await coins.first().innerText()).toContain('1h');
    expect(await text(app, '[data-test="cache-disk"]')).toContain('4.9 GB of 80.0 GB');
    await coins.first().locator('.cache__x').click();
    await expect.poll(() => coins.count()).toBe(2);
    expect(app.callsOf('daemon_cache_clear_symbol').map((c) => c.args)).toEqual([{ symbol: 'BTCUSDT' }]);
    await app.page.locator('[data-test="cache-candles"] .danger').click();
    expect(app.callsOf('daemon_cache_clear')).toHaveLength(0);
    await app.page.locator('[data-test="cache-candles"] [data-test="confirm-clear"]').click();
    await expect.poll(() => text(app, '[data-test="cache-coins"]')).toContain('No candles are cached.');
    expect(await app.page.locator('[data-test="cache-candles"] .danger').isDisabled()).toBe(true);
    await app.close();
  });
});

describe('log tab', () => {
  it('filters by level, searches, copies what is shown oldest first, and shows lines as text', async () => {
    const app = await openSettings({ 'plugin:clipboard-manager|write_text': reply(null) }, {}, 'logs');
    const lines = app.page.locator('.logs__line');
    await expect.poll(() => lines.count()).toBe(4);
    expect(await app.page.locator('.logs__msg b').count()).toBe(0);
    expect(await lines.first().innerText()).toContain('<b>insufficient</b>');
    expect(await text(app, '[data-test="level-WARN"]')).toBe('Warnings 2');
    await app.page.locator('[data-test="level-ERROR"]').click();
    await expect.poll(() => lines.count()).toBe(1);
    await app.page.locator('[data-test="level-all"]').click();
    await app.page.locator('.logs__search').fill(' EXCHANGE ');
    await expect.poll(() => lines.count()).toBe(2);
    await app.page.locator('[data-test="logs-copy"]').click();
    await expect.poll(() => text(app, '[data-test="logs-copy"]')).toBe('✓ Copied');
    const copied = app.callsOf('plugin:clipboard-manager|write_text')[0]!.args.text as string;
    expect(copied.split('\n').map((l) => l.replace(/^\S+ \S+ /, ''))).toEqual(['INFO connected to bybit', 'ERROR order refused: <b>insufficient</b> balance']);
    await app.page.locator('.logs__search').fill('nothing like this');
    await expect.poll(() => text(app, '.logs__empty')).toBe('No line matches the search.');
    await app.close();
  });
});

describe('reset tab', () => {
  const holding = {
    daemon_coins: reply({ coins: [{ symbol: 'BTCUSDT', connection: 0, state: 'running', in_position: true }], not_resumed: [], last_entry_ms: null }),
  };

  it('open positions lock every reset but the log', async () => {
    const app = await openSettings(holding, {}, 'reset');
    await app.page.locator('[data-test="reset-holding"]').waitFor();
    for (const id of ['trades', 'bybit', 'vps']) expect(await app.page.locator(`[data-test="reset-${id}"] .ghost`).isDisabled(), id).toBe(true);
    expect(await app.page.locator('[data-test="reset-logs"] .ghost').isDisabled()).toBe(false);
    expect(await text(app, '[data-test="reset-trades"]')).toContain('Locked while positions are open: BTCUSDT');
    await app.close();
  });

  it('arms, then confirms; a failure keeps it armed', async () => {
    const app = await openSettings({ daemon_logs_clear: [reject('busy'), reply(null)] }, {}, 'reset');
    await app.page.locator('[data-test="reset-logs"] .ghost').click();
    expect(app.callsOf('daemon_logs_clear')).toHaveLength(0);
    await app.page.locator('[data-test="reset-confirm"]').click();
    await app.page.locator('[data-test="reset-logs"] .msg--error').waitFor();
    await app.page.locator('[data-test="reset-confirm"]').click();
    await expect.poll(() => text(app, '.reset .msg--ok')).toBe('The log is cleared.');
    expect(await app.page.locator('[data-test="reset-confirm"]').count()).toBe(0);
    await app.close();
  });

  it('removing an unreachable server offers forgetting it anyway, without touching it', async () => {
    const app = await openSettings(
      { forget_vps: (args) => (args.removeDaemon ? reject({ code: 'daemon_unreachable_unpair', message: 'unreachable' }) : reply(null)) },
      {},
      'reset',
    );
    await app.page.locator('[data-test="reset-vps"] .ghost').click();
    await app.page.locator('[data-test="reset-confirm"]').click();
    await app.page.locator('[data-test="reset-unreachable"]').waitFor();
    app.answer('session_status', reply({ logged_in: true, vps_connected: false, vps_host: null, locale: null }));
    await app.page.locator('[data-test="reset-unreachable"] .danger').click();
    await app.waitForScreen('setup');
    expect(app.callsOf('forget_vps').map((c) => c.args)).toEqual([{ removeDaemon: true }, { removeDaemon: false }]);
    await app.close();
  });
});

describe('notifications tab', () => {
  it('sends quick ticks in order, shows only the last reply, and reloads after a failure', async () => {
    const app = await openSettings({ notify_update: hold() }, {}, 'notify');
    await app.page.locator('[data-test="event-cycle_closed-email"]').waitFor();
    // The group of two events, one off: half-checked; ticking it turns both on.
    expect(await app.page.locator('[data-test="group-trades-email"]').evaluate((el) => (el as HTMLInputElement).indeterminate)).toBe(true);
    await app.page.locator('[data-test="event-order_failed-email"]').click();
    await app.page.locator('[data-test="group-trades-email"]').click();
    await app.page.locator('[data-test="event-news-email"]').click();
    await expect.poll(() => app.callsOf('notify_update').length).toBe(1);
    expect(await app.page.locator('[data-test="group-trades-email"]').isChecked()).toBe(true);
    await app.release('notify_update', reply(NOTIFY));
    await expect.poll(() => app.callsOf('notify_update').length).toBe(2);
    // The first reply was not shown: the later ticks still stand.
    expect(await app.page.locator('[data-test="event-news-email"]').isChecked()).toBe(false);
    await app.release('notify_update', reject('site away'));
    await expect.poll(() => app.callsOf('notify_update').length).toBe(3);
    await app.page.locator('.notify > .msg--error').waitFor();
    expect(app.callsOf('notify_settings').length).toBe(2);
    expect(app.callsOf('notify_update').map((c) => c.args)).toEqual([
      { channel: 'email', prefs: { order_failed: false } },
      { channel: 'email', prefs: { cycle_closed: true, coin_stopped: true } },
      { channel: 'email', prefs: { news: false } },
    ]);
    expect(await app.page.locator('.notify i').count()).toBe(0);
    await app.close();
  });

  const pendingWith = (deep_link: string, expires_at = '2026-12-14T09:40:00Z') =>
    ({ ...NOTIFY, telegram: { ...NOTIFY.telegram, pending: { code: 'K7Q2', deep_link, expires_at } } });

  it.each([
    ['a bot link', 'https://t.me/ostel_alerts_bot?start=K7Q2', true],
    ['a link to another host', 'https://t.me.example.com/ostel_alerts_bot?start=K7Q2', false],
  ])('connecting Telegram opens %s only when it is one (the rest of the table is a unit test)', async (_name, link, opens) => {
    const app = await openSettings({ notify_telegram_link: reply(pendingWith(link)), 'plugin:opener|open_url': reply(null) }, {}, 'notify');
    await app.page.locator('[data-test="link-telegram"]').click();
    await app.page.locator('[data-test="open-telegram"]').waitFor();
    if (opens) {
      await expect.poll(() => app.callsOf('plugin:opener|open_url').map((c) => c.args.url)).toEqual([link]);
    } else {
      await expect.poll(() => text(app, '[data-test="link-error"]')).toContain('does not point to Telegram');
      expect(app.callsOf('plugin:opener|open_url')).toHaveLength(0);
    }
    await app.close();
  });

  it('polls a pending link every 3 s and stops after one reload past its expiry', async () => {
    const pending = pendingWith('https://t.me/ostel_alerts_bot?start=K7Q2', new Date(Date.UTC(2026, 11, 14, 9, 30, 11, 500)).toISOString());
    const app = await openSettings({ notify_settings: reply(pending) }, { clock: 'paused' }, 'notify');
    await app.page.locator('[data-test="open-telegram"]').waitFor();
    expect(app.callsOf('notify_settings')).toHaveLength(1);
    await app.page.clock.runFor(3_000);
    await expect.poll(() => app.callsOf('notify_settings').length).toBe(2);
    await app.page.clock.runFor(9_000);
    await expect.poll(() => app.callsOf('notify_settings').length).toBe(5);
    await app.page.clock.runFor(30_000);
    expect(app.callsOf('notify_settings')).toHaveLength(5);
    await app.close();
  });
});

describe('app tab', () => {
  it('keeps the language and the theme across a reload', async () => {
    const app = await openSettings({}, { locale: undefined }, 'app');
    await app.page.locator('[data-test="locale-en"]').click();
    expect(await text(app, '.settings__head h2')).toBe('Settings');
    await app.page.locator('[data-test="theme-light"]').click();
    expect(await app.page.evaluate(() => document.documentElement.dataset.theme)).toBe('light');
    await app.page.reload();
    await app.waitForScreen('terminal');
    expect(await app.page.evaluate(() => [document.documentElement.lang, document.documentElement.dataset.theme])).toEqual(['en', 'light']);
    await app.close();
  });

  it('shows a newer release with a dot on the rail, and dismisses it for good on download', async () => {
    const offer = { version: '1.7.0', notes: 'Faster charts.', download_url: 'https://ostel.test/dl/1.7.0' };
    const app = await openSettings({ app_update_check: reply(offer), 'plugin:opener|open_url': reply(null) }, {}, 'app');
    await app.page.locator('[data-test="update-notice"]').waitFor();
    expect(await app.page.locator('.settings__dot').count()).toBe(1);
    expect(await text(app, '[data-test="update-notice"]')).toContain('Version 1.7.0 is available. You have 1.6.1. Faster charts.');
    await app.page.locator('[data-test="update-download"]').click();
    await expect.poll(() => app.page.locator('[data-test="update-notice"]').count()).toBe(0);
    expect(await app.page.locator('.settings__dot').count()).toBe(0);
    expect(app.callsOf('plugin:opener|open_url').map((c) => c.args.url)).toEqual([offer.download_url]);
    await app.page.reload();
    await app.waitForScreen('terminal');
    await app.page.locator('.terminal__gear').click();
    await app.page.locator('[data-test="settings-tab-app"]').click();
    await app.page.locator('[data-test="app-versions"]').waitFor();
    expect(await app.page.locator('[data-test="update-notice"]').count()).toBe(0);
    await app.close();
  });

  it('opens only https addresses in the browser', async () => {
    const offer = { version: '1.7.0', notes: '', download_url: 'http://ostel.test/dl/1.7.0' };
    const app = await openSettings({ app_update_check: reply(offer), 'plugin:opener|open_url': reply(null) }, {}, 'app');
    await app.page.locator('[data-test="update-download"]').click();
    await expect.poll(() => text(app, '.apppanel .msg--error')).toContain('Address: http://ostel.test/dl/1.7.0');
    await app.page.locator('[data-test="open-downloads"]').click();
    await expect.poll(() => app.callsOf('plugin:opener|open_url').map((c) => c.args.url)).toEqual(['https://ostel.test/dashboard']);
    await app.close();
  });

  it('shows the tick for equal versions and "unknown" without a server version', async () => {
    const app = await openSettings({}, {}, 'app');
    await expect.poll(() => text(app, '[data-test="app-versions"]')).toBe('Terminal 1.6.1 · server 1.6.1 ✓ versions match');
    await app.close();
    const unknown = await openSettings({ daemon_sync: reject('timeout') }, {}, 'app');
    await expect.poll(() => text(unknown, '[data-test="app-versions"]')).toBe('Terminal 1.6.1 · server unknown');
    expect(await unknown.page.locator('.apppanel .msg--warn').count()).toBe(0);
    await unknown.close();
  });
});
