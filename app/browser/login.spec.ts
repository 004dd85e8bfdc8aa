// Sign-in journeys: the device code, the polling on the page's clock, every
// outcome of the site, cancelling and the language switch.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hold, openApp, reject, reply, startEnvironment, type App, type Environment, type Scenario } from './harness';
import { DEVICE_CODE, SIGNED_IN, SIGNED_OUT } from './fixtures';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const pending = reply({ outcome: 'pending' });
const slowDown = reply({ outcome: 'slow_down' });

// Signed out, the sign-in button pressed and the code asked for.
async function signInShown(scenario: Scenario): Promise<App> {
  const app = await openApp(env, { clock: 'paused', scenario: { session_status: reply(SIGNED_OUT), login_start: reply(DEVICE_CODE), ...scenario } });
  await app.waitForScreen('login');
  await app.page.getByRole('button', { name: 'Войти через OSTEL' }).click();
  await expect.poll(() => app.callsOf('login_start').length).toBe(1);
  return app;
}

const polls = (app: App) => app.callsOf('login_poll').length;
async function after(app: App, ms: number, count: number) {
  await app.page.clock.runFor(ms);
  await expect.poll(() => polls(app)).toBe(count);
}

describe('signing in', () => {
  it('shows the code, polls at once, and moves on to set-up when approved', async () => {
    const app = await signInShown({
      session_status: [reply(SIGNED_OUT), reply(SIGNED_IN)],
      login_poll: [pending, reply({ outcome: 'approved' })],
    });
    await app.page.getByText('WDJB-MJHT').waitFor();
    await expect.poll(() => polls(app)).toBe(1);
    expect(app.callsOf('login_poll')[0]!.args).toEqual({ deviceCode: 'dev-code-1' });
    await expect(app.page.locator('.login__uri').textContent()).resolves.toBe('https://ostel.test/device');

    await app.page.getByRole('button', { name: 'Открыть страницу входа' }).click();
    expect(app.callsOf('plugin:opener|open_url').map((c) => c.args)).toEqual([{ url: DEVICE_CODE.verification_uri_complete }]);

    await after(app, 4_999, 1);
    await after(app, 1, 2);
    await app.waitForScreen('setup');
    expect(app.callsOf('session_status')).toHaveLength(2);
    expect(app.callsOf('app_platform')).toHaveLength(1);
    await app.close();
  });

  it('waits 5 s longer after each slow_down, for that poll and every later one', async () => {
    const app = await signInShown({ login_poll: [slowDown, slowDown, pending, pending] });
    await expect.poll(() => polls(app)).toBe(1);
    await after(app, 9_999, 1); // 5 s + 5 s after the first slow_down
    await after(app, 1, 2);
    await after(app, 14_999, 2); // now 15 s
    await after(app, 1, 3);
    await after(app, 15_000, 4); // and it stays at 15 s
    await app.close();
  });

  it('says the code expired when its lifetime runs out', async () => {
    const app = await signInShown({ login_poll: pending });
    await app.page.clock.runFor(600_000);
    await app.page.getByText('Код истёк — начните вход заново.').waitFor();
    await expect(app.page.getByRole('button', { name: 'Войти через OSTEL' }).isVisible()).resolves.toBe(true);
    const count = polls(app);
    await app.page.clock.runFor(60_000);
    expect(polls(app)).toBe(count);
    await app.close();
  });

  it.each([
    ['denied', { outcome: 'denied' }, 'Вход отклонён на сайте.'],
    ['expired', { outcome: 'expired' }, 'Код истёк — начните вход заново.'],
    [
      'failed, through the refusal text',
      { outcome: 'failed', error: { code: 'cabinet_site_error', params: { code: 'server_error' }, message: 'сайт вернул: server_error' } },
      'сайт OSTEL вернул: server_error',
    ],
    [
      'device limit, naming the devices',
      {
        outcome: 'device_limit',
        limit: 2,
        devices: [
          { id: 7, name: 'MacBook <b>Air</b>', last_seen_at: null },
          { id: 9, name: 'iPad', last_seen_at: '2026-12-01T10:00:00Z' },
        ],
      },
      'Достигнут лимит устройств (2): MacBook <b>Air</b>, iPad. Отключите одно из них в личном кабинете и войдите снова.',
    ],
  ])('ends on %s and stops polling', async (_, outcome, text) => {
    const app = await signInShown({ login_poll: reply(outcome) });
    await expect(app.page.getByRole('alert').textContent()).resolves.toBe(text);
    await app.page.clock.runFor(30_000);
    expect(polls(app)).toBe(1);
    expect(await app.page.locator('b').count()).toBe(0); // a device name is text, never markup
    await expect(app.page.getByRole('button', { name: 'Войти через OSTEL' }).isVisible()).resolves.toBe(true);
    await app.close();
  });

  it('offers the account’s device page after a device limit', async () => {
    const app = await signInShown({ login_poll: reply({ outcome: 'device_limit', limit: 1, devices: [] }) });
    await app.page.getByRole('button', { name: 'Открыть устройства в кабинете' }).click();
    expect(app.callsOf('plugin:opener|open_url').map((c) => c.args)).toEqual([{ url: 'https://ostel.test/settings/devices' }]);
    await app.close();
  });

  it('ignores the reply to a poll that was under way when the user cancelled', async () => {
    const app = await signInShown({ login_poll: hold() });
    await expect.poll(() => polls(app)).toBe(1);
    await app.page.getByRole('button', { name: 'Отменить' }).click();
    await app.release('login_poll', reply({ outcome: 'approved' }));
    await app.page.getByRole('button', { name: 'Войти через OSTEL' }).waitFor();
    await app.page.clock.runFor(10_000);
    expect(app.callsOf('session_status')).toHaveLength(1);
    expect(await app.screen()).toBe('login');
    await app.close();
  });

  it('starts a new code after a cancel and ignores the old one', async () => {
    const second = { ...DEVICE_CODE, device_code: 'dev-code-2', user_code: 'KQPX-ZZRA' };
    const app = await signInShown({ login_start: [reply(DEVICE_CODE), reply(second)], login_poll: hold() });
    await expect.poll(() => polls(app)).toBe(1);
    await app.page.getByRole('button', { name: 'Отменить' }).click();
    await app.page.getByRole('button', { name: 'Войти через OSTEL' }).click();
    await app.page.getByText('KQPX-ZZRA').waitFor();
    await app.release('login_poll', reply({ outcome: 'denied' }));
    await expect.poll(() => polls(app)).toBe(2);
    expect(app.callsOf('login_poll')[1]!.args).toEqual({ deviceCode: 'dev-code-2' });
    expect(await app.page.getByRole('alert').count()).toBe(0);
    await app.close();
  });

  it('stops quietly on a rejected poll call and polls at once when the user comes back', async () => {
    const app = await signInShown({ login_poll: [reject('bridge gone'), pending] });
    await expect.poll(() => polls(app)).toBe(1);
    await app.page.clock.runFor(30_000);
    expect(polls(app)).toBe(1);
    expect(await app.page.getByRole('alert').count()).toBe(0);
    await app.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await expect.poll(() => polls(app)).toBe(2);
    // Coming back while the loop waits changes nothing.
    await app.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await app.page.clock.runFor(1_000);
    expect(polls(app)).toBe(2);
    await app.close();
  });

  it.each([
    [
      'a rate limit',
      {
        code: 'login_rate_limited',
        message: 'Слишком много начатых входов с этого адреса.',
      },
      'Слишком много начатых входов с этого адреса. Незавершённые попытки освобождают место сами — подождите до 10 минут и повторите.',
    ],
    ['an unreachable site', { code: 'cabinet_unreachable', params: { detail: 'dns error' }, message: 'нет связи' }, 'нет связи с сайтом OSTEL: dns error'],
  ])('shows why the sign-in could not start: %s', async (_, error, text) => {
    const app = await openApp(env, { scenario: { session_status: reply(SIGNED_OUT), login_start: reject(error) } });
    await app.waitForScreen('login');
    await app.page.getByRole('button', { name: 'Войти через OSTEL' }).click();
    await expect(app.page.getByRole('alert').textContent()).resolves.toBe(text);
    await expect(app.page.getByRole('button', { name: 'Войти через OSTEL' }).isEnabled()).resolves.toBe(true);
    await app.close();
  });

  it('shows the address to copy when the browser cannot be opened', async () => {
    const app = await signInShown({ login_poll: pending, 'plugin:opener|open_url': reject('not allowed to open this address') });
    await app.page.getByRole('button', { name: 'Открыть страницу входа' }).click();
    await expect(app.page.getByRole('alert').textContent()).resolves.toBe(
      `Не удалось открыть браузер: not allowed to open this address. Откройте ссылку вручную: ${DEVICE_CODE.verification_uri_complete}`,
    );
    await app.close();
  });
});

describe('start-up', () => {
  it('signs out on screen when the status cannot be read, with the reason', async () => {
    const app = await openApp(env, {
      scenario: { session_status: reject({ code: 'client_internal', params: { detail: 'keychain locked' }, message: 'keychain locked' }) },
    });
    await app.waitForScreen('login');
    await expect(app.page.getByRole('alert').textContent()).resolves.toBe('keychain locked');
    await app.close();
  });

  it('treats a failing platform query as a desktop', async () => {
    const app = await openApp(env, { scenario: { session_status: reply(SIGNED_IN), app_platform: reject('no such command') } });
    await app.waitForScreen('setup');
    await expect(app.page.getByRole('tab').count()).resolves.toBe(2);
    await app.close();
  });

  it('takes over the account’s language once and reports every locale to the backend', async () => {
    const app = await openApp(env, { scenario: { session_status: reply({ ...SIGNED_IN, locale: 'en-GB' }) } });
    await app.page.getByText('Connect a server').waitFor();
    expect(await app.page.evaluate(() => [document.documentElement.lang, localStorage.getItem('ostel.locale')])).toEqual(['en', 'en']);
    await expect.poll(() => app.callsOf('set_locale').map((c) => c.args.tag)).toEqual(['ru-RU', 'en-US']);
    await app.close();
  });
});

describe('language', () => {
  it('switches between Russian and English on the same screen, keeping the code', async () => {
    const app = await signInShown({ login_poll: pending });
    await app.page.getByText('WDJB-MJHT').waitFor();
    await app.page.getByRole('button', { name: 'English' }).click();
    await app.page.getByRole('button', { name: 'Open the sign-in page' }).waitFor();
    expect(await app.screen()).toBe('login');
    await expect(app.page.getByText('WDJB-MJHT').isVisible()).resolves.toBe(true);
    await app.page.getByRole('button', { name: 'Русский' }).click();
    await app.page.getByRole('button', { name: 'Открыть страницу входа' }).waitFor();
    expect(await app.page.evaluate(() => [document.documentElement.lang, localStorage.getItem('ostel.locale')])).toEqual(['ru', 'ru']);
    expect(app.callsOf('set_locale').map((c) => c.args.tag)).toEqual(['ru-RU', 'en-US', 'ru-RU']);
    await app.close();
  });
});
