// Keyboard only: every control of sign-in and set-up is reached with Tab and
// used with Enter or Space, and dialogs keep the shared focus rules.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, reply, startEnvironment, type App, type Environment } from './harness';
import { DEVICE_CODE, SIGNED_IN, SIGNED_OUT } from './fixtures';
import { focusedName, focusOn, fromTop, retype, tabOrder } from './focus';
import { terminalWorld } from './terminalWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

describe('sign-in by keyboard', () => {
  it('reaches and presses every control', async () => {
    const app = await openApp(env, {
      scenario: { session_status: reply(SIGNED_OUT), login_start: reply(DEVICE_CODE), login_poll: reply({ outcome: 'pending' }), 'plugin:opener|open_url': reply(null) },
    });
    await app.waitForScreen('login');
    expect(await tabOrder(app, 3)).toEqual(['Войти через OSTEL', 'Русский', 'English']);
    await fromTop(app);
    await app.page.keyboard.press('Tab');
    await app.page.keyboard.press('Enter');
    await app.page.getByText('WDJB-MJHT').waitFor();
    expect(await tabOrder(app, 4)).toEqual(['Открыть страницу входа', 'Отменить', 'Русский', 'English']);
    await fromTop(app);
    await app.page.keyboard.press('Tab');
    await app.page.keyboard.press('Enter');
    expect(app.callsOf('plugin:opener|open_url')).toHaveLength(1);
    await app.page.keyboard.press('Tab');
    await app.page.keyboard.press('Space');
    await app.page.getByRole('button', { name: 'Войти через OSTEL' }).waitFor();
    await focusOn(app, 'English');
    await app.page.keyboard.press('Enter');
    await app.page.getByRole('button', { name: 'Sign in with OSTEL' }).waitFor();
    await app.close();
  });
});

describe('set-up by keyboard', () => {
  it('fills the install form and sends it with Enter', async () => {
    const app = await openApp(env, { scenario: { session_status: reply(SIGNED_IN), vps_install: { kind: 'hang' } } });
    await app.waitForScreen('setup');
    expect(await tabOrder(app, 9)).toEqual([
      'Установить на VPS',
      'Подключиться по коду',
      'Взять на eVPS',
      'Адрес сервера',
      'SSH-порт',
      'Пользователь',
      'Пароль root',
      'Установить',
      'Выйти из аккаунта',
    ]);
    await focusOn(app, 'Взять на eVPS');
    await app.page.keyboard.press('Tab');
    await app.page.keyboard.type('203.0.113.10');
    await app.page.keyboard.press('Tab');
    await retype(app, '2 222');
    await app.page.keyboard.press('Tab');
    await app.page.keyboard.press('Tab');
    await app.page.keyboard.type('pw');
    await app.page.keyboard.press('Enter');
    await expect.poll(() => app.callsOf('vps_install').length).toBe(1);
    expect(app.callsOf('vps_install')[0]!.args.params).toMatchObject({ host: '203.0.113.10', ssh_port: 2222, user: 'root', password: 'pw' });
    await app.close();
  });

  it('switches to the join tab and pairs with Enter', async () => {
    const app = await openApp(env, { scenario: { session_status: reply(SIGNED_IN), pairing_apply: { kind: 'hang' } } });
    await app.waitForScreen('setup');
    await focusOn(app, 'Подключиться по коду');
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.press('Tab');
    await app.page.keyboard.type('talvor1:abc');
    await app.page.keyboard.press('Tab');
    await app.page.keyboard.press('Enter');
    await expect.poll(() => app.callsOf('pairing_apply').map((c) => c.args)).toEqual([{ code: 'talvor1:abc' }]);
    await app.close();
  });
});

describe('terminal header menus by keyboard', () => {
  it('Tab goes from a chip into its open menu, on the drop-down layer, and on out of it closes it', async () => {
    const app = await openApp(env, { scenario: terminalWorld() });
    await app.waitForScreen('terminal');
    await app.page.locator('[data-test="account-chip"]').focus();
    await app.page.keyboard.press('Enter');
    await app.page.locator('.account__menu').waitFor();
    expect(await app.page.locator('.account__menu').evaluate((el) => getComputedStyle(el).zIndex)).toBe('90');
    const seen: string[] = [];
    for (let i = 0; i < 4; i++) {
      await app.page.keyboard.press('Tab');
      const row = await app.page.evaluate(() => document.activeElement?.getAttribute('data-connection'));
      seen.push(row ? `row ${row}` : await focusedName(app));
    }
    expect(seen).toEqual(['row 0', 'row 1', 'Добавить подключение 2 из 3', 'Настройки подключений']);
    await app.page.keyboard.press('Shift+Tab');
    await app.page.keyboard.press('Enter');
    await app.page.locator('.account__menu').waitFor({ state: 'detached' });
    await app.page.locator('[role="dialog"][data-tab^="keys"]').waitFor();
    await app.page.getByRole('dialog').getByRole('button', { name: 'Закрыть' }).click();

    await app.page.locator('[data-test="status-chip"]').focus();
    await app.page.keyboard.press('Enter');
    await app.page.locator('.status__panel').waitFor();
    await app.page.keyboard.press('Tab');
    expect(await focusedName(app)).toBe('Проверить связь');
    await app.page.keyboard.press('Tab');
    await app.page.locator('.status__panel').waitFor({ state: 'detached' });
    await app.close();
  });
});

describe('dialogs', () => {
  const open = async (clock: 'paused' | 'running' = 'running') => {
    const app = await openApp(env, { path: '/browser/fixtures/dialogs.html', clock });
    await app.page.locator('[data-test="opener"]').focus();
    await app.page.keyboard.press('Enter');
    await app.page.getByRole('dialog').waitFor();
    return app;
  };
  const focused = (app: App) =>
    app.page.evaluate(() => {
      const el = document.activeElement as HTMLElement;
      return el.dataset.test ?? el.textContent?.trim() ?? el.tagName;
    });
  const state = (app: App) => app.page.locator('[data-test="state"]').textContent();

  it('takes focus to the first field, keeps Tab inside and gives focus back', async () => {
    const app = await open();
    expect(await focused(app)).toBe('name');
    const order: string[] = [];
    for (let i = 0; i < 5; i++) {
      await app.page.keyboard.press('Tab');
      order.push(await focused(app));
    }
    expect(order).toEqual(['note', 'Удалить', 'Сохранить', 'name', 'note']);
    await app.page.keyboard.press('Shift+Tab');
    await app.page.keyboard.press('Shift+Tab');
    expect(await focused(app)).toBe('Сохранить');
    await app.page.keyboard.press('Escape');
    expect(await state(app)).toBe('closed');
    expect(await focused(app)).toBe('opener');
    await app.close();
  });

  it('asks for a second Escape within 3 s when there is unsaved input', async () => {
    const app = await open('paused');
    await app.page.keyboard.type('x');
    await app.page.keyboard.press('Escape');
    await app.page.getByText('Изменения не сохранены — нажмите Esc ещё раз, чтобы закрыть').waitFor();
    expect(await state(app)).toBe('open');
    await app.page.clock.runFor(3_000);
    await expect(app.page.locator('.esc-hint').count()).resolves.toBe(0);
    await app.page.keyboard.press('Escape'); // armed again, not closed
    expect(await state(app)).toBe('open');
    await app.page.keyboard.press('Escape');
    expect(await state(app)).toBe('closed');
    await expect(app.page.locator('.esc-hint').count()).resolves.toBe(0);
    await app.close();
  });

  it('lets only the top dialog answer Escape', async () => {
    const app = await open();
    await focusOn(app, 'Удалить');
    await app.page.keyboard.press('Enter');
    await app.page.getByRole('dialog', { name: 'Удалить?' }).waitFor();
    expect(await focused(app)).toBe('Отмена');
    await app.page.keyboard.press('Tab');
    expect(await focused(app)).toBe('Подтвердить');
    await app.page.keyboard.press('Tab');
    expect(await focused(app)).toBe('Отмена');
    await app.page.keyboard.press('Escape');
    await expect(app.page.getByRole('dialog').count()).resolves.toBe(1);
    expect(await focused(app)).toBe('Удалить');
    await app.page.keyboard.press('Escape');
    expect(await state(app)).toBe('closed');
    await app.close();
  });

  it('keeps tooltips inside the window, the arrow still on the anchor', async () => {
    const app = await openApp(env, { path: '/browser/fixtures/dialogs.html', viewport: { width: 800, height: 600 } });
    await app.page.locator('[data-test="left-tip"]').focus();
    const left = await app.page.evaluate(() => {
      const bubble = document.querySelector('.tooltip')!.getBoundingClientRect();
      const arrow = document.querySelector('.tooltip__arrow')!.getBoundingClientRect();
      const anchor = document.querySelector('[data-test="left-tip"]')!.getBoundingClientRect();
      return { bubbleLeft: bubble.left, arrowCentre: arrow.left + arrow.width / 2, anchorCentre: anchor.left + anchor.width / 2 };
    });
    expect(left.bubbleLeft).toBeCloseTo(8, 0);
    expect(Math.abs(left.arrowCentre - left.anchorCentre)).toBeLessThan(2);
    await app.page.locator('[data-test="bottom-tip"]').focus();
    const bottom = await app.page.evaluate(() => ({
      bubble: document.querySelector('.tooltip')!.getBoundingClientRect().bottom,
      anchor: document.querySelector('[data-test="bottom-tip"]')!.getBoundingClientRect().top,
    }));
    expect(bottom.bubble).toBeLessThanOrEqual(bottom.anchor - 7);
    // A click on the anchor puts its hint away though the pointer stays.
    const hint = app.page.getByRole('tooltip', { name: 'Подсказка у левого края окна' });
    await app.page.locator('[data-test="left-tip"]').hover();
    await hint.waitFor();
    await app.page.locator('[data-test="left-tip"]').click();
    await hint.waitFor({ state: 'detached' });
    await app.close();
  });
});
