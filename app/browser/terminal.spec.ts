// Terminal journeys: the order of the start-up on the page's clock, the
// banner's rules, live candles and quotes, reconnection, the watch list, the
// split between chart and lower panel, and late replies that must not win.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hold, openApp, reject, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { candles, KEYS_OK, LAST_START, SYNC, terminalWorld } from './terminalWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const header = (app: App) => app.page.locator('[data-test="last-close"]');
const banner = (app: App) => app.page.locator('[data-test="banner"]');

async function openTerminal(extra: Scenario = {}, options: OpenOptions = {}): Promise<App> {
  const app = await openApp(env, { scenario: terminalWorld(extra), ...options });
  await app.waitForScreen('terminal');
  return app;
}

// The terminal after its start: the sync has picked a symbol and charted it.
async function charted(extra: Scenario = {}, options: OpenOptions = {}): Promise<App> {
  const app = await openTerminal(extra, options);
  await header(app).waitFor();
  await expect.poll(() => app.callsOf('daemon_klines').length).toBeGreaterThanOrEqual(1);
  await header(app).waitFor();
  await quiet(app, 'daemon_klines');
  return app;
}

// Waits until the start-up has stopped calling `cmd`: on a loaded machine its
// last call can come after the count a test expects has already been seen.
async function quiet(app: App, cmd: string): Promise<void> {
  let last = -1;
  await expect
    .poll(async () => {
      const now = app.callsOf(cmd).length;
      const still = now === last;
      last = now;
      if (!still) await app.page.waitForTimeout(250);
      return still;
    })
    .toBe(true);
}

function firstIndex(app: App, cmd: string): number {
  const i = app.calls.findIndex((c) => c.cmd === cmd);
  expect(i, `${cmd} was called`).toBeGreaterThanOrEqual(0);
  return i;
}

describe('start-up', () => {
  it('mounts in order: version and update check, refresh, binding, sync, chart; then 5 s and 60 s timers', async () => {
    const app = await charted({}, { clock: 'paused' });
    const order = [
      'app_version',
      'app_update_check',
      'daemon_coins',
      'daemon_trades',
      'daemon_account_balance',
      'live_connect',
      'daemon_sync',
      'daemon_exchange_keys_status',
      'daemon_watchlist',
      'daemon_klines',
    ].map((cmd) => firstIndex(app, cmd));
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(app.callsOf('daemon_exchange_keys_status').map((c) => c.args)).toEqual([{ connection: 0 }, { connection: 1 }]);
    // Charted once (older pages aside): the start does not load again what its sync has just loaded.
    const latest = app.callsOf('daemon_klines').filter((c) => c.args.endMs === undefined);
    expect(latest.map((c) => c.args)).toEqual([{ symbol: 'BTCUSDT', interval: '5', limit: 600, refresh: false, connection: 0 }]);
    expect(app.callsOf('live_watch_chart').map((c) => c.args)).toEqual([{ symbol: 'BTCUSDT', interval: '5', connection: 0 }]);

    const coins = app.callsOf('daemon_coins').length;
    const sessions = app.callsOf('session_status').length;
    await app.page.clock.runFor(4_999);
    expect(app.callsOf('daemon_coins').length).toBe(coins);
    await app.page.clock.runFor(1);
    await expect.poll(() => app.callsOf('daemon_coins').length).toBe(coins + 1);
    expect(app.callsOf('daemon_coins').at(-1)!.args).toEqual({ all: true });
    // A round's replies cross the bridge outside the paused clock, and a tick
    // while a round runs only makes the next one due: the clock moves a round at a time.
    for (let round = 2; round <= 11; round++) {
      await app.page.clock.runFor(5_000);
      await expect.poll(() => app.callsOf('daemon_coins').length).toBe(coins + round);
    }
    await app.page.clock.runFor(4_999);
    expect(app.callsOf('session_status').length).toBe(sessions);
    await app.page.clock.runFor(1);
    await expect.poll(() => app.callsOf('session_status').length).toBe(sessions + 1);
    await expect.poll(() => app.callsOf('daemon_coins').length).toBe(coins + 12);
    expect(app.callsOf('app_update_check')).toHaveLength(1);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });

  it('starts a refresh round only when the last has ended, so a silent server piles up no calls', async () => {
    const app = await openTerminal({ daemon_trades: hold() }, { clock: 'paused' });
    await app.page.locator('[data-test="price-header"]').waitFor();
    const balances = app.callsOf('daemon_account_balance').length;
    await app.page.clock.runFor(15_000);
    expect(app.callsOf('daemon_account_balance').length).toBe(balances);
    await app.release('daemon_trades', reply({ trades: [], has_more: false }));
    await app.page.clock.runFor(1);
    await expect.poll(() => app.callsOf('daemon_account_balance').length).toBe(balances + 2);
    await app.close();
  });

  it.each([
    ['a newer server', 58, 'Терминал отстал от сервера — обновите приложение: Настройки → Приложение.'],
    ['an older server', 56, 'Демон отстал от терминала — нажмите «Обновить демона» в Настройки → Сервер.'],
  ])('with %s the sync stops after the version and says so in red', async (_name, protocol, text) => {
    const app = await openTerminal({
      daemon_sync: reply({ ...SYNC, protocol_ok: false, daemon_protocol: protocol, exchange: '', quote_asset: '', connections: [] }),
    });
    await expect.poll(() => banner(app).textContent()).toContain(text);
    expect(await banner(app).getAttribute('data-tone')).toBe('danger');
    expect(app.callsOf('daemon_exchange_keys_status')).toEqual([]);
    expect(app.callsOf('daemon_watchlist')).toEqual([]);
    await expect(app.page.locator('[data-test="status-chip"]').getAttribute('data-state')).resolves.toBe('stream');
    await app.close();
  });
});

const keys = (extra: Record<string, unknown>) => reply({ ...KEYS_OK, ...extra });
const DAY = 86_400_000;
const NOW = Date.UTC(2026, 11, 14, 9, 30);

interface World {
  name: string;
  scenario?: Scenario;
  events?: [string, unknown][];
  text: string | null;
  tone?: 'danger' | 'warn';
}

// Each world is the calm server with its trouble; several troubles show the first rule that applies.
const WORLDS: World[] = [
  { name: 'a calm server', text: null },
  { name: 'a failed sync', scenario: { daemon_sync: reject({ code: 'daemon_unreachable', message: 'сервер не отвечает' }) }, text: 'сервер не отвечает', tone: 'danger' },
  {
    name: 'unreadable keys over a rejected key',
    scenario: { daemon_exchange_keys_status: keys({ keys_unreadable: true, agent_rejected: true }) },
    text: 'Демон не может прочитать сохранённые ключи биржи',
    tone: 'danger',
  },
  {
    name: 'coins that did not resume, except those still resuming',
    scenario: {
      daemon_coins: reply({
        coins: [],
        not_resumed: [
          { symbol: 'SOLUSDT', connection: 0, reason: { code: 'exchange_error', message: 'x' } },
          { symbol: 'ETHUSDT', reason: { code: 'coin_resuming', message: 'y' } },
        ],
      }),
    },
    text: 'Не возобновились после перезапуска сервера: SOLUSDT.',
    tone: 'danger',
  },
  {
    name: 'a Bybit key bound to another IP',
    scenario: { daemon_exchange_keys_status: keys({ agent_rejected: true, key_rejected_reason: 'ip' }) },
    text: 'Bybit отклонил API-ключ: он привязан к другому IP.',
    tone: 'danger',
  },
  {
    name: 'another connection in trouble',
    scenario: { daemon_exchange_keys_status: (args) => (args.connection === 1 ? keys({ keys_unreadable: true }) : keys({})) },
    text: 'Подключение «Демо»: ключи не читаются',
    tone: 'danger',
  },
  {
    name: 'missing keys over low disk',
    scenario: { daemon_exchange_keys_status: keys({ configured: false }), daemon_sync: reply({ ...SYNC, disk_free_bytes: 1_073_741_823 }) },
    text: 'Ключи биржи не подключены',
    tone: 'warn',
  },
  { name: 'low disk', scenario: { daemon_sync: reply({ ...SYNC, disk_free_bytes: 1_073_741_823 }) }, text: 'осталось 1024 MB свободного места', tone: 'warn' },
  { name: 'a lost stream', events: [['live://status', { connected: false, reason: 'нет ответа 30 с' }]], text: 'Нет связи с сервером (нет ответа 30 с).', tone: 'warn' },
  {
    name: 'the exchange feed down',
    events: [
      ['live://status', { connected: true }],
      ['live://market', { connected: false }],
    ],
    text: 'Демон потерял связь с биржей',
    tone: 'warn',
  },
  {
    name: 'a key expiring in 14 days',
    scenario: { daemon_exchange_keys_status: keys({ agent_valid_until_ms: NOW + 14 * DAY - 5_000 }) },
    text: 'API-ключ Bybit истекает 28 декабря',
    tone: 'warn',
  },
  { name: 'a key expiring in 15 days', scenario: { daemon_exchange_keys_status: keys({ agent_valid_until_ms: NOW + 15 * DAY + 5_000 }) }, text: null },
];

describe('banner', () => {
  it.each(WORLDS)('$name', async (world) => {
    const app = await openTerminal(world.scenario);
    await expect.poll(() => app.callsOf('daemon_sync').length).toBe(1);
    await expect.poll(() => app.callsOf('daemon_account_balance').length).toBeGreaterThanOrEqual(1);
    for (const [event, payload] of world.events ?? []) await app.emit(event, payload);
    if (world.text === null) {
      await header(app).waitFor();
      expect(await banner(app).count()).toBe(0);
    } else {
      await expect.poll(() => banner(app).textContent()).toContain(world.text);
      expect(await banner(app).getAttribute('data-tone')).toBe(world.tone);
    }
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });

  it('switches an isolated account to cross margin after confirming', async () => {
    const app = await charted({ daemon_exchange_keys_status: keys({ margin_isolated: true }), daemon_margin_to_cross: reply(null) });
    await expect.poll(() => banner(app).textContent()).toContain('изолированной марже');
    expect(await banner(app).getAttribute('data-tone')).toBe('warn');
    await app.page.getByRole('button', { name: 'Перевести в кросс-маржу' }).click();
    await app.page.getByText('Режим сменится у всего счёта').waitFor();
    expect(app.callsOf('daemon_margin_to_cross')).toEqual([]);
    await app.page.getByRole('button', { name: 'Да, перевести' }).click();
    await expect.poll(() => banner(app).count()).toBe(0);
    expect(app.callsOf('daemon_margin_to_cross').map((c) => c.args)).toEqual([{ connection: 0 }]);
    await app.close();
  });
});

const kline = (symbol: string, close: number, interval = '5') => ({
  symbol,
  interval,
  candle: { start_ts_ms: LAST_START, open: 64_500, high: Math.max(close, 64_600), low: 64_400, close, volume: 1, turnover: 1 },
  confirm: false,
});

describe('live data', () => {
  it('a kline of the charted symbol updates the price header; another symbol or interval changes nothing', async () => {
    const app = await charted();
    const before = await header(app).textContent();
    await app.emit('live://kline', kline('ETHUSDT', 70_000));
    await app.emit('live://kline', kline('BTCUSDT', 70_000, '15'));
    expect(await header(app).textContent()).toBe(before);
    await app.emit('live://kline', kline('BTCUSDT', 65_432.1));
    await expect.poll(() => header(app).textContent()).toBe('C 65432.1');
    await app.close();
  });

  it('tickers fill the watch list, any symbol, charted or not', async () => {
    const app = await charted();
    await app.emit('live://ticker', { symbol: 'ETHUSDT', last_price: 3_412.77, price_24h_pcnt: -0.0087 });
    const row = app.page.locator('.assets__row[data-symbol="ETHUSDT"]');
    await expect.poll(() => row.locator('.assets__price').textContent()).toBe('3412.8');
    expect((await row.locator('.assets__change').textContent())?.trim()).toBe('-0.87%');
    await app.close();
  });

  it('reloads the candles on every reconnection but not after the first connect', async () => {
    const app = await charted();
    const loads = () => app.callsOf('daemon_klines').length;
    const first = loads();
    await app.emit('live://status', { connected: true });
    await app.page.waitForTimeout(100);
    expect(loads()).toBe(first);
    await app.emit('live://status', { connected: false, reason: 'timeout' });
    await app.emit('live://status', { connected: true });
    await expect.poll(loads).toBe(first + 1);
    await app.emit('live://status', { connected: false, reason: 'timeout' });
    await app.emit('live://status', { connected: true });
    await expect.poll(loads).toBe(first + 2);
    await app.close();
  });
});

describe('watch list', () => {
  const search = (app: App) => app.page.getByPlaceholder('Поиск актива');
  const hints = (app: App) => app.page.locator('.assets__hint');

  it('searches 180 ms after the last key and keeps only the reply for the text in the field', async () => {
    const app = await charted(
      {
        daemon_instruments: (args) =>
          args.query === 'b'
            ? reply({ symbols: ['BNBUSDT'], items: [] }, { delayMs: 500 })
            : reply({ symbols: [], items: [{ symbol: 'BTCUSDT', kind: 'crypto' }, { symbol: 'xyz:BTC100', kind: 'index' }] }),
      },
      { clock: 'paused' },
    );
    const asked = () => app.callsOf('daemon_instruments').filter((c) => c.args.query !== '').length;
    await search(app).pressSequentially('b');
    await app.page.clock.runFor(179);
    expect(asked()).toBe(0);
    await app.page.clock.runFor(1);
    await expect.poll(asked).toBe(1);
    await search(app).pressSequentially('tc');
    await app.page.clock.runFor(180);
    await expect.poll(asked).toBe(2);
    expect(app.callsOf('daemon_instruments').at(-1)!.args).toEqual({ query: 'btc', connection: 0 });
    await expect.poll(() => hints(app).count()).toBe(2);
    await app.page.clock.runFor(500); // the reply for "b" arrives late
    await expect.poll(() => hints(app).allTextContents()).toEqual(['BTCUSDTв списке', 'xyz:BTC100Индекс']);
    expect(await app.page.locator('.assets__row').count()).toBe(1); // the list is filtered by the base
    await app.close();
  });

  it('adds a picked instrument and charts it, removes a watched one', async () => {
    const app = await charted({
      daemon_instruments: reply({ symbols: ['AVAXUSDT'], items: [] }),
      daemon_watchlist_add: (args) => reply({ symbols: ['BTCUSDT', 'ETHUSDT', 'SOLUSDT', 'spot:XRPUSDT', args.symbol] }),
      daemon_watchlist_remove: reply({ symbols: ['BTCUSDT', 'SOLUSDT', 'spot:XRPUSDT', 'AVAXUSDT'] }),
    });
    await search(app).fill('avax');
    await hints(app).first().waitFor();
    await search(app).press('Enter');
    await expect.poll(() => app.callsOf('daemon_watchlist_add').map((c) => c.args)).toEqual([{ symbol: 'AVAXUSDT', connection: 0 }]);
    await expect.poll(() => app.callsOf('daemon_klines').at(-1)?.args.symbol).toBe('AVAXUSDT');
    await app.page.locator('.assets__row--active[data-symbol="AVAXUSDT"]').waitFor();
    expect(await search(app).inputValue()).toBe('');

    await app.page.locator('.assets__row[data-symbol="ETHUSDT"] .assets__remove').click();
    await expect.poll(() => app.callsOf('daemon_watchlist_remove').map((c) => c.args)).toEqual([{ symbol: 'ETHUSDT', connection: 0 }]);
    await expect.poll(() => app.page.locator('.assets__row[data-symbol="ETHUSDT"]').count()).toBe(0);
    expect(app.callsOf('daemon_klines').at(-1)?.args.symbol).toBe('AVAXUSDT');
    await app.close();
  });

  it('says when nothing matches, searches through the wait before asking, and tells an empty list from a failed one', async () => {
    const app = await charted({ daemon_instruments: reply({ symbols: [], items: [] }) }, { clock: 'paused' });
    const asked = app.callsOf('daemon_instruments').length;
    await search(app).fill('zzz');
    await app.page.getByText('Ничего не найдено').waitFor();
    await app.page.getByText('Ищем…').waitFor();
    expect(app.callsOf('daemon_instruments')).toHaveLength(asked);
    await app.page.clock.runFor(180);
    await app.page.getByText('Биржа не торгует такой инструмент').waitFor();
    await app.close();
    const empty = await openTerminal({ daemon_watchlist: reply({ symbols: [] }) });
    await empty.page.getByText('Список пуст.', { exact: false }).waitFor();
    await empty.close();
    const failed = await openTerminal({ daemon_watchlist: reject({ code: 'transport', params: { detail: 'timed out' }, message: 'нет связи' }) });
    await failed.page.locator('.assets__failed').waitFor();
    expect(await failed.page.getByText('Список пуст.', { exact: false }).count()).toBe(0);
    await failed.close();
  });
});

describe('chart split', () => {
  const KEY = 'talvor.layout.chart_split.desktop';
  const stored = (app: App) => app.page.evaluate((k) => localStorage.getItem(k), KEY);
  const chartHeight = (app: App) => app.page.locator('.terminal__chart').evaluate((el) => el.getBoundingClientRect().height);

  async function drag(app: App, dy: number) {
    const grip = await app.page.locator('[data-test="split-grip"]').boundingBox();
    const x = grip!.x + grip!.width / 2;
    const y = grip!.y + grip!.height / 2;
    await app.page.mouse.move(x, y);
    await app.page.mouse.down();
    await app.page.mouse.move(x, y + dy, { steps: 4 });
    await app.page.mouse.up();
  }

  it('a drag stores the chart share and selects no text on its way; 2 px is no drag', async () => {
    const app = await charted({}, { clock: 'paused' });
    const before = await chartHeight(app);
    await drag(app, 2);
    expect(await stored(app)).toBeNull();
    await drag(app, 100);
    expect(await app.page.evaluate(() => window.getSelection()?.toString())).toBe('');
    const f = await stored(app);
    expect(f).toMatch(/^0\.\d{4}$/);
    await expect.poll(() => chartHeight(app)).toBeGreaterThan(before + 90);
    await app.close();
  });

  it.each([
    [300, null],
    [400, '0.5000'],
  ])('two clicks %i ms apart: the stored share becomes %s', async (gap, after) => {
    const app = await charted({}, { clock: 'paused', storage: { [KEY]: '0.5000' } });
    const grip = app.page.locator('[data-test="split-grip"]');
    await grip.click();
    await app.page.clock.runFor(gap);
    await grip.click();
    expect(await stored(app)).toBe(after);
    await app.close();
  });

  it('arrow keys move the split by 24 px and store it at once; unusable stored values are ignored', async () => {
    const app = await charted({}, { storage: { [KEY]: '1.5' } });
    const grip = app.page.locator('[data-test="split-grip"]');
    await grip.focus();
    const before = await chartHeight(app);
    await grip.press('ArrowDown');
    await expect.poll(() => chartHeight(app)).toBeCloseTo(before + 24, 0);
    const down = Number(await stored(app));
    await grip.press('ArrowUp');
    await grip.press('ArrowUp');
    await expect.poll(() => chartHeight(app)).toBeCloseTo(before - 24, 0);
    expect(Number(await stored(app))).toBeLessThan(down);
    expect(await grip.getAttribute('aria-label')).toBe('Граница между графиком и панелью');
    await app.close();
  });
});

describe('late replies', () => {
  it('a chart load that a newer one replaced does not draw', async () => {
    const app = await charted(
      {
        daemon_klines: (args) =>
          args.symbol === 'ETHUSDT'
            ? reply({ klines: candles(50, LAST_START, 3_000) }, { delayMs: 1_000 })
            : args.symbol === 'SOLUSDT'
              ? reply({ klines: candles(50, LAST_START, 140) })
              : reply({ klines: candles(120) }),
      },
      { clock: 'paused' },
    );
    await app.page.locator('.assets__row[data-symbol="ETHUSDT"]').click();
    await app.page.locator('.assets__row[data-symbol="SOLUSDT"]').click();
    await expect.poll(() => app.page.locator('.assets__row--active').getAttribute('data-symbol')).toBe('SOLUSDT');
    const sol = await header(app).textContent();
    await app.page.clock.runFor(1_000);
    await app.page.waitForTimeout(50);
    expect(await header(app).textContent()).toBe(sol);
    expect(Number(sol!.slice(2))).toBeLessThan(1_000);
    await app.close();
  });

  it('switching the connection asks everything for the new one', async () => {
    const app = await charted();
    await app.page.locator('[data-test="account-chip"]').click();
    await app.page.locator('[data-connection="1"]').click();
    await expect.poll(() => app.callsOf('daemon_watchlist').at(-1)?.args).toEqual({ connection: 1 });
    await expect.poll(() => app.callsOf('daemon_trades').at(-1)?.args.connection).toBe(1);
    await expect.poll(() => app.callsOf('daemon_archive').at(-1)?.args).toEqual({ connection: 1 });
    expect(await app.page.evaluate(() => localStorage.getItem('talvor.connection:203.0.113.10'))).toBe('1');
    await app.close();
  });
});

describe('header chips', () => {
  const chip = (app: App) => app.page.locator('[data-test="status-chip"]');

  it.each([
    ['a server older than the app', '1.5.0', true, 'демон устарел', 'Обновить демона', 'server'],
    ['a server newer than the app', '1.7.0', true, 'терминал устарел', 'Обновить терминал', 'app'],
    ['no live stream', '1.6.1', false, 'нет потока', null, null],
    ['all running', '1.6.1', true, 'работает', null, null],
  ])('status with %s', async (_name, version, connected, word, button, tab) => {
    const app = await charted({ daemon_sync: reply({ ...SYNC, version }) });
    if (connected) await app.emit('live://status', { connected: true });
    await expect.poll(() => chip(app).getAttribute('aria-label')).toBe(word);
    await chip(app).click();
    await app.page.getByText(`Демон ${version}`).waitFor();
    if (button) {
      await app.page.getByRole('button', { name: button }).click();
      await expect.poll(() => app.page.locator('[role="dialog"][data-tab]').getAttribute('data-tab')).toBe(tab);
    } else {
      const syncs = app.callsOf('daemon_sync').length;
      await app.page.getByRole('button', { name: 'Проверить связь' }).click();
      await expect.poll(() => app.callsOf('daemon_sync').length).toBe(syncs + 1);
      await app.page.keyboard.press('Escape');
      await expect.poll(() => app.page.getByText(`Демон ${version}`).count()).toBe(0);
    }
    await app.close();
  });

  it('says it is checking while the first sync runs', async () => {
    const app = await openTerminal({ daemon_sync: { kind: 'hang' } });
    await expect.poll(() => chip(app).getAttribute('aria-label')).toBe('проверяем…');
    await app.close();
  });

  const three = [0, 1, 2].map((id) => ({ id, exchange: 'bybit', mode: 'mainnet', primary: id === 0, quote_asset: 'USDT', label: `Счёт ${id}` }));
  it.each([
    ['three connections', { ...SYNC, connections: three }, 'Сервер ведёт не больше 3 подключений 3 из 3'],
    ['one connection on a server older than 1.4.0', { ...SYNC, version: '1.3.2', connections: [SYNC.connections[0]] }, 'Несколько подключений — с демоном 1.4.0 и новее'],
  ])('the add item is blocked with %s', async (_name, sync, text) => {
    const app = await charted({ daemon_sync: reply(sync) });
    await app.page.locator('[data-test="account-chip"]').click();
    const blocked = app.page.locator('[data-test="account-add-blocked"]');
    expect((await blocked.innerText()).replace(/\s+/g, ' ')).toBe(text);
    expect(await blocked.isDisabled()).toBe(true);
    await app.close();
  });

  it('the account menu sums the real accounts and marks the current one', async () => {
    const app = await charted();
    await app.page.locator('[data-test="account-chip"]').click();
    await app.page.getByText('Счета на биржах · всего 2457.31').waitFor();
    await app.page.getByText('USDT 2457.31 · без демо-счетов').waitFor();
    expect(await app.page.locator('[data-connection="0"]').getAttribute('aria-checked')).toBe('true');
    await app.close();
  });

  it('offers an update in the header and hides it once downloaded', async () => {
    const app = await charted({
      app_update_check: reply({ version: '1.7.0', notes: '', download_url: 'https://ostel.test/dl/1.7.0' }),
      'plugin:opener|open_url': reply(null),
    });
    await app.page.getByRole('button', { name: 'обновление 1.7.0' }).click();
    await expect.poll(() => app.page.locator('[data-test="update-chip"]').count()).toBe(0);
    expect(app.callsOf('plugin:opener|open_url').map((c) => c.args)).toEqual([{ url: 'https://ostel.test/dl/1.7.0' }]);
    expect(await app.page.evaluate(() => localStorage.getItem('update:dismissed'))).toBe('1.7.0');
    await app.close();
  });
});

describe('phone layout', () => {
  it('the chart’s symbol button opens the watch list over the screen, and a pick closes it', async () => {
    const app = await charted({}, { viewport: { width: 390, height: 800 } });
    expect(await app.page.locator('.terminal__assets').count()).toBe(0);
    await app.page.locator('.chart__pick').click();
    const layer = app.page.getByRole('dialog', { name: 'Активы' });
    await layer.waitFor();
    await layer.locator('.assets__row[data-symbol="SOLUSDT"]').click();
    await expect.poll(() => layer.count()).toBe(0);
    expect(app.callsOf('daemon_klines').at(-1)!.args.symbol).toBe('SOLUSDT');
    await app.close();
  });
});
