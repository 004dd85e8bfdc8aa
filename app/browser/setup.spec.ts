// Set-up journeys: installing with its progress, every refusal of the server
// check, a changed host key, a lost token, and joining with a pairing code.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hold, openApp, reject, reply, startEnvironment, type App, type Environment, type Scenario } from './harness';
import { PAIRED, SIGNED_IN } from './fixtures';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const STEPS = ['connecting', 'preflight', 'maintenance_key', 'provision', 'deliver_binary', 'identity', 'systemd', 'firewall', 'healthcheck', 'done'];
const STEP_TEXTS = [
  'Подключение к серверу',
  'Проверка сервера',
  'Установка ключа обслуживания',
  'Создание пользователя и каталогов',
  'Загрузка и проверка программы',
  'Генерация сертификата и токена',
  'Настройка автозапуска',
  'Открытие порта',
  'Проверка работы',
  'Готово',
];

async function setUp(scenario: Scenario, status: Record<string, unknown> = SIGNED_IN): Promise<App> {
  const app = await openApp(env, { scenario: { session_status: reply(status), ...scenario } });
  await app.waitForScreen('setup');
  return app;
}

async function fillInstall(app: App, fields: { host?: string; port?: string; user?: string; password?: string } = {}) {
  const page = app.page;
  await page.getByLabel('Адрес сервера').fill(fields.host ?? ' 203.0.113.10 ');
  if (fields.port !== undefined) await page.getByLabel('SSH-порт').fill(fields.port);
  if (fields.user !== undefined) await page.getByLabel('Пользователь').fill(fields.user);
  await page.getByLabel('Пароль root').fill(fields.password ?? 'hunter2 ');
}

const installButton = (app: App) => app.page.getByRole('button', { name: 'Установить', exact: true });
const errorBox = (app: App) => app.page.locator('.msg--error');

describe('installing', () => {
  it('shows each step as it comes, then the result, and opens the terminal', async () => {
    const app = await setUp({ vps_install: hold() });
    app.answer('session_status', reply(PAIRED));
    await fillInstall(app);
    await installButton(app).click();
    await expect.poll(() => app.callsOf('vps_install').length).toBe(1);
    expect(app.callsOf('vps_install')[0]!.args).toEqual({
      params: {
        host: '203.0.113.10',
        ssh_port: 22,
        user: 'root',
        password: 'hunter2 ',
        private_key: null,
        key_passphrase: null,
        daemon_port: 8443,
        rotate_token: false,
      },
    });
    // The form is gone while the installation runs.
    await expect(app.page.getByLabel('Пароль root').count()).resolves.toBe(0);
    for (const [i, step] of STEPS.entries()) {
      await app.emit('install://progress', { step });
      await expect
        .poll(async () => (await app.page.locator('.steps__step').allTextContents()).map((t) => t.trim()))
        .toEqual(STEP_TEXTS.slice(0, i + 1));
    }
    await app.release('vps_install', reply('Демон установлен, версия 1.6.1'));
    await app.waitForScreen('terminal');
    expect(app.callsOf('session_status')).toHaveLength(2);
    await app.close();
  });

  it('installs as root when the user field is left blank, and sends the port as a number', async () => {
    const app = await setUp({ vps_install: reject({ code: 'install_failed', params: { detail: 'x' }, message: 'x' }) });
    await fillInstall(app, { user: '   ', port: '2222' });
    await installButton(app).click();
    await errorBox(app).waitFor();
    expect(app.callsOf('vps_install')[0]!.args.params).toMatchObject({ user: 'root', ssh_port: 2222 });
    await app.close();
  });

  it('lets the backend refuse a port that is no number, and shows its words', async () => {
    const text = 'invalid args `params` for command `vps_install`: invalid type: string "22a", expected u16';
    const app = await setUp({ vps_install: reject(text) });
    await fillInstall(app, { port: '22a' });
    await installButton(app).click();
    await expect(errorBox(app).textContent()).resolves.toBe(text);
    expect(app.callsOf('vps_install')[0]!.args.params).toMatchObject({ ssh_port: '22a' });
    await app.close();
  });

  it.each([
    ['preflight_arch', { arch: 'aarch64' }, 'процессор aarch64 не поддерживается — нужен x86_64'],
    ['preflight_no_systemd', {}, 'на сервере нет systemd — нужен Ubuntu 22.04+ или Debian 12'],
    ['preflight_no_sha256sum', {}, 'на сервере не найден sha256sum (пакет coreutils)'],
    ['preflight_low_disk', { mb: 320 }, 'мало места на диске: 320 МБ, нужно не меньше 500 МБ'],
    [
      'preflight_not_root',
      { user: 'deploy' },
      'вход выполнен под deploy, а установке нужен root: войдите как root (sudo установщик не использует)',
    ],
    [
      'preflight_missing_tools',
      { tools: 'curl', packages: 'curl' },
      'на сервере нет программ, нужных установке: curl. Установите их (в Debian и Ubuntu: apt install curl) и повторите',
    ],
    [
      'preflight_login_output',
      { line: 'Welcome <b>home</b>' },
      'оболочка сервера печатает текст при входе по SSH («Welcome <b>home</b>»), и передача программы так не работает: уберите этот вывод из ~/.bashrc или ~/.profile либо печатайте его только в интерактивном сеансе',
    ],
    [
      'daemon_downgrade',
      { installed: '1.7.0', embedded: '1.6.1' },
      'на сервере работает демон 1.7.0, а в этой сборке терминала — 1.6.1. Ставить более старую версию нельзя: обновите приложение',
    ],
    ['ssh_auth_required', {}, 'укажите пароль root или приватный SSH-ключ'],
    [
      'install_failed',
      { detail: 'ssh: <b>auth</b> failed — {detail}' },
      'ssh: <b>auth</b> failed — {detail}',
    ],
  ])('refused with %s: says why and keeps the form', async (code, params, text) => {
    const app = await setUp({
      vps_install: [reject({ code, params: { ...params, all: 'все причины' }, message: 'сервер не подходит' }), hold()],
    });
    await fillInstall(app);
    await installButton(app).click();
    await expect(errorBox(app).textContent()).resolves.toBe(text);
    expect(await app.page.locator('.msg--error b').count()).toBe(0);
    await expect(app.page.getByRole('tab').count()).resolves.toBe(2);
    // A second try starts with an empty step list.
    await app.emit('install://progress', { step: 'connecting' });
    await expect(app.page.locator('.steps__step').count()).resolves.toBe(1);
    await installButton(app).click();
    await expect.poll(() => app.callsOf('vps_install').length).toBe(2);
    await expect(app.page.locator('.steps__step').count()).resolves.toBe(0);
    await app.close();
  });

  it('stops at a changed host key: the notice replaces the form, a failed pairing shows there, Back brings the form back', async () => {
    const app = await setUp({
      vps_install: reject({
        code: 'host_key_changed',
        params: { expected: 'SHA256:old', got: 'SHA256:new' },
        message: 'ключ сервера изменился',
      }),
      pairing_apply: reject({ code: 'pairing_code_invalid', params: { detail: 'код обрезан' }, message: 'код обрезан' }),
    });
    await fillInstall(app);
    await installButton(app).click();
    await app.page.getByText('Ключ этого сервера изменился с прошлого раза.', { exact: false }).waitFor();
    await expect(app.page.getByRole('tab').count()).resolves.toBe(0);
    await expect(app.page.getByLabel('Пароль root').count()).resolves.toBe(0);
    await expect(app.page.getByLabel('Код подключения').isVisible()).resolves.toBe(true);
    await expect(errorBox(app).count()).resolves.toBe(0);
    await app.page.getByLabel('Код подключения').fill('talvor1:abc');
    await app.page.getByRole('button', { name: 'Подключиться', exact: true }).click();
    await expect(errorBox(app).textContent()).resolves.toBe('код обрезан');
    await app.page.getByRole('button', { name: 'Назад' }).click();
    await expect(app.page.getByLabel('Пароль root').isVisible()).resolves.toBe(true);
    await expect(app.page.getByRole('tab').count()).resolves.toBe(2);
    await app.close();
  });

  it('offers a new token when the server has one this device lost, with the same credentials', async () => {
    const app = await setUp({
      vps_install: [reject({ code: 'daemon_token_lost', message: 'токен утерян' }), hold()],
    });
    await fillInstall(app, { port: '2200', user: 'admin', password: 'pw' });
    await installButton(app).click();
    await app.page.getByRole('button', { name: 'Перевыпустить токен и подключиться' }).click();
    await expect.poll(() => app.callsOf('vps_install').length).toBe(2);
    const [first, second] = app.callsOf('vps_install').map((c) => c.args.params as Record<string, unknown>);
    expect(second).toEqual({ ...first, rotate_token: true });
    expect(first).toMatchObject({ ssh_port: 2200, user: 'admin', password: 'pw', rotate_token: false });
    await app.close();
  });

  it('opens the provider page, and gives its address when the browser cannot', async () => {
    const app = await setUp({ 'plugin:opener|open_url': [reply(null), reject('no browser')] });
    await app.page.getByRole('button', { name: 'Взять на eVPS' }).click();
    await app.page.getByRole('button', { name: 'Взять на eVPS' }).click();
    await expect(errorBox(app).textContent()).resolves.toBe('Не удалось открыть браузер: no browser. Адрес: https://ostel.test/vps');
    expect(app.callsOf('plugin:opener|open_url').map((c) => c.args.url)).toEqual(['https://ostel.test/vps', 'https://ostel.test/vps']);
    await app.close();
  });
});

describe('joining', () => {
  it('joins with a pasted code and opens the terminal', async () => {
    const app = await setUp({ pairing_apply: reply(null) });
    app.answer('session_status', reply(PAIRED));
    await app.page.getByRole('tab', { name: 'Подключиться по коду' }).click();
    const pair = app.page.getByRole('button', { name: 'Подключиться', exact: true });
    await app.page.getByLabel('Код подключения').fill('   ');
    await expect(pair.isDisabled()).resolves.toBe(true);
    await app.page.getByLabel('Код подключения').fill('  talvor1:eyJoIjoiMjAzLjAuMTEzLjEwIn0 \n');
    await pair.click();
    await app.waitForScreen('terminal');
    expect(app.callsOf('pairing_apply').map((c) => c.args)).toEqual([{ code: 'talvor1:eyJoIjoiMjAzLjAuMTEzLjEwIn0' }]);
    await app.close();
  });

  it('shows why a code was refused', async () => {
    const app = await setUp({
      pairing_apply: reject({
        code: 'pairing_code_invalid',
        params: { detail: 'это не код подключения OSTEL Talvor' },
        message: 'это не код подключения OSTEL Talvor',
      }),
    });
    await app.page.getByRole('tab', { name: 'Подключиться по коду' }).click();
    await app.page.getByLabel('Код подключения').fill('hello');
    await app.page.getByRole('button', { name: 'Подключиться', exact: true }).click();
    await expect(errorBox(app).textContent()).resolves.toBe('это не код подключения OSTEL Talvor');
    await expect(app.page.getByLabel('Код подключения').inputValue()).resolves.toBe('hello');
    await app.close();
  });

  it('opens on the join tab when this device knew a server, naming it', async () => {
    const app = await setUp({}, { ...SIGNED_IN, vps_host: '198.51.100.7' });
    await expect(app.page.getByRole('tab', { name: 'Подключиться по коду' }).getAttribute('aria-selected')).resolves.toBe('true');
    await expect(app.page.locator('.lead b.mono').textContent()).resolves.toBe('198.51.100.7');
    await app.close();
  });

  it('on a phone only joins: scan or paste, never the install form', async () => {
    const app = await setUp({ app_platform: reply('ios') });
    await expect(app.page.getByRole('button', { name: 'Сканировать QR-код' }).isVisible()).resolves.toBe(true);
    await expect(app.page.getByLabel('Пароль root').count()).resolves.toBe(0);
    await expect(app.page.getByRole('tab').count()).resolves.toBe(0);
    await app.close();
  });

  it('scans a code on a phone and pairs with it at once; a refused camera says so', async () => {
    const app = await setUp({
      app_platform: reply('ios'),
      'plugin:barcode-scanner|check_permissions': [reply({ camera: 'prompt' }), reply({ camera: 'granted' })],
      'plugin:barcode-scanner|request_permissions': reply({ camera: 'denied' }),
      'plugin:barcode-scanner|scan': reply({ content: 'talvor1:abc' }),
      pairing_apply: reject({ code: 'pairing_code_invalid', params: { detail: 'код подключения повреждён' }, message: 'm' }),
    });
    const scan = app.page.getByRole('button', { name: 'Сканировать QR-код' });
    await scan.click();
    await expect(errorBox(app).textContent()).resolves.toBe('Нет доступа к камере. Разрешите его в Настройках iPad → OSTEL Talvor.');
    await scan.click();
    await expect(errorBox(app).textContent()).resolves.toBe('код подключения повреждён');
    expect(app.callsOf('pairing_apply').map((c) => c.args)).toEqual([{ code: 'talvor1:abc' }]);
    expect(app.callsOf('plugin:barcode-scanner|scan')[0]!.args).toEqual({ windowed: true, formats: ['QR_CODE'] });
    await app.close();
  });
});

describe('signing out and going back', () => {
  it('signs out from set-up to the sign-in screen', async () => {
    const app = await setUp({ logout: reply(null) });
    app.answer('session_status', reply({ ...SIGNED_IN, logged_in: false }));
    await app.page.getByRole('button', { name: 'Выйти из аккаунта' }).click();
    await app.waitForScreen('login');
    expect(app.callsOf('logout')).toHaveLength(1);
    await app.close();
  });

  it('re-runs set-up from the terminal on the install tab, and goes back', async () => {
    const app = await openApp(env, { scenario: { session_status: reply(PAIRED) } });
    await app.waitForScreen('terminal');
    await app.page.getByRole('button', { name: 'Настройки', exact: true }).click();
    await app.page.getByRole('button', { name: 'Подключение сервера' }).click();
    await app.waitForScreen('setup');
    await expect(app.page.getByRole('tab', { name: 'Установить на VPS' }).getAttribute('aria-selected')).resolves.toBe('true');
    await expect(app.page.locator('.lead b.mono').textContent()).resolves.toBe('203.0.113.10');
    await app.page.getByRole('button', { name: 'Вернуться в терминал' }).click();
    await app.waitForScreen('terminal');
    await app.close();
  });
});
