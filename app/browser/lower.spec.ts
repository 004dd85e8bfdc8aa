// The lower panel: its tabs, the running coins with their cells and alarms,
// the row commands, the stop dialog, the archive and the trade journal with
// its CSV export.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hold, openApp, reject, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { ARCHIVE, COINS, coinsWorld, TALVOR_COIN } from './coinsWorld';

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
    const forget = app.page.locator('[data-test="archived-row"][data-id="7"] [data-test="forget"]');
    await forget.click();
    await app.page.clock.runFor(4_000);
    await expect.poll(() => forget.textContent()).not.toContain('Убрать?');
    await forget.click();
    expect(app.callsOf('daemon_archive_delete')).toEqual([]);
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
