// The terminal's Lab tab: its two scopes and the first-load fallback to the
// library, rows of both strategy families with their cell texts, Trade,
// Explore and Add with their refusals, deletion, paging without repeats, and
// the lab lists: chips, the list dialog, the row's list picker and moves.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hold, openApp, reject, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { FAVORITES, favorite, KORRIVANE_FAV, LIBRARY, labTabWorld, LISTS, page, SPOT_FAV, TALVOR_FAV } from './labTabWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

async function openLab(extra: Scenario = {}, options: OpenOptions = {}): Promise<App> {
  const app = await openApp(env, { scenario: labTabWorld(extra), ...options });
  app.page.setDefaultTimeout(15_000);
  await app.waitForScreen('terminal');
  await app.page.locator('.lower__tab[data-tab="lab"]').click();
  await app.page.locator('[data-test="lab-tab"]').waitFor();
  return app;
}

const rowOf = (app: App, id: number) => app.page.locator(`[data-test="lab-row"][data-id="${id}"]`);
const cell = (app: App, id: number, name: string) => rowOf(app, id).locator(`[data-test="${name}"]`);
const ids = (app: App) => app.page.locator('[data-test="lab-row"]').evaluateAll((rows) => rows.map((r) => Number(r.getAttribute('data-id'))));
const chipTexts = (app: App) =>
  app.page.locator('[data-test="list-chips"] [role="tab"]').evaluateAll((tabs) => tabs.map((t) => t.textContent!.replace(/\s+/g, ' ').trim()));
const errorLine = (app: App) => app.page.locator('[data-test="lab-error"]');
const scopeTab = (app: App, name: RegExp) => app.page.locator('[data-test="scope-switch"]').getByRole('tab', { name });

function settled(app: App) {
  expect(app.pageErrors).toEqual([]);
  expect(app.blocked).toEqual([]);
}

describe('scopes', () => {
  it('shows the own rows of both families with their cells, then the library', async () => {
    const app = await openLab({}, { locale: 'en' });
    await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
    expect(app.callsOf('lab_list')[0]!.args).toEqual({ page: 1, list: null });
    expect(app.callsOf('lab_lists')).toHaveLength(1);

    const texts = async (id: number) =>
      Object.fromEntries(
        await Promise.all(
          ['symbol', 'tf', 'period', 'entry', 'exit', 'orders', 'coverage', 'multiplier', 'shape', 'return', 'per-month', 'win-rate', 'drawdown'].map(
            async (name) => [name, ((await cell(app, id, name).textContent()) ?? '').replace(/\s+/g, ' ').trim()],
          ),
        ),
      );
    expect(await texts(11)).toEqual({
      symbol: 'BTCUSDT',
      tf: '15m',
      period: '30 d',
      entry: 'RSI 14<30',
      exit: '1.5% from BE',
      orders: '5',
      coverage: '12',
      multiplier: '20',
      shape: '^1.4',
      return: '25.0%',
      'per-month': '≈25.0%',
      'win-rate': '61.3%',
      drawdown: '8.5%',
    });
    expect(await texts(12)).toMatchObject({
      symbol: 'ETHUSDT',
      entry: 'SMA 200 ±0.7% · HA · long · any signal',
      exit: '+2/50% +4/50% · stop 5%',
      orders: '—',
      shape: '—',
      return: '−7.5%',
      'per-month': '≈−2.5%',
    });
    expect(await texts(13)).toMatchObject({ tf: '—', entry: 'in cycles', exit: 'trail 1%', shape: '1.1', return: '12.35 USDT', 'per-month': '≈12.35 USDT' });
    expect(await cell(app, 12, 'return').getAttribute('class')).toContain('tone--down');

    // The old model is marked on the favourite saved on 4 September only; the
    // running coin's settings mark the first row.
    expect(await app.page.locator('[data-test="old-model"]').count()).toBe(1);
    expect(await rowOf(app, 12).locator('[data-test="old-model"]').textContent()).toBe('old model');
    expect(await rowOf(app, 11).getAttribute('class')).toContain('is-running');
    expect(await rowOf(app, 12).getAttribute('class')).not.toContain('is-running');
    expect(await cell(app, 11, 'list-dot').getAttribute('title')).toBe('Trading with these settings, see “Active”\nList: Top');
    expect(await cell(app, 13, 'list-dot').getAttribute('title')).toBe('No list — click to choose one');

    await scopeTab(app, /Shared/).click();
    await expect.poll(() => ids(app)).toEqual([21, 22]);
    expect(app.callsOf('library_list').map((c) => c.args)).toEqual([{ page: 1 }]);
    expect(await app.page.locator('[data-test="list-chips"]').count()).toBe(0);
    expect(await cell(app, 22, 'return').textContent()).toBe('−2.5%');
    expect(await rowOf(app, 21).locator('[data-test="add"]').textContent()).toContain('Add to Lab');
    expect(await rowOf(app, 22).locator('[data-test="add"]').isDisabled()).toBe(true);
    expect(await rowOf(app, 22).locator('[data-test="add"]').textContent()).toContain('Already yours');
    expect(await rowOf(app, 21).locator('[data-test="explore"]').count()).toBe(0);
    settled(app);
    await app.close();
  });

  it('lands a user without favourites in the library once; back in "Mine" the empty Lab stays', async () => {
    const app = await openLab({ lab_list: page([]) }, { locale: 'en' });
    await expect.poll(() => ids(app)).toEqual([21, 22]);
    expect(await scopeTab(app, /Shared/).getAttribute('aria-selected')).toBe('true');

    await scopeTab(app, /Mine/).click();
    await expect.poll(() => app.callsOf('lab_list').length).toBe(2);
    await expect.poll(() => app.page.locator('[data-test="lab-empty"]').textContent()).toContain('The Lab is empty.');
    expect(await scopeTab(app, /Mine/).getAttribute('aria-selected')).toBe('true');
    expect(app.callsOf('library_list')).toHaveLength(1);
    settled(app);
    await app.close();
  });

  it('two quick scope switches show only the second scope’s rows', async () => {
    const app = await openLab({ library_list: hold() });
    await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
    await scopeTab(app, /Общ/).click();
    await scopeTab(app, /Мои/).click();
    await expect.poll(() => app.callsOf('lab_list').length).toBe(2);
    await app.release('library_list', page(LIBRARY));
    await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
    await app.page.waitForTimeout(100);
    expect(await ids(app)).toEqual([11, 12, 13]);
    settled(app);
    await app.close();
  });

  it('a failed first page shows its text and empties the table', async () => {
    const app = await openLab({ lab_list: reject({ code: 'cabinet_unreachable', message: 'нет связи' }) }, { locale: 'en' });
    await expect.poll(() => errorLine(app).textContent()).toBeTruthy();
    expect(await ids(app)).toEqual([]);
    // A failed first load is no reason to leave the user's own scope.
    expect(app.callsOf('library_list')).toHaveLength(0);
    settled(app);
    await app.close();
  });
});

describe('paging', () => {
  it('loads the next page at the end of the table and adds a repeated row only once', async () => {
    const first = Array.from({ length: 50 }, (_, i) => favorite(100 + i));
    const second = [favorite(149), favorite(150), favorite(151)];
    const app = await openLab({
      lab_list: (args) => (args.page === 1 ? page(first, 2) : page(second, 2)),
    });
    await expect.poll(async () => (await ids(app)).length).toBe(50);
    expect(await app.page.locator('[data-test="lab-tail"]').textContent()).toBe('загружаем ещё…');
    await app.page.locator('.lower__body').evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expect.poll(() => app.callsOf('lab_list').map((c) => c.args.page)).toEqual([1, 2]);
    await expect.poll(async () => (await ids(app)).length).toBe(52);
    const shown = await ids(app);
    expect(new Set(shown).size).toBe(52);
    expect(shown.slice(-3)).toEqual([149, 150, 151]);
    expect(await app.page.locator('[data-test="lab-tail"]').count()).toBe(0);
    settled(app);
    await app.close();
  });
});

describe('row actions', () => {
  it('Trade opens the start dialog with the row’s settings under the exchange’s symbol', async () => {
    const app = await openLab({ daemon_instrument_for_config: reply({ symbol: 'ETHUSDT' }) });
    await rowOf(app, 12).locator('[data-test="trade"]').click();
    await expect.poll(() => app.callsOf('daemon_instrument_for_config').map((c) => c.args)).toEqual([{ symbol: 'ETHUSDT', connection: 0 }]);
    await app.page.locator('[data-test="start-dialog"]').first().waitFor();
    settled(app);
    await app.close();
  });

  it('refuses Trade and Explore for spot on an old server and shows a failed trade inside the outdated-server sentence', async () => {
    const spotFav = favorite(14, { symbol: 'spot:SOLUSDT' });
    const app = await openLab(
      {
        daemon_sync: reply({ version: '0.86.0', protocol_ok: true, daemon_protocol: 57, client_protocol: 57, exchange: 'bybit', quote_asset: 'USDT', connections: [] }),
        lab_list: page([TALVOR_FAV, spotFav, SPOT_FAV]),
        daemon_instrument_for_config: reject({ code: 'instrument_not_found', message: 'нет такого инструмента' }),
      },
      { locale: 'en' },
    );
    await expect.poll(() => ids(app)).toEqual([11, 14, 13]);
    await app.emit('live://status', { connected: true });
    await expect.poll(() => rowOf(app, 11).locator('[data-test="explore"]').isDisabled()).toBe(false);
    expect(await rowOf(app, 14).locator('[data-test="trade"]').isDisabled()).toBe(true);
    expect(await rowOf(app, 14).locator('[data-test="explore"]').isDisabled()).toBe(true);
    // A row without a timeframe cannot be explored.
    expect(await rowOf(app, 13).locator('[data-test="explore"]').isDisabled()).toBe(true);

    await rowOf(app, 11).locator('[data-test="trade"]').click();
    await expect.poll(() => errorLine(app).textContent()).toMatch(/\. The server runs an older build than the terminal, update it in “Settings → Server”\.$/);
    expect(await app.page.locator('[data-test="start-dialog"]').count()).toBe(0);
    settled(app);
    await app.close();
  });

  it('Explore waits for the live stream and then opens the row in the report', async () => {
    const app = await openLab({ lab_report_get: reply(null), daemon_report_run: hold(), daemon_backtest_candles: hold() }, { locale: 'en' });
    await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
    expect(await rowOf(app, 12).locator('[data-test="explore"]').isDisabled()).toBe(true);
    await app.emit('live://status', { connected: true });
    await rowOf(app, 12).locator('[data-test="explore"]').click();
    await app.waitForScreen('report');
    expect(app.callsOf('lab_report_get').map((c) => c.args)).toEqual([{ favoriteId: 12 }]);
    await app.close();
  });

  it('adds a library row to the own Lab, and keeps it unadded when the site refuses', async () => {
    const app = await openLab(
      { lab_list: page([]), library_add: [reject({ code: 'cabinet_refused', params: { kind: 'refused' }, message: 'отказ' }), reply({ added: true, favorite_id: 77 })] },
      { locale: 'en' },
    );
    await expect.poll(() => ids(app)).toEqual([21, 22]);
    const add = rowOf(app, 21).locator('[data-test="add"]');
    await add.click();
    await expect.poll(() => errorLine(app).count()).toBe(1);
    expect(await add.textContent()).toContain('Add to Lab');
    await add.click();
    await expect.poll(() => add.textContent()).toContain('Already yours');
    expect(await add.isDisabled()).toBe(true);
    expect(app.callsOf('library_add').map((c) => c.args)).toEqual([{ favoriteId: 21 }, { favoriteId: 21 }]);
    expect(await errorLine(app).count()).toBe(0);
    settled(app);
    await app.close();
  });

  it('deletes a row after the confirmation and books it off its list; a failure keeps the row', async () => {
    const app = await openLab({ lab_delete: [reject({ code: 'cabinet_unreachable', message: 'нет связи' }), reply(null)] }, { locale: 'en' });
    await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
    await rowOf(app, 11).locator('[data-test="drop"]').click();
    const dialog = app.page.getByRole('dialog', { name: 'Delete from the Lab?' });
    expect(await dialog.textContent()).toContain('BTCUSDT · 15m · 30 d. The configuration will disappear from your account too');
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => errorLine(app).count()).toBe(1);
    expect(await dialog.count()).toBe(0);
    expect(await ids(app)).toEqual([11, 12, 13]);

    await rowOf(app, 11).locator('[data-test="drop"]').click();
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => ids(app)).toEqual([12, 13]);
    expect(app.callsOf('lab_delete').map((c) => c.args)).toEqual([{ favoriteId: 11 }, { favoriteId: 11 }]);
    expect(await chipTexts(app)).toEqual(['All 2', 'Top 0', 'Watch 1', 'No list 1']);
    settled(app);
    await app.close();
  });
});

describe('lab lists', () => {
  it('filters by a chip, and a row moved out of the filtered list leaves the table and the count', async () => {
    const app = await openLab({
      lab_list: (args) => reply({ data: args.list === '4' ? [KORRIVANE_FAV] : FAVORITES, meta: { last_page: 1 } }),
      lab_set_list: (args) => reply({ favorite_id: args.favoriteId, lab_list_id: args.listId ?? null }),
    });
    await expect.poll(() => chipTexts(app)).toEqual(['Все 3', 'Top 1', 'Watch 1', 'Без списка 1']);
    await app.page.locator('[data-filter="4"]').click();
    await expect.poll(() => app.callsOf('lab_list').at(-1)?.args).toEqual({ page: 1, list: '4' });
    await expect.poll(() => ids(app)).toEqual([12]);

    await cell(app, 12, 'list-dot').click();
    const picker = app.page.locator('[data-test="list-picker"]');
    expect(await picker.locator('.list-picker__head').textContent()).toBe('Список для ETHUSDT');
    expect(await picker.locator('[aria-checked="true"]').textContent()).toContain('Watch');
    await picker.locator('[data-list="3"]').click();
    await expect.poll(() => ids(app)).toEqual([]);
    expect(app.callsOf('lab_set_list').map((c) => c.args)).toEqual([{ favoriteId: 12, listId: 3 }]);
    expect(await chipTexts(app)).toEqual(['Все 3', 'Top 2', 'Watch 0', 'Без списка 1']);
    expect(await app.page.locator('[data-test="lab-empty"]').textContent()).toContain('В этом списке пока нет настроек.');

    // Picking the list the row is already in calls nothing.
    await app.page.locator('[data-filter="all"]').click();
    await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
    await cell(app, 11, 'list-dot').click();
    await picker.locator('[data-list="3"]').click();
    await app.page.keyboard.press('Escape');
    expect(app.callsOf('lab_set_list')).toHaveLength(1);
    settled(app);
    await app.close();
  });

  it('makes a new list from a row’s picker and puts the row into it', async () => {
    const app = await openLab(
      {
        lab_list_save: (args) => reply({ id: 9, name: args.name, color: args.color, position: 2, count: 0 }),
        lab_set_list: (args) => reply({ favorite_id: args.favoriteId, lab_list_id: args.listId ?? null }),
      },
      { locale: 'en' },
    );
    await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
    await cell(app, 13, 'list-dot').click();
    await app.page.locator('[data-test="list-picker-new"]').click();
    const dialog = app.page.getByRole('dialog', { name: 'New list' });
    expect(await dialog.locator('[data-test="list-preview"]').textContent()).toContain('SOLUSDT · Spot');
    // Teal and orange are taken, so the new list starts violet.
    expect(await dialog.locator('[role="radio"][aria-checked="true"]').getAttribute('data-color')).toBe('violet');
    const create = dialog.getByRole('button', { name: 'Create' });
    expect(await create.isDisabled()).toBe(true);
    await dialog.locator('input[name="list-name"]').fill('   ');
    expect(await create.isDisabled()).toBe(true);
    await dialog.locator('input[name="list-name"]').fill('  Long shots ');
    await dialog.getByRole('radio', { name: 'Pink' }).click();
    await create.click();
    await expect.poll(() => app.callsOf('lab_set_list').map((c) => c.args)).toEqual([{ favoriteId: 13, listId: 9 }]);
    expect(app.callsOf('lab_list_save').map((c) => c.args)).toEqual([{ listId: null, name: 'Long shots', color: 'pink' }]);
    expect(await dialog.count()).toBe(0);
    expect(await chipTexts(app)).toEqual(['All 3', 'Top 1', 'Watch 1', 'Long shots 1', 'No list 0']);
    expect(await cell(app, 13, 'list-dot').getAttribute('title')).toBe('List: Long shots');
    settled(app);
    await app.close();
  });

  it('renames a list from its chip and deletes another; its rows fall to "No list"', async () => {
    // The site keeps its lists, so a reload after a change shows the change.
    let lists = LISTS.map((l) => ({ ...l }));
    let unlisted = 1;
    let saves = 0;
    const app = await openLab(
      {
        lab_lists: () => reply({ data: lists, total: 3, unlisted, max: 20 }),
        lab_list_save: (args) => {
          if (saves++ === 0) return reject({ code: 'cabinet_refused', params: { kind: 'refused' }, message: 'отказ' });
          lists = lists.map((l) => (l.id === args.listId ? { ...l, name: String(args.name), color: String(args.color) } : l));
          return reply({ id: args.listId, name: args.name, color: args.color, position: 0, count: 99 });
        },
        lab_list_delete: (args) => {
          unlisted += lists.find((l) => l.id === args.listId)?.count ?? 0;
          lists = lists.filter((l) => l.id !== args.listId);
          return reply(null);
        },
        lab_list: (args) => reply({ data: args.list === '4' ? [KORRIVANE_FAV] : FAVORITES, meta: { last_page: 1 } }),
      },
      { locale: 'en' },
    );
    await expect.poll(() => chipTexts(app)).toEqual(['All 3', 'Top 1', 'Watch 1', 'No list 1']);
    await app.page.locator('[data-filter="3"]').click();
    await app.page.locator('[data-test="list-edit"]').click();
    const dialog = app.page.getByRole('dialog', { name: 'List' });
    expect(await dialog.locator('input[name="list-name"]').inputValue()).toBe('Top');
    await dialog.locator('input[name="list-name"]').fill('Best');
    await dialog.getByRole('radio', { name: 'Red' }).click();
    await dialog.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => dialog.locator('[data-test="list-error"]').count()).toBe(1);
    await dialog.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    expect(app.callsOf('lab_list_save').at(-1)!.args).toEqual({ listId: 3, name: 'Best', color: 'red' });
    expect(await chipTexts(app)).toEqual(['All 3', 'Best 1', 'Watch 1', 'No list 1']);

    await app.page.locator('[data-filter="4"]').click();
    await expect.poll(() => ids(app)).toEqual([12]);
    await app.page.locator('[data-test="list-edit"]').click();
    await dialog.getByRole('button', { name: 'Delete list' }).click();
    const ask = app.page.getByRole('dialog', { name: 'Delete the list “Watch”?' });
    expect(await ask.textContent()).toContain('Its settings stay in the Lab, just without a list.');
    await ask.getByRole('button', { name: 'Delete list' }).click();
    await expect.poll(() => chipTexts(app)).toEqual(['All 3', 'Best 1', 'No list 2']);
    expect(app.callsOf('lab_list_delete').map((c) => c.args)).toEqual([{ listId: 4 }]);
    expect(await app.page.locator('[data-filter="all"]').getAttribute('aria-selected')).toBe('true');
    await expect.poll(() => app.callsOf('lab_list').at(-1)?.args).toEqual({ page: 1, list: null });
    settled(app);
    await app.close();
  });

  it('with 20 lists the "+" is off and says why; a site without lists shows no chips', async () => {
    const twenty = Array.from({ length: 20 }, (_, i) => ({ id: 100 + i, name: `L${i}`, color: 'gray', position: i, count: 0 }));
    const app = await openLab({ lab_lists: reply({ data: twenty, total: 3, unlisted: 3, max: 20 }) }, { locale: 'en' });
    const add = app.page.locator('[data-test="list-add"]');
    await expect.poll(() => add.isDisabled()).toBe(true);
    expect(await add.getAttribute('aria-label')).toBe('No more than 20 lists');
    await app.close();

    const bare = await openLab({ lab_lists: reply(null) });
    await expect.poll(() => ids(bare)).toEqual([11, 12, 13]);
    expect(await bare.page.locator('[data-test="list-chips"]').count()).toBe(0);
    expect(await bare.page.locator('[data-test="list-dot"]').count()).toBe(0);
    expect(await bare.page.locator('[data-test="running-dot"]').count()).toBe(1);
    settled(bare);
    await bare.close();
  });
});

describe('phone layout', () => {
  it('opens a row’s sheet with its figures, actions and list chips, and moves the row from there', async () => {
    const app = await openLab(
      { lab_set_list: (args) => reply({ favorite_id: args.favoriteId, lab_list_id: args.listId ?? null }) },
      { locale: 'en', viewport: { width: 390, height: 780 } },
    );
    await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
    expect(await cell(app, 11, 'per-month-line').textContent()).toBe('25.0% · ≈25.0% a month');
    expect(await rowOf(app, 11).locator('[data-test="trade"]').count()).toBe(0);
    await rowOf(app, 13).locator('[data-test="row-more"]').click();
    const sheet = app.page.locator('[data-test="lab-sheet"]');
    expect(await sheet.locator('[data-test="sheet-explore"] small').textContent()).toBe('No connection');
    await sheet.locator('[data-list="4"]').click();
    await expect.poll(() => app.callsOf('lab_set_list').map((c) => c.args)).toEqual([{ favoriteId: 13, listId: 4 }]);
    expect(await sheet.count()).toBe(0);

    await rowOf(app, 13).locator('[data-test="row-more"]').click();
    await app.page.keyboard.press('Escape');
    await expect.poll(() => sheet.count()).toBe(0);
    settled(app);
    await app.close();
  });
});

describe('screens', () => {
  const sizes = [
    ['desktop', { width: 1280, height: 820 }],
    ['small', { width: 720, height: 560 }],
    ['phone', { width: 390, height: 780 }],
  ] as const;
  for (const locale of ['en', 'ru'] as const) {
    for (const theme of ['dark', 'light'] as const) {
      it(`draws the Lab tab, its lists dialog and picker in ${locale}, ${theme}`, async () => {
        for (const [size, viewport] of sizes) {
          const app = await openLab({}, { locale, theme, viewport });
          await expect.poll(() => ids(app)).toEqual([11, 12, 13]);
          await app.emit('live://status', { connected: true });
          const name = `lab-tab-${size}-${locale}-${theme}`;
          await app.screenshot(name);
          // Nothing but the table itself scrolls sideways.
          expect(await app.page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
          if (size === 'phone') {
            await rowOf(app, 12).locator('[data-test="row-more"]').click();
            await app.screenshot(`${name}-sheet`);
          } else {
            await cell(app, 12, 'list-dot').click();
            await app.screenshot(`${name}-picker`);
            await app.page.locator('[data-test="list-picker-new"]').click();
            await app.page.locator('[data-test="list-dialog"]').waitFor();
            await app.screenshot(`${name}-dialog`);
          }
          settled(app);
          await app.close();
        }
      });
    }
  }
});
