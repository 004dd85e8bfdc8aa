// The entry-filters editor in the browser, on its fixture page: filters added,
// edited and removed by mouse and by keyboard, with the limit of six, the hints
// under the cards, and the problem texts a form shows before it sends the list.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, startEnvironment, type App, type Environment, type OpenOptions } from './harness';
import { focusedName, focusOn, fromTop, retype, tabOrder } from './focus';
import { newFilter, type FilterKind, type FormFilter } from '../src/strategy/filters';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const EMPTY_HINT = 'Без фильтров вход по сетке сразу.';
const ADD_KINDS = ['+ RSI', '+ Stochastic', '+ SMA', '+ RoC', '+ ATR%', '+ ADX', '+ DUMP', '+ Turtle Zone'];

async function openEditor(filters: FormFilter[] = [], options: OpenOptions & { interval?: string } = {}): Promise<App> {
  const address = new URLSearchParams({ interval: options.interval ?? '15', filters: JSON.stringify(filters) });
  const app = await openApp(env, { ...options, path: `/browser/fixtures/entry.html?${address}` });
  app.page.setDefaultTimeout(5_000);
  await app.page.locator('.entry-filters').waitFor();
  return app;
}

// Everything the editor and the form beside it show, as text.
async function view(app: App) {
  return app.page.evaluate(() => {
    const text = (el: Element | null | undefined) => el?.textContent?.replace(/\s+/g, ' ').trim() ?? '';
    const all = (selector: string) => [...document.querySelectorAll(selector)].map(text);
    return {
      titles: all('.filter-card__title'),
      chips: [...document.querySelectorAll('.filter-card')].map((card) => text(card.querySelector('.filter-card__chip'))),
      hints: all('.filter-card__hint'),
      note: text(document.querySelector('.entry-filters__note')),
      empty: text(document.querySelector('.entry-filters__empty')),
      count: text(document.querySelector('.entry-filters__count')),
      missing: text(document.querySelector('[data-test="missing"]')),
      range: text(document.querySelector('[data-test="range"]')),
      listProblem: text(document.querySelector('[data-test="list-problem"]')),
    };
  });
}

// The list as the form holds it.
async function model(app: App): Promise<FormFilter[]> {
  return JSON.parse((await app.page.locator('[data-test="model"]').textContent()) ?? '[]') as FormFilter[];
}

// The add buttons as a person meets them: disabled or not, and their tooltip.
function addButtons(app: App) {
  return app.page.locator('.entry-filters__add-button').evaluateAll((buttons) =>
    buttons.map((b) => ({ disabled: b.getAttribute('aria-disabled') === 'true', tip: b.getAttribute('aria-description') })),
  );
}

const card = (app: App, n: number) => app.page.locator('.filter-card').nth(n);
// A disabled-looking button still takes a click; it has to do nothing with it.
const add = (app: App, name: string, options: { disabled?: boolean } = {}) =>
  app.page.getByRole('button', { name, exact: true }).click({ force: options.disabled });
const defaults = (...kinds: FilterKind[]) => kinds.map((kind) => newFilter(kind));

function settled(app: App) {
  expect(app.pageErrors).toEqual([]);
  expect(app.blocked).toEqual([]);
}

describe('entry filters by mouse', () => {
  it('adds filters in kind order up to six, then refuses more until one is removed', async () => {
    const app = await openEditor();
    expect(await view(app)).toMatchObject({ titles: [], empty: EMPTY_HINT, count: '0 из 6' });
    expect(await app.page.locator('.entry-filters__add-button').allInnerTexts()).toEqual(ADD_KINDS);

    await add(app, '+ DUMP');
    await add(app, '+ SMA');
    await add(app, '+ RSI');
    expect(await view(app)).toMatchObject({
      titles: ['RSI', 'SMA — пересечение вверх', 'DUMP — резкое падение'],
      hints: [
        'Вход, когда цена пересекает скользящую среднюю снизу вверх.',
        'Вход, когда цена упала на заданный процент или больше за последние 15 минут.',
        'С SMA вместе срабатывает редко: SMA ждёт разворота вверх, а DUMP — резкого падения.',
      ],
      empty: '',
      count: '3 из 6',
      missing: '',
      range: '',
      listProblem: '',
    });
    expect(await model(app)).toEqual(defaults('rsi', 'sma', 'dump'));

    for (const name of ['+ RoC', '+ ATR%', '+ Stochastic']) await add(app, name);
    expect((await view(app)).count).toBe('6 из 6');
    expect(await addButtons(app)).toEqual(ADD_KINDS.map(() => ({ disabled: true, tip: 'Не больше 6 фильтров' })));
    await add(app, '+ ADX', { disabled: true });
    expect(await model(app)).toEqual(defaults('rsi', 'stoch', 'sma', 'roc', 'atr_pct', 'dump'));

    await card(app, 2).getByRole('button', { name: 'Убрать фильтр' }).click();
    expect(await view(app)).toMatchObject({
      titles: ['RSI', 'Stochastic', 'RoC — скорость падения', 'ATR% — волатильность', 'DUMP — резкое падение'],
      count: '5 из 6',
    });
    expect((await view(app)).hints).not.toContain('С SMA вместе срабатывает редко: SMA ждёт разворота вверх, а DUMP — резкого падения.');
    expect(await addButtons(app)).toEqual(ADD_KINDS.map(() => ({ disabled: false, tip: null })));
    await add(app, '+ ADX');
    expect((await model(app)).map((f) => f.kind)).toEqual(['rsi', 'stoch', 'roc', 'atr_pct', 'dump', 'adx']);

    for (let left = 6; left > 0; left--) await card(app, 0).getByRole('button', { name: 'Убрать фильтр' }).click();
    expect(await view(app)).toMatchObject({ titles: [], empty: EMPTY_HINT, count: '0 из 6' });
    expect(await model(app)).toEqual([]);
    settled(app);
    await app.close();
  });

  it('edits values and shows the first that a form would refuse, with its filter named', async () => {
    const app = await openEditor(defaults('rsi', 'dump', 'adx'));
    const rsi = card(app, 0);
    const dump = card(app, 1);
    const adx = card(app, 2);

    await rsi.getByLabel('Период').fill('1');
    expect((await view(app)).range).toBe('«Период RSI» — от 2 до 500.');
    await rsi.getByLabel('Период').fill('21');
    await rsi.getByLabel('Вход при RSI <').fill('100');
    expect(await view(app)).toMatchObject({ range: '', note: 'RSI 100 — условие всегда истинно после прогрева.' });
    await rsi.getByLabel('Вход при RSI <').fill('');
    expect(await view(app)).toMatchObject({ missing: 'Порог RSI', range: '«Порог RSI» — от 0 до 100.', note: '' });
    await rsi.getByLabel('Вход при RSI <').fill('25');

    // The Russian decimal comma and group spaces are taken as they are typed.
    await dump.getByLabel('Падение, %').fill('');
    await dump.getByLabel('Падение, %').pressSequentially('0,05');
    expect((await view(app)).range).toBe('«Падение DUMP, %» — от 0,1 до 100.');
    await dump.getByLabel('Падение, %').fill('');
    await dump.getByLabel('Падение, %').pressSequentially('12,5');
    expect(await dump.getByLabel('Падение, %').inputValue()).toBe('12.5');
    await dump.getByRole('combobox', { name: 'Окно' }).selectOption('5');
    expect(await view(app)).toMatchObject({
      chips: ['', 'за 5м', ''],
      hints: [
        'Вход, когда цена упала на заданный процент или больше за последние 5 минут.',
        'Вход, когда ADX ниже порога: тренд слабый.',
      ],
      range: '',
    });
    expect(await dump.locator('.field__explain').getAttribute('aria-label')).toContain('за последние 5 минут');

    await adx.getByRole('combobox', { name: 'Таймфрейм' }).selectOption('60');
    await adx.getByRole('combobox', { name: 'Условие' }).selectOption('above');
    await adx.getByLabel('Вход при ADX >').fill('100');
    expect(await view(app)).toMatchObject({ chips: ['', 'за 5м', '1ч'], range: 'ADX 1ч: «Порог ADX» — от 0 до 99,99.' });
    expect((await view(app)).hints[1]).toBe('Вход, когда ADX выше порога: тренд сильный.');
    await adx.getByRole('combobox', { name: 'Условие' }).selectOption('below');
    expect(await view(app)).toMatchObject({ range: '', missing: '' });
    expect(await adx.locator('.field__label').allInnerTexts()).toEqual(['Таймфрейм', 'Условие', 'Период', 'Вход при ADX <']);
    await adx.getByRole('combobox', { name: 'Таймфрейм' }).selectOption('');

    expect(await model(app)).toEqual([
      { ...newFilter('rsi'), period: 21, entry_below: 25 },
      { ...newFilter('dump'), tf: '5', drop_pct: 12.5 },
      { ...newFilter('adx'), threshold: 100 },
    ]);
    settled(app);
    await app.close();
  });

  it('keeps a preset interval the kind does not allow, and names it until another is chosen', async () => {
    const app = await openEditor([{ ...newFilter('rsi'), tf: '5' }]);
    const tf = card(app, 0).getByRole('combobox', { name: 'Таймфрейм' });
    expect(await tf.inputValue()).toBe('5');
    expect(await tf.locator('option').allInnerTexts()).toEqual(['15м — как у монеты', '5м', '30м', '1ч', '2ч', '4ч', '1д']);
    expect(await view(app)).toMatchObject({
      chips: ['5м'],
      listProblem: 'RSI 5м: таймфрейм фильтра должен быть не меньше таймфрейма монеты и кратен ему',
    });
    await tf.selectOption('30');
    expect(await view(app)).toMatchObject({ chips: ['30м'], listProblem: '' });
    expect(await tf.locator('option').allInnerTexts()).toEqual(['15м — как у монеты', '30м', '1ч', '2ч', '4ч', '1д']);
    settled(app);
    await app.close();
  });

  // One of each slot kind fits the server's slot form, so seven are allowed;
  // an own interval on one of them does not fit, and the count is a problem.
  it.each<[string, FormFilter[], string]>([
    ['seven that fit the slot form', defaults('rsi', 'macd', 'stoch', 'sma', 'roc', 'atr_pct', 'dump'), ''],
    [
      'seven with an own interval',
      [...defaults('rsi', 'macd', 'stoch', 'sma', 'roc', 'atr_pct'), { ...newFilter('dump'), tf: '5' }],
      'Фильтров входа 7 — больше 6. Уберите лишние',
    ],
  ])('takes a preset of %s and offers no eighth', async (_, preset, problem) => {
    const app = await openEditor(preset);
    expect(await view(app)).toMatchObject({ count: '7 из 6', listProblem: problem });
    expect((await view(app)).titles[1]).toBe('MACD — гистограмма');
    expect((await addButtons(app)).every((b) => b.disabled)).toBe(true);
    await add(app, '+ Turtle Zone', { disabled: true });
    expect(await model(app)).toHaveLength(7);
    await card(app, 6).getByRole('button', { name: 'Убрать фильтр' }).click();
    expect(await view(app)).toMatchObject({ count: '6 из 6', listProblem: '' });
    settled(app);
    await app.close();
  });
});

describe('entry filters by keyboard', () => {
  it('adds, edits and removes filters without a mouse', async () => {
    const app = await openEditor();
    expect(await tabOrder(app, 2)).toEqual(['+ RSI', '+ Stochastic']);
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.press('Shift+Tab');
    await app.page.keyboard.press('Space');
    expect((await view(app)).titles).toEqual(['RSI', 'Stochastic']);

    expect(await tabOrder(app, 10)).toEqual([
      'Убрать фильтр',
      'Таймфрейм',
      'Период',
      'Вход при RSI <',
      'Убрать фильтр',
      'Таймфрейм',
      'Период %K',
      'Сглаживание',
      'Вход при %K <',
      '+ RSI',
    ]);

    // The first card: the interval one step down its list, then the values.
    await fromTop(app);
    await focusOn(app, 'Таймфрейм');
    await app.page.keyboard.press('ArrowDown');
    await app.page.keyboard.press('Tab');
    await retype(app, '2 1');
    await app.page.keyboard.press('Tab');
    await retype(app, '100');
    expect(await view(app)).toMatchObject({
      chips: ['30м', ''],
      note: 'RSI 100 — условие всегда истинно после прогрева.',
      range: '',
    });
    expect((await model(app))[0]).toEqual({ ...newFilter('rsi'), tf: '30', period: 21, entry_below: 100 });

    // Removing the first card with Enter leaves the second.
    await fromTop(app);
    await app.page.keyboard.press('Tab');
    expect(await focusedName(app)).toBe('Убрать фильтр');
    await app.page.keyboard.press('Enter');
    expect(await view(app)).toMatchObject({ titles: ['Stochastic'], note: '', count: '1 из 6' });
    expect(await model(app)).toEqual(defaults('stoch'));
    // Tab goes on from where the removed card was: the next card's remove button.
    await app.page.keyboard.press('Tab');
    expect(await focusedName(app)).toBe('Убрать фильтр');
    await app.page.keyboard.press('Space');
    expect(await view(app)).toMatchObject({ titles: [], empty: EMPTY_HINT, count: '0 из 6' });
    await app.page.keyboard.press('Tab');
    expect(await focusedName(app)).toBe('+ RSI');
    settled(app);
    await app.close();
  });

  it('reaches the DUMP explanation and keeps the full add row in reach', async () => {
    const app = await openEditor(defaults('rsi', 'stoch', 'sma', 'roc', 'atr_pct', 'dump'));
    await fromTop(app);
    await focusOn(app, 'Окно');
    await app.page.keyboard.press('Tab');
    const explain = await app.page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? '');
    expect(explain.split('\n\n')).toEqual([
      expect.stringContaining('DUMP ловит резкое падение'),
      expect.stringContaining('за последние 15 минут'),
      expect.stringContaining('Окно может быть короче таймфрейма монеты'),
    ]);
    expect(await app.page.getByRole('tooltip').textContent()).toContain('DUMP ловит резкое падение');
    // The disabled buttons stay in the Tab walk, so their tooltip is met, and do nothing.
    await focusOn(app, '+ RSI');
    expect(await app.page.evaluate(() => document.activeElement?.getAttribute('aria-description'))).toBe('Не больше 6 фильтров');
    // The shared tooltip shows the reason to a keyboard user as well.
    expect(await app.page.getByRole('tooltip').textContent()).toContain('Не больше 6 фильтров');
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.press('Space');
    expect(await model(app)).toHaveLength(6);
    settled(app);
    await app.close();
  });
});

// One preset read in both languages: an interval the kind does not allow, a
// DUMP window, and an ADX above its threshold with a value out of range.
describe('entry filters in both languages', () => {
  const PRESET: FormFilter[] = [
    { ...newFilter('rsi'), tf: '5' },
    { ...newFilter('dump'), tf: '60' },
    { ...newFilter('adx'), tf: '60', above: true, threshold: 100 },
  ];
  it.each([
    {
      locale: 'ru' as const,
      titles: ['RSI', 'DUMP — резкое падение', 'ADX — сила тренда'],
      chips: ['5м', 'за 1ч', '1ч'],
      hints: ['Вход, когда цена упала на заданный процент или больше за последний час.', 'Вход, когда ADX выше порога: тренд сильный.'],
      count: '3 из 6',
      range: 'ADX 1ч: «Порог ADX» — от 0 до 99,99.',
      listProblem: 'RSI 5м: таймфрейм фильтра должен быть не меньше таймфрейма монеты и кратен ему',
      labels: ['Таймфрейм', 'Условие', 'Период', 'Вход при ADX >'],
      missing: 'Порог ADX · 1ч',
    },
    {
      locale: 'en' as const,
      titles: ['RSI', 'DUMP, a sharp fall', 'ADX, trend strength'],
      chips: ['5m', 'over 1h', '1h'],
      hints: ['Enters when the price has fallen by the set percent or more over the last hour.', 'Enters when ADX is above the threshold: the trend is strong.'],
      count: '3 of 6',
      range: 'ADX 1h: “ADX threshold” must be from 0 to 99.99.',
      listProblem: 'RSI 5m: the filter timeframe must be no lower than the coin timeframe and a multiple of it',
      labels: ['Timeframe', 'Condition', 'Period', 'Enter when ADX >'],
      missing: 'ADX threshold · 1h',
    },
  ])('names cards, fields and problems in $locale', async ({ locale, labels, missing, ...shown }) => {
    const app = await openEditor(PRESET, { locale });
    expect(await view(app)).toMatchObject({ ...shown, missing: '' });
    const adx = card(app, 2);
    expect(await adx.locator('.field__label').allInnerTexts()).toEqual(labels);
    await adx.getByLabel(labels[3]!).fill('');
    expect(await view(app)).toMatchObject({ missing });
    settled(app);
    await app.close();
  });
});

describe('entry filters on screen', () => {
  const SIZES = [
    { tag: '1280', viewport: { width: 1280, height: 820 } },
    { tag: '720', viewport: { width: 720, height: 560 } },
  ];
  const PRESET: FormFilter[] = [newFilter('rsi'), newFilter('sma'), { ...newFilter('atr_pct'), above: true }, { ...newFilter('dump'), tf: '5' }];

  it.each(['ru', 'en'] as const)('fits the window in %s, in both themes', async (locale) => {
    for (const theme of ['dark', 'light'] as const) {
      const app = await openEditor(PRESET, { locale, theme });
      for (const size of SIZES) {
        await app.page.setViewportSize(size.viewport);
        await app.screenshot(`entry-filters-${locale}-${theme}-${size.tag}`);
        const overflow = await app.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        expect(overflow, `page wider than ${size.tag}`).toBeLessThanOrEqual(0);
      }
      settled(app);
      await app.close();
    }
  });
});

describe('entry filters at narrow widths', () => {
  it('keeps the whole text of the interval choice in view', async () => {
    const app = await openEditor(defaults('rsi', 'dump'), { viewport: { width: 360, height: 700 }, locale: 'en' });
    // The room the select gives its text, against the width of the text in its own font.
    const fits = await app.page.locator('.field__tf').evaluateAll((selects) =>
      (selects as HTMLSelectElement[]).map((select) => {
        const style = getComputedStyle(select);
        const context = document.createElement('canvas').getContext('2d')!;
        context.font = `${style.fontSize} ${style.fontFamily}`;
        const text = context.measureText(select.selectedOptions[0]!.text).width;
        const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        return room >= text;
      }),
    );
    expect(fits).toEqual([true, true]);
    settled(app);
    await app.close();
  });
});
