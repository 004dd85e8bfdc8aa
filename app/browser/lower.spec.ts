// The lower panel: its tabs, the running coins with their cells and alarms,
// the row commands, the stop dialog, the archive, the trade journal with
// its CSV export, and the shared settings that open from the panel.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hold, openApp, reject, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { ARCHIVE, COINS, coinsWorld, TALVOR_COIN } from './coinsWorld';
import { done, reportWorld, SHARED } from './reportWorld';
import { talvorReport } from '../src/testing/reportFixtures';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

async function openPanel(extra: Scenario = {}, options: OpenOptions = {}): Promise<App> {
  const app = await openApp(env, { scenario: coinsWorld(extra), ...options });
  await app.waitForScreen('terminal');
  await app.page.locator('[data-test="coin-row"]').first().waitFor();
  return app;
}

const tabTexts = async (app: App) => (await app.page.locator('[role="tab"]').allTextContents()).map((t) => t.trim());
const row = (app: App, symbol: string) => app.page.locator(`[data-test="coin-row"][data-symbol="${symbol}"]`);
const cell = (app: App, symbol: string, name: string) => row(app, symbol).locator(`[data-test="${name}"]`);

describe('tabs and active coins', () => {
  it('shows running coins of both families with their cells, the badge and the alarm lines', async () => {
    const app = await openPanel();
    expect(await tabTexts(app)).toEqual(['Активные 5', 'Сделки', 'Подбор параметров', 'Лаборатория']);
    expect(await app.page.locator('[data-test="active-badge"]').getAttribute('class')).toContain('alarm');

    expect(await cell(app, 'BTCUSDT', 'leverage').textContent()).toBe('×3');
    expect((await cell(app, 'BTCUSDT', 'budget').textContent())!.replace(/\s/g, ' ')).toBe('1 500 + 3.46 USDT');
    expect(await cell(app, 'BTCUSDT', 'result').textContent()).toBe('12.3457');
    expect(await cell(app, 'BTCUSDT', 'grid-mark').evaluateAll((els) => els.map((e) => e.getAttribute('data-mark')))).toEqual([
      'filled',
      'filled',
      'missing',
      'empty',
      'empty',
    ]);
    expect(await cell(app, 'BTCUSDT', 'grid-chip').textContent()).toBe('не выставлено 1');
    expect(await cell(app, 'BTCUSDT', 'exit').textContent()).toBe('64590.1200');
    expect(await cell(app, 'ETHUSDT', 'grid').textContent()).toContain('—');
    expect(await cell(app, 'ETHUSDT', 'exit').textContent()).toBe('стоп 3360.0000 вручную');
    expect(await cell(app, 'ETHUSDT', 'state').textContent()).toBe('пауза');
    expect(await cell(app, 'SOLUSDT', 'chip').first().textContent()).toBe('вход отклонён');
    expect(await row(app, 'SOLUSDT').getByRole('button', { name: 'Подхватить' }).count()).toBe(1);

    const nr = app.page.locator('[data-test="not-resumed-row"]');
    expect(await nr.locator('[data-test="state"]').allTextContents()).toEqual(['не поднялась', 'поднимается']);

    const alarms = await app.page.locator('[data-test="alarm"]').allTextContents();
    expect(alarms).toEqual([
      'XRPUSDT не поднялась после перезапуска сервера: на сервере не настроены ключи биржи. Нажмите «Повторить» или уберите монету.',
      'на бирже уже стоит позиция SOLUSDT, открытая системой: 3 по 150. Подхватите или закройте её',
      'BTCUSDT: не выставлено ступеней сетки: 1 — ордеров сетки нет ни на бирже, ни среди исполненных.',
    ]);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });

  it('charts a coin on a click with its own interval and candles', async () => {
    const app = await openPanel();
    await row(app, 'ETHUSDT').locator('[data-test="coin-name"]').click();
    await expect.poll(() => app.callsOf('daemon_klines').at(-1)?.args).toMatchObject({ symbol: 'ETHUSDT', interval: '60' });
    await app.close();
  });
});

describe('row commands', () => {
  it.each([
    ['pause', 'BTCUSDT', 'Пауза', 'daemon_coin_pause'],
    ['resume', 'ETHUSDT', 'Продолжить', 'daemon_coin_resume'],
  ])('%s sends the command with the coin’s connection and shows the new list', async (_, symbol, label, cmd) => {
    // The clock stands still, so no periodic refresh paints over the command's reply.
    const app = await openPanel({ [cmd]: reply({ coins: [{ ...TALVOR_COIN, state: 'paused' }], not_resumed: [] }) }, { clock: 'paused' });
    await row(app, symbol).getByRole('button', { name: label }).click();
    await expect.poll(() => app.callsOf(cmd).map((c) => c.args)).toEqual([{ symbol, connection: 0 }]);
    await expect.poll(() => cell(app, 'BTCUSDT', 'state').textContent()).toBe('пауза');
    await app.close();
  });

  it('closes a row’s menu for good when a refresh no longer lists its coin', async () => {
    let listed = COINS.coins;
    const app = await openPanel({ daemon_coins: () => reply({ ...COINS, coins: listed }) }, { clock: 'paused' });
    await row(app, 'BTCUSDT').locator('[data-test="row-menu"]').click();
    const menu = app.page.locator('[data-test="row-sheet"]');
    await menu.waitFor();
    listed = COINS.coins.filter((c) => c.symbol !== 'BTCUSDT');
    await app.page.clock.runFor(5_000);
    await expect.poll(() => row(app, 'BTCUSDT').count()).toBe(0);
    await expect.poll(() => menu.count()).toBe(0);
    // Listed again, the coin comes back without its menu.
    listed = COINS.coins;
    await app.page.clock.runFor(5_000);
    await expect.poll(() => row(app, 'BTCUSDT').count()).toBe(1);
    expect(await menu.count()).toBe(0);
    await app.close();
  });

  it('shows a failed command in the panel error line', async () => {
    const app = await openPanel({ daemon_coin_pause: reject({ code: 'coin_not_found', message: 'монета не найдена' }) });
    await row(app, 'BTCUSDT').getByRole('button', { name: 'Пауза' }).click();
    await expect.poll(() => app.page.locator('[data-test="alarm"]').last().textContent()).toBe('такой монеты нет');
    await app.close();
  });

  it('adopts a found position after the confirmation', async () => {
    const app = await openPanel({ daemon_coin_adopt: reply(COINS) });
    await row(app, 'SOLUSDT').getByRole('button', { name: 'Подхватить' }).click();
    const dialog = app.page.getByRole('dialog', { name: 'Подхватить позицию SOLUSDT?' });
    await dialog.getByRole('button', { name: 'Подхватить' }).click();
    await expect.poll(() => app.callsOf('daemon_coin_adopt').map((c) => c.args)).toEqual([{ symbol: 'SOLUSDT', connection: 0 }]);
    await expect.poll(() => dialog.count()).toBe(0);
    await app.close();
  });

  it('retries a coin that did not resume, and removes one keeping its position', async () => {
    const app = await openPanel({ daemon_coin_retry: reply(COINS), daemon_coin_stop: reply(COINS) });
    const nr = app.page.locator('[data-test="not-resumed-row"][data-symbol="XRPUSDT"]');
    await nr.getByRole('button', { name: 'Повторить' }).click();
    await expect.poll(() => app.callsOf('daemon_coin_retry').map((c) => c.args)).toEqual([{ symbol: 'XRPUSDT', connection: 0 }]);
    await nr.getByRole('button', { name: 'Убрать' }).click();
    await app.page.getByRole('dialog', { name: 'Убрать XRPUSDT?' }).getByRole('button', { name: 'Убрать' }).click();
    await expect.poll(() => app.callsOf('daemon_coin_stop').map((c) => c.args)).toEqual([
      { symbol: 'XRPUSDT', kind: 'keep_position', connection: 0 },
    ]);
    await app.close();
  });
});

describe('stop dialog', () => {
  it('sends each stop kind of a coin in position, refreshes the archive and closes', async () => {
    const app = await openPanel({ daemon_coin_stop: reply(COINS) });
    const dialog = app.page.locator('[data-test="stop-dialog"]');
    const kinds = [
      ['Остановить после закрытия цикла', 'after_cycle'],
      ['Закрыть по рынку и продолжить торги', 'close_and_continue'],
      ['Закрыть позицию и остановить торги', 'close_and_stop'],
      ['Остановить и оставить позицию на бирже', 'keep_position'],
    ] as const;
    for (const [title, kind] of kinds) {
      await row(app, 'BTCUSDT').getByRole('button', { name: 'Стоп' }).click();
      expect(await dialog.locator('[data-test="partial"]').count()).toBe(0);
      const archives = app.callsOf('daemon_archive').length;
      await dialog.getByRole('button', { name: title }).click();
      await expect.poll(() => app.callsOf('daemon_coin_stop').at(-1)?.args).toEqual({ symbol: 'BTCUSDT', kind, connection: 0 });
      await expect.poll(() => app.callsOf('daemon_archive').length).toBeGreaterThan(archives);
      await expect.poll(() => dialog.count()).toBe(0);
    }
    await app.close();
  });

  it('offers a coin without a position only the plain stop', async () => {
    const app = await openPanel({ daemon_coin_stop: reply(COINS) });
    await row(app, 'SOLUSDT').getByRole('button', { name: 'Стоп' }).click();
    const options = app.page.locator('[data-test="stop-dialog"] [data-kind]');
    expect(await options.evaluateAll((els) => els.map((e) => e.getAttribute('data-kind')))).toEqual(['close_and_stop']);
    await options.click();
    await expect.poll(() => app.callsOf('daemon_coin_stop').map((c) => c.args.kind)).toEqual(['close_and_stop']);
    await app.close();
  });

  it('closes part of a Korrivane position, with the share checked from 1 to 100', async () => {
    const app = await openPanel({ daemon_coin_close_part: hold() });
    await row(app, 'ETHUSDT').getByRole('button', { name: 'Стоп' }).click();
    const dialog = app.page.locator('[data-test="stop-dialog"]');
    const field = dialog.locator('[data-test="share-field"]');
    const button = dialog.locator('[data-test="close-part"]');
    for (const [text, enabled] of [['0', false], ['101', false], ['1', true], ['100', true]] as const) {
      await field.fill(text);
      expect(await button.isEnabled(), text).toBe(enabled);
    }
    await dialog.getByRole('button', { name: '75%' }).click();
    expect(await button.textContent()).toContain('Закрыть 75% по рынку');
    await button.click();
    await expect.poll(() => button.textContent()).toContain('Закрываем…');
    expect(await dialog.locator('[data-kind]').first().isEnabled()).toBe(true);
    const coins = app.callsOf('daemon_coins').length;
    await app.release('daemon_coin_close_part', reply(null));
    await expect.poll(() => app.callsOf('daemon_coins').length).toBeGreaterThan(coins);
    expect(app.callsOf('daemon_coin_close_part').map((c) => c.args)).toEqual([{ symbol: 'ETHUSDT', percent: 75, connection: 0 }]);
    await app.close();
  });

  it('closes when the connection changes', async () => {
    const app = await openPanel();
    await row(app, 'BTCUSDT').getByRole('button', { name: 'Стоп' }).click();
    await app.page.locator('[data-test="stop-dialog"]').waitFor();
    // The dialog's backdrop covers the chip; the switch may come from elsewhere all the same.
    await app.page.locator('[data-test="account-chip"]').dispatchEvent('click');
    await app.page.locator('[data-connection="1"]').dispatchEvent('click');
    await expect.poll(() => app.page.locator('[data-test="stop-dialog"]').count()).toBe(0);
    await app.close();
  });
});

describe('archive', () => {
  it('expands, remembers that, restarts with the stored setting and forgets after two taps', async () => {
    const app = await openPanel({ daemon_archive_delete: reply({ coins: [ARCHIVE[1]] }) });
    await app.page.locator('[data-test="archive-toggle"]').click();
    const archived = app.page.locator('[data-test="archived-row"]');
    expect(await archived.locator('[data-test="state"]').allTextContents()).toEqual(['позиция оставлена', 'остановлена']);
    expect(await app.page.evaluate(() => localStorage.getItem('archive:open'))).toBe('1');

    const forget = (id: number) => app.page.locator(`[data-test="archived-row"][data-id="${id}"] [data-test="forget"]`);
    await forget(7).click();
    expect(await forget(7).textContent()).toContain('Убрать?');
    await forget(8).click();
    expect(await forget(7).textContent()).not.toContain('Убрать?');
    await forget(7).click();
    await forget(7).click();
    await expect.poll(() => app.callsOf('daemon_archive_delete').map((c) => c.args)).toEqual([{ id: 7, connection: 0 }]);
    await expect.poll(() => archived.count()).toBe(1);
    await app.close();
  });

  it('disarms a removal after 4 seconds', async () => {
    const app = await openPanel({}, { clock: 'paused', storage: { 'archive:open': '1' } });
    // The rows below the view come a frame after the first, which a paused
    // clock holds back: the archive is scrolled to, as a user would.
    await scrollPanel(app, 'end');
    const forget = app.page.locator('[data-test="archived-row"][data-id="7"] [data-test="forget"]');
    await forget.click();
    await app.page.clock.runFor(4_000);
    await expect.poll(() => forget.textContent()).not.toContain('Убрать?');
    await forget.click();
    expect(app.callsOf('daemon_archive_delete')).toEqual([]);
    await app.close();
  });
});

// Whether the element is drawn and shows in the panel's scrolling area.
const inView = (app: App, selector: string) =>
  app.page.evaluate((sel) => {
    const el = document.querySelector(sel);
    const area = document.querySelector('.lower__body')!.getBoundingClientRect();
    const box = el?.getBoundingClientRect();
    return !!box && box.height > 0 && box.bottom > area.top && box.top < area.bottom;
  }, selector);
const scrollPanel = (app: App, to: 'end' | number) =>
  app.page.evaluate((y) => {
    const body = document.querySelector('.lower__body')!;
    body.scrollTop = y === 'end' ? body.scrollHeight : y;
  }, to);

describe('long lists', () => {
  const many = Array.from({ length: 150 }, (_, i) => ({ ...TALVOR_COIN, symbol: `K${String(i).padStart(3, '0')}USDT` }));

  it('draws only the coins in view, in their places, and keeps the focused row while it scrolls away', async () => {
    const app = await openPanel({ daemon_coins: reply({ ...COINS, coins: [...COINS.coins, ...many] }) });
    const table = app.page.locator('[data-test="coins-table"]');
    // The head, 153 running coins, two that did not resume and the archive's toggle.
    expect(await table.getAttribute('aria-rowcount')).toBe('157');
    expect(await app.page.locator('[data-test="coin-row"]').count()).toBeLessThan(40);

    await row(app, 'BTCUSDT').locator('[data-test="row-pause"]').focus();
    await scrollPanel(app, 'end');
    await expect.poll(() => inView(app, '[data-test="archive-toggle"]')).toBe(true);
    expect(await inView(app, '[data-test="not-resumed-row"][data-symbol="ADAUSDT"]')).toBe(true);
    expect(await app.page.evaluate(() => document.activeElement?.closest('[data-test="coin-row"]')?.getAttribute('data-symbol'))).toBe('BTCUSDT');

    // Halfway down, the row there is the one the list holds at that place.
    await scrollPanel(app, 50 * 80);
    await expect.poll(() => inView(app, '[data-test="coin-row"][data-symbol="K077USDT"]')).toBe(true);
    expect(await app.page.locator('[data-test="coin-row"]').count()).toBeLessThan(40);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });

  it('draws only the journal’s cycles in view, opened ones at their full height', async () => {
    const cycles = Array.from({ length: 400 }, (_, i) => trade(1000 + i, { cycle_id: 1765000000000 - i, kind: i % 2 ? 'entry' : 'tp_close', pnl: i % 2 ? null : 1 }));
    const app = await openPanel({ daemon_trades: reply({ trades: cycles, has_more: false }), daemon_trade_symbols: reply({ symbols: [] }) });
    await app.page.getByRole('tab', { name: 'Сделки' }).click();
    const drawn = app.page.locator('[data-test="cycle"]');
    await drawn.first().waitFor();
    expect(await drawn.count()).toBeLessThan(60);
    await drawn.nth(1).locator('button').first().click();
    await scrollPanel(app, 'end');
    await expect.poll(() => inView(app, `[data-test="cycle"][data-key="BTCUSDT#${1765000000000 - 399}"]`)).toBe(true);
    await scrollPanel(app, 0);
    await expect.poll(() => drawn.nth(1).locator('[data-test="trade-row"]').count()).toBe(1);
    await app.close();
  });

  it('lets a narrow panel scroll sideways to an opened cycle wider than itself', async () => {
    const wide = [trade(1, { kind: 'liquidation', pnl: -12345.6789, side: 'short' }), trade(2, { kind: 'grid_add', side: 'long' }), trade(3, { kind: 'entry' })];
    const app = await openPanel({ daemon_trades: reply({ trades: wide, has_more: false }), daemon_trade_symbols: reply({ symbols: [] }) }, { viewport: { width: 320, height: 800 } });
    await app.page.getByRole('tab', { name: 'Сделки' }).click();
    await app.page.locator('[data-test="cycle"] button').first().click();
    const table = app.page.locator('[data-test="cycle-rows"]');
    await table.waitFor();
    const reach = await app.page.evaluate(() => {
      const body = document.querySelector('.lower__body')!;
      return { scroll: body.scrollWidth, table: Math.floor(document.querySelector('[data-test="cycle-rows"]')!.getBoundingClientRect().right) };
    });
    expect(reach.table).toBeGreaterThan(320);
    expect(reach.scroll).toBeGreaterThanOrEqual(reach.table);
    await app.close();
  });
});

describe('phone layout', () => {
  it('shows a row’s actions as a bottom sheet over a veil', async () => {
    const app = await openPanel({ daemon_coin_pause: reply(COINS) }, { viewport: { width: 390, height: 800 } });
    expect(await tabTexts(app)).toEqual(['Активные 5', 'Сделки', 'Подбор', 'Лаб.']);
    await row(app, 'BTCUSDT').locator('[data-test="row-menu"]').click();
    const sheet = app.page.locator('[data-test="row-sheet"]');
    expect(await sheet.textContent()).toContain('64590.1200');
    await sheet.getByRole('menuitem', { name: 'Пауза' }).click();
    await expect.poll(() => sheet.count()).toBe(0);
    await expect.poll(() => app.callsOf('daemon_coin_pause').length).toBe(1);
    await app.screenshot('lower-phone-ru');
    await app.close();
  });
});



const trade = (id: number, over: Record<string, unknown>) => ({
  id,
  connection: 0,
  symbol: 'BTCUSDT',
  ts_ms: Date.UTC(2026, 11, 14, 8, 0) - id * 60_000,
  kind: 'entry',
  qty: 0.01,
  price: 64000,
  fee: 0.352,
  pnl: null,
  cycle_id: 1765699200000,
  ...over,
});
// Newest first: a closed BTC cycle with funding and an add, an open ETH cycle.
const JOURNAL = [
  trade(1, { symbol: 'ETHUSDT', kind: 'grid_add', cycle_id: 1765690000000, side: 'short' }),
  trade(2, { kind: 'tp_close', pnl: 5.5, side: 'long' }),
  trade(3, { kind: 'funding', fee: 0.01, qty: 0, price: 0 }),
  trade(4, { symbol: 'ETHUSDT', kind: 'entry', cycle_id: 1765690000000, side: 'short' }),
  trade(5, { kind: 'grid_add' }),
  trade(6, { kind: 'entry', side: 'long' }),
];

describe('trade journal', () => {
  it('groups cycles with their signs and nets, expands one, and pages on as it scrolls', async () => {
    const more = Array.from({ length: 30 }, (_, i) => trade(100 + i, { symbol: 'SOLUSDT', cycle_id: 1765600000000 + i, kind: 'entry' }));
    const app = await openPanel({
      daemon_trade_symbols: reply({ symbols: ['BTCUSDT', 'ETHUSDT', 'SOLUSDT'] }),
      daemon_trades: (args) =>
        args.beforeId === null || args.beforeId === undefined
          ? reply({ trades: args.symbol === 'BTCUSDT' ? JOURNAL.filter((r) => r.symbol === 'BTCUSDT') : [...JOURNAL, ...more], has_more: args.limit !== 500 && !args.symbol })
          : reply({ trades: [trade(500, { symbol: 'XRPUSDT', cycle_id: 1, kind: 'entry' })], has_more: false }),
    });
    await app.page.getByRole('tab', { name: 'Сделки' }).click();
    const cycles = app.page.locator('[data-test="cycle"]');
    await expect.poll(() => cycles.first().getAttribute('data-key')).toBe('ETHUSDT#1765690000000');
    expect(await cycles.first().locator('[data-test="close-badge"]').textContent()).toBe('открыт');
    expect(await cycles.first().locator('[data-test="cycle-sub"]').textContent()).toContain('идёт');
    const btc = app.page.locator('[data-test="cycle"][data-key="BTCUSDT#1765699200000"]');
    expect(await btc.locator('[data-test="close-badge"]').textContent()).toBe('тейк');
    expect(await btc.locator('[data-test="cycle-sub"]').textContent()).toMatch(/ · 4 мин · докупок 1 · комиссия 1\.0560 · фандинг -0\.0100$/);
    expect(await btc.locator('[data-test="cycle-net"]').textContent()).toBe('+4.7860');

    await btc.locator('button').first().click();
    const rows = btc.locator('[data-test="trade-row"]');
    expect(await rows.count()).toBe(4);
    expect(await rows.nth(1).locator('[data-test="trade-fee"]').textContent()).toBe('-0.0100');
    expect(await rows.nth(0).locator('[data-test="trade-pnl"]').textContent()).toBe('5.5000');
    expect(await rows.nth(2).locator('[data-test="trade-pnl"]').textContent()).toBe('—');

    await app.page.locator('[data-test="journal-tail"]').scrollIntoViewIfNeeded();
    await expect.poll(() => app.callsOf('daemon_trades').some((c) => c.args.beforeId === 129)).toBe(true);
    await expect.poll(() => app.page.locator('[data-test="cycle"][data-key="XRPUSDT#1"]').count()).toBe(1);
    await expect.poll(() => app.page.locator('[data-test="journal-tail"]').count()).toBe(0);

    await app.page.locator('[data-test="journal-coin"]').selectOption('BTCUSDT');
    await expect.poll(() => cycles.count()).toBe(1);
    expect(await app.page.locator('[data-test="journal-count"]').textContent()).toBe('4 записей');
    await app.close();
  });

  it.each([
    ['nothing loaded', { trades: [], has_more: false }, 'Журнал пуст'],
  ])('says so when %s', async (_, page, text) => {
    const app = await openPanel({ daemon_trades: reply(page), daemon_trade_symbols: reply({ symbols: [] }) });
    await app.page.getByRole('tab', { name: 'Сделки' }).click();
    await expect.poll(() => app.page.locator('[data-test="journal-empty"]').textContent()).toBe(text);
    expect(await app.page.locator('[data-test="export-csv"]').isDisabled()).toBe(true);
    await app.page.getByRole('tab', { name: '7 дней' }).click();
    await expect.poll(() => app.page.locator('[data-test="journal-empty"]').textContent()).toBe('Под фильтры ничего не попало');
    await app.close();
  });

  it('exports the filtered journal as CSV, quoting fields that need it, and shows where it went', async () => {
    const odd = trade(7, { symbol: 'spot:A,"B"', kind: 'manual_close', pnl: -0.0000001, qty: 1e-7, price: 1.5, fee: 0 });
    const app = await openPanel({
      daemon_trade_symbols: reply({ symbols: ['BTCUSDT'] }),
      daemon_trades: (args) =>
        args.limit === 1000
          ? args.beforeId === null
            ? reply({ trades: [JOURNAL[1], JOURNAL[2]], has_more: true })
            : reply({ trades: [odd], has_more: false })
          : reply({ trades: JOURNAL, has_more: false }),
      export_csv: reply('/home/user/Downloads/talvor-trades.csv'),
    });
    await app.page.getByRole('tab', { name: 'Сделки' }).click();
    await app.page.locator('[data-test="cycle"]').first().waitFor();
    await app.page.locator('[data-test="export-csv"]').click();
    await expect.poll(() => app.page.locator('[data-test="export-saved"]').textContent()).toBe('Сохранено: /home/user/Downloads/talvor-trades.csv');
    const pages = app.callsOf('daemon_trades').filter((c) => c.args.limit === 1000);
    expect(pages.map((c) => c.args.beforeId)).toEqual([null, 3]);
    expect(app.callsOf('export_csv').map((c) => c.args)).toEqual([
      {
        name: 'talvor-trades',
        content:
          'time,symbol,kind,qty,price,fee,pnl,cycle_id\n' +
          '2026-12-14T07:58:00.000Z,BTCUSDT,tp_close,0.01,64000,0.352,5.5,1765699200000\n' +
          '2026-12-14T07:57:00.000Z,BTCUSDT,funding,0,0,0.01,,1765699200000\n' +
          '2026-12-14T07:53:00.000Z,"spot:A,""B""",manual_close,1e-7,1.5,0,-1e-7,1765699200000',
      },
    ]);
    await app.close();
  });

  it('shows a failed export in the panel error line and no saved path', async () => {
    const app = await openPanel({
      daemon_trade_symbols: reply({ symbols: [] }),
      daemon_trades: reply({ trades: JOURNAL, has_more: false }),
      export_csv: reject({ code: 'save_dir_missing', message: 'нет папки' }),
    });
    await app.page.getByRole('tab', { name: 'Сделки' }).click();
    await app.page.locator('[data-test="cycle"]').first().waitFor();
    await app.page.locator('[data-test="export-csv"]').click();
    await expect.poll(() => app.page.locator('[data-test="alarm"]').count()).toBeGreaterThan(0);
    expect(await app.page.locator('[data-test="export-saved"]').count()).toBe(0);
    expect(await app.page.locator('[data-test="export-csv"]').textContent()).toContain('Выгрузить CSV');
    await app.close();
  });
});

const PREVIEW = {
  base_cost: 20,
  base_qty: 0.0003,
  base_placeable: true,
  levels: [
    { drawdown_pct: 2, cost: 20, price: 62720, qty: 0.0003, placeable: true },
    { drawdown_pct: 6.5, cost: 20, price: 59840, qty: 0.0003, placeable: false },
  ],
  total: 60,
  reserve: 0.5,
  effective: 40,
};
const INSTRUMENT = { symbol: 'BTCUSDT', qty_step: 0.0001, min_order_qty: 0.0001, price_tick: 0.1, min_notional: 5, max_leverage: 100, last_price: 64000 };

function startWorld(extra: Scenario = {}): Scenario {
  return {
    daemon_instrument: (args) => (String(args.symbol).startsWith('spot:') ? reject({ code: 'symbol_not_listed', message: 'нет' }) : reply({ ...INSTRUMENT, symbol: args.symbol })),
    daemon_account_balance: reply({ configured: true, equity: 1000, available: 250, mode: 'mainnet' }),
    grid_preview: reply(PREVIEW),
    daemon_coin_start: reply(COINS),
    ...extra,
  };
}

async function openStart(app: App) {
  await app.page.locator('[data-test="start-coin"]').click();
  const dialog = app.page.locator('[data-test="start-dialog"]');
  await dialog.waitFor();
  return dialog;
}

describe('start dialog', () => {
  it('blocks until the numbers are sound, previews the grid with the lot rules, and starts', async () => {
    const app = await openPanel(startWorld());
    const dialog = await openStart(app);
    const problem = dialog.locator('[data-test="start-problem"]');
    const submit = dialog.locator('[data-test="start-submit"]');
    expect(await problem.textContent()).toBe('Укажите бюджет — сумму, которой будет торговать эта монета.');
    expect(await submit.isDisabled()).toBe(true);
    expect(await dialog.locator('[data-market="spot"]').isDisabled()).toBe(true);

    const cases: [string, string, string][] = [
      ['f-margin', '300', ''],
      ['f-leverage', '150', '«Плечо» — от 1 до 100.'],
      ['f-leverage', '3', ''],
      ['f-orders', '', 'Заполните числом: Ордеров всего'],
      ['f-orders', '3', ''],
      ['f-tp', '0', '«Тейк-профит» — от 0,01 до 1\u00a0000.'],
      ['f-tp', '1.5', ''],
    ];
    for (const [field, value, text] of cases) {
      await dialog.locator(`[data-test="${field}"]`).fill(value);
      await expect.poll(async () => ((await problem.count()) ? await problem.textContent() : ''), { message: `${field}=${value}` }).toBe(text);
    }
    await expect.poll(() => app.callsOf('grid_preview').at(-1)?.args).toEqual({
      margin: 300,
      leverage: 3,
      orders: 3,
      coveragePct: 10,
      multiplierPct: 0,
      logCoef: 1,
      gridShape: 'power',
      powerCoef: 1,
      spot: false,
      rules: { price: 64000, qty_step: 0.0001, price_tick: 0.1, min_order_qty: 0.0001, min_notional: 5 },
    });
    expect(await dialog.locator('[data-test="preview-deepest"]').textContent()).toBe('−6.5%');
    expect(await dialog.locator('[data-test="preview-total"]').textContent()).toBe('Итого 60.50 USDT: в сетке 60.00, резерв комиссий 0.50');
    expect(await dialog.locator('[data-test="start-warning"]').allTextContents()).toEqual([
      'Биржа примет 1 из 2 усреднений — остальные меньше минимального лота. В работе будет 40.00 USDT вместо 60.00.',
    ]);
    expect((await dialog.locator('[data-test="free-warning"]').textContent())!.replace(/\s+/g, ' ')).toContain('Свободно 250, а бюджет 300');

    await submit.click();
    await expect.poll(() => dialog.count()).toBe(0);
    const [call] = app.callsOf('daemon_coin_start');
    expect(call!.args).toMatchObject({ adopt: false, connection: 0 });
    expect(call!.args.config).toMatchObject({ symbol: 'BTCUSDT', interval: '5', strategy: 'talvor', margin: 300, leverage: 3, orders: 3, tp_pct: 1.5 });
    await app.close();
  });

  it('offers to adopt a found position and starts again with adopt', async () => {
    const refusal = { code: 'position_exists', message: 'есть позиция', params: { symbol: 'BTCUSDT', size: 0.01, avg: 60000 } };
    const app = await openPanel(startWorld({ daemon_coin_start: [reject(refusal), reply(COINS)] }));
    const dialog = await openStart(app);
    await dialog.locator('[data-test="f-margin"]').fill('100');
    await dialog.locator('[data-test="start-submit"]').click();
    const offer = dialog.locator('[data-test="adopt-offer"]');
    await offer.waitFor();
    expect(await offer.textContent()).toContain('На бирже: 0.01 по 60000 — около 600.00 USDT.');
    expect(await offer.textContent()).toContain('Позиция больше бюджета');
    await offer.locator('[data-test="adopt-start"]').click();
    await expect.poll(() => app.callsOf('daemon_coin_start').map((c) => c.args.adopt)).toEqual([false, true]);
    await app.close();
  });

  it('switches an isolated account to cross after a confirmation and starts again', async () => {
    const app = await openPanel(
      startWorld({ daemon_coin_start: [reject({ code: 'margin_isolated', message: 'изолированная' }), reply(COINS)], daemon_margin_to_cross: reply(null) }),
    );
    const dialog = await openStart(app);
    await dialog.locator('[data-test="f-margin"]').fill('100');
    await dialog.locator('[data-test="start-submit"]').click();
    await dialog.locator('[data-test="margin-offer"] button').click();
    await dialog.locator('[data-test="margin-yes"]').click();
    await expect.poll(() => app.callsOf('daemon_coin_start').length).toBe(2);
    expect(app.callsOf('daemon_margin_to_cross').map((c) => c.args)).toEqual([{ connection: 0 }]);
    expect(app.callsOf('daemon_coin_start')[1]!.args.adopt).toBe(false);
    await app.close();
  });

  it('changes a running coin’s settings from its settings view, with the coin locked and no adopt offer', async () => {
    const refusal = { code: 'position_exists', message: 'есть позиция', params: { size: 1, avg: 1 } };
    const app = await openPanel(startWorld({ daemon_coin_reconfigure: [reject(refusal), reply(COINS)] }));
    await row(app, 'BTCUSDT').locator('[data-test="row-settings"]').click();
    const view = app.page.locator('[data-test="coin-settings"]');
    expect(await view.locator('[data-test="settings-sub"]').textContent()).toBe('BTCUSDT · 15м · 1500 ×3');
    await view.locator('[data-test="edit-settings"]').click();
    const dialog = app.page.locator('[data-test="start-dialog"]');
    expect(await dialog.locator('[data-test="f-symbol"]').isDisabled()).toBe(true);
    expect(await dialog.locator('[data-test="f-margin"]').inputValue()).toBe('1500');
    expect(await dialog.locator('[data-test="pool"]').textContent()).toContain('3,46 USDT');
    await dialog.locator('[data-test="start-submit"]').click();
    await dialog.locator('[data-test="start-error"]').waitFor();
    expect(await dialog.locator('[data-test="adopt-offer"]').count()).toBe(0);
    await dialog.locator('[data-test="start-submit"]').click();
    await expect.poll(() => dialog.count()).toBe(0);
    const args = app.callsOf('daemon_coin_reconfigure')[1]!.args;
    expect(args).toMatchObject({ symbol: 'BTCUSDT', connection: 0 });
    expect(args.config).toMatchObject({ interval: '15', margin: 1500, entry: { sma: { period: 50 } } });
    await app.close();
  });

  it('starts a Korrivane coin with its block, and previews its position and stop', async () => {
    const app = await openPanel(startWorld());
    const dialog = await openStart(app);
    await dialog.locator('[data-strategy="korrivane"]').click();
    await dialog.locator('[data-test="f-margin"]').fill('640');
    await dialog.locator('[data-test="f-leverage"]').fill('2');
    expect(await dialog.locator('[data-test="kr-preview"]').textContent()).toContain('Объём позиции ≈ 0.0200 по текущей цене 64000.0');
    await dialog.locator('[data-test="add-target"]').click();
    await dialog.locator('[data-test="add-target"]').click();
    expect(await dialog.locator('[data-test="targets-hint"]').textContent()).toBe('Цели закрывают всю позицию.');
    await dialog.locator('[data-test="start-submit"]').click();
    await expect.poll(() => app.callsOf('daemon_coin_start').length).toBe(1);
    expect(app.callsOf('daemon_coin_start')[0]!.args.config).toMatchObject({
      strategy: 'korrivane',
      margin: 640,
      leverage: 2,
      korrivane: { sma_period: 200, targets: [{ price_pct: 1, size_pct: 50 }, { price_pct: 2, size_pct: 50 }] },
    });
    await app.close();
  });
});

describe('shared settings', () => {
  it('opens the import dialog from the Lab tab’s add menu and shows a refused code in it', async () => {
    const app = await openPanel({ share_open: reject({ code: 'share_not_found', message: 'ссылка не найдена' }) });
    await app.page.getByRole('tab', { name: 'Лаборатория' }).click();
    await app.page.locator('[data-test="lab-add"]').click();
    await app.page.locator('[data-test="add-import"]').click();
    const field = app.page.locator('[data-test="import-code"]');
    await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await field.inputValue()).toBe('');
    expect(await app.page.locator('[data-test="add-menu"]').count()).toBe(0);
    await field.fill('ZZZZZ00000');
    await app.page.keyboard.press('Enter');
    await expect.poll(() => app.page.locator('[data-test="import-error"]').textContent()).not.toBe('');
    expect(app.callsOf('share_open').map((c) => c.args)).toEqual([{ code: 'ZZZZZ00000' }]);
    expect(app.callsOf('daemon_report_start')).toHaveLength(0);
    await app.close();
  });

  it('opens a link waiting at start and one arriving later; an unknown timeframe shows in the error line, and the report shares', async () => {
    const app = await openPanel(
      reportWorld({
        share_link_take: [reply('ABCDE12345'), reply('FGHIJ67890'), reply(null)],
        share_open: (args) => reply(args.code === 'FGHIJ67890' ? SHARED : { ...SHARED, code: args.code, timeframe: '2h' }),
        daemon_report_get: reply(done(talvorReport(20))),
        share_create: reply({ code: 'FGHIJ67890', url: 'https://ostel.test/s/FGHIJ67890' }),
      }),
      { clock: 'paused' },
    );
    const alarm = app.page.locator('[data-test="alarm"]');
    await expect.poll(() => alarm.last().textContent()).toBe('У настройки неизвестный таймфрейм. Обновите терминал.');
    expect(app.callsOf('share_open').map((c) => c.args)).toEqual([{ code: 'ABCDE12345' }]);
    expect(await app.page.locator('[data-test="import-code"]').count()).toBe(0);
    expect(app.callsOf('daemon_report_start')).toHaveLength(0);

    await app.emit('share-link', null);
    await expect.poll(() => app.callsOf('daemon_report_start').length).toBe(1);
    expect(app.callsOf('share_open').map((c) => c.args.code)).toEqual(['ABCDE12345', 'FGHIJ67890']);
    const request = app.callsOf('daemon_report_start')[0]!.args.request as Record<string, any>;
    expect([request.from_ms, request.to_ms, request.config.symbol, request.config.interval]).toEqual([
      SHARED.window.from_ms, SHARED.window.to_ms, 'ETHUSDT', '15',
    ]);

    const results = app.page.locator('[data-test="results"]');
    for (let i = 0; i < 20 && !(await results.isVisible()); i++) await app.page.clock.runFor(700);
    await app.page.locator('[data-test="report-share"]').click();
    await expect.poll(() => app.page.locator('[data-test="share-code"]').inputValue()).toBe('FGHIJ67890');
    expect(app.callsOf('share_create')[0]!.args.body).toMatchObject({ timeframe: '15m', window: SHARED.window });
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });
});
