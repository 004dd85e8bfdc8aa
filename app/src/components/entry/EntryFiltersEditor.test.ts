import { afterEach, describe, expect, it } from 'vitest';
import { nextTick, reactive } from 'vue';
import { i18n } from '../../i18n';
import { newFilter, type FormFilter } from '../../strategy/filters';
import { mount, type Mounted } from '../../testing/mount';
import EntryFiltersEditor from './EntryFiltersEditor.vue';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  i18n.global.locale.value = 'ru';
});

function editor(filters: FormFilter[], props: Record<string, unknown> = {}) {
  const list = reactive(filters) as FormFilter[];
  mounted = mount(EntryFiltersEditor, { modelValue: list, interval: '15', ...props });
  const el = mounted.el;
  const cards = () => [...el.querySelectorAll<HTMLElement>('.filter-card')];
  const text = (node: Element | null | undefined) => node?.textContent?.replace(/\s+/g, ' ').trim() ?? '';
  const options = (card: HTMLElement, cls: string) =>
    [...card.querySelectorAll<HTMLOptionElement>(`select.${cls} option`)].map((o) => o.value);
  const choose = async (select: HTMLSelectElement | null, value: string) => {
    select!.value = value;
    select!.dispatchEvent(new Event('change'));
    await nextTick();
  };
  const type = async (input: HTMLInputElement | null, value: string) => {
    input!.value = value;
    input!.dispatchEvent(new Event('input'));
    await nextTick();
  };
  const addButtons = () => [...el.querySelectorAll<HTMLButtonElement>('.entry-filters__add-button')];
  const add = async (kind: string) => {
    addButtons()
      .find((b) => b.dataset.kind === kind)!
      .click();
    await nextTick();
  };
  return { list, el, cards, text, options, choose, type, addButtons, add };
}

describe('EntryFiltersEditor cards', () => {
  it('shows a card per filter with its title and own interval', () => {
    const e = editor([newFilter('rsi'), { ...newFilter('macd'), tf: '60' }, { ...newFilter('dump'), tf: '5' }, { ...newFilter('sma'), tf: '15' }]);
    expect(e.cards().map((c) => [e.text(c.querySelector('.filter-card__title')), e.text(c.querySelector('.filter-card__chip'))])).toEqual([
      ['RSI', ''],
      ['MACD — гистограмма', '1ч'],
      ['DUMP — резкое падение', 'за 5м'],
      ['SMA — пересечение вверх', ''],
    ]);
  });

  it.each<[string, FormFilter, string[]]>([
    ['DUMP offers every window but the coin interval', newFilter('dump'), ['', '1', '3', '5', '30', '60', '120', '240', 'D']],
    ['RSI offers multiples above the coin interval', newFilter('rsi'), ['', '30', '60', '120', '240', 'D']],
    ['a preset interval that is not allowed stays offered', { ...newFilter('rsi'), tf: '5' }, ['', '5', '30', '60', '120', '240', 'D']],
  ])('%s', async (_, filter, offered) => {
    const e = editor([filter]);
    expect(e.options(e.cards()[0]!, 'field__tf')).toEqual(offered);
    expect(e.cards()[0]!.querySelector<HTMLSelectElement>('select.field__tf')!.value).toBe(filter.tf ?? '');
    expect(e.text(e.cards()[0]!.querySelector('select.field__tf option'))).toBe('15м — как у монеты');
  });

  it('sets and clears the interval and labels the DUMP select as its window', async () => {
    const e = editor([newFilter('rsi'), newFilter('dump')]);
    expect(e.cards().map((c) => e.text(c.querySelector('.field__label')))).toEqual(['Таймфрейм', 'Окно']);
    const select = e.cards()[0]!.querySelector<HTMLSelectElement>('select.field__tf');
    await e.choose(select, '60');
    expect(e.list[0]!.tf).toBe('60');
    expect(e.text(e.cards()[0]!.querySelector('.filter-card__chip'))).toBe('1ч');
    await e.choose(select, '');
    expect(e.list[0]!.tf).toBeNull();
  });

  it('switches a directional filter above and back', async () => {
    const e = editor([newFilter('atr_pct'), newFilter('adx')]);
    const [atr, adx] = e.cards();
    expect(e.options(atr!, 'field__direction')).toEqual(['below', 'above']);
    await e.choose(atr!.querySelector('select.field__direction'), 'above');
    expect(e.list[0]!.above).toBe(true);
    expect(e.text(atr!.querySelectorAll('.field__label')[3])).toBe('Вход при ATR% >');
    expect(e.text(atr!.querySelector('.filter-card__hint'))).toContain('выше порога');
    await e.choose(atr!.querySelector('select.field__direction'), 'below');
    expect('above' in e.list[0]!).toBe(false);
    expect(e.text(atr!.querySelectorAll('.field__label')[3])).toBe('Вход при ATR% <');
    expect(adx!.querySelector('select.field__direction')).not.toBeNull();
    expect(e.cards().filter((c) => c.querySelector('select.field__direction'))).toHaveLength(2);
  });

  it('binds each value as a number, keeping text that does not read', async () => {
    const e = editor([newFilter('rsi')]);
    const inputs = e.cards()[0]!.querySelectorAll<HTMLInputElement>('input.field__value');
    expect([...inputs].map((i) => [i.name, i.value, i.inputMode])).toEqual([
      ['period', '14', 'decimal'],
      ['entry_below', '30', 'decimal'],
    ]);
    await e.type(inputs[0]!, '21');
    await e.type(inputs[1]!, '');
    expect(e.list[0]).toEqual({ kind: 'rsi', tf: null, period: 21, entry_below: '' });
  });

  it('keeps a card while its values change and removes the filter it belongs to', async () => {
    const e = editor([newFilter('rsi'), newFilter('sma')]);
    const sma = e.cards()[1];
    await e.type(e.cards()[0]!.querySelector('input.field__value'), '7');
    expect(e.cards()[1]).toBe(sma);
    e.cards()[0]!.querySelector<HTMLButtonElement>('.filter-card__remove')!.click();
    await nextTick();
    expect(e.list.map((f) => f.kind)).toEqual(['sma']);
    expect(e.cards()).toEqual([sma]);
    expect(e.cards()[0]!.querySelector('.filter-card__remove')!.getAttribute('aria-label')).toBe('Убрать фильтр');
  });
});

describe('EntryFiltersEditor hints', () => {
  it.each<[string, FormFilter, string]>([
    ['MACD', newFilter('macd'), 'гистограмма MACD'],
    ['SMA', newFilter('sma'), 'скользящую среднюю'],
    ['DUMP on its window', { ...newFilter('dump'), tf: '5' }, 'за последние 5 минут'],
    ['DUMP on the coin interval', newFilter('dump'), 'за последние 15 минут'],
    ['ADX above', { ...newFilter('adx'), above: true }, 'тренд сильный'],
  ])('%s', (_, filter, fragment) => {
    const e = editor([filter]);
    expect(e.text(e.el.querySelector('.filter-card__hint'))).toContain(fragment);
  });

  it('has none for RSI and Stochastic, and none at all when turned off', () => {
    expect(editor([newFilter('rsi'), newFilter('stoch')]).el.querySelector('.filter-card__hint')).toBeNull();
    mounted!.unmount();
    expect(editor([newFilter('sma')], { hints: false }).el.querySelector('.filter-card__hint')).toBeNull();
  });

  it('explains the DUMP field and warns of DUMP beside SMA', () => {
    const e = editor([newFilter('sma'), { ...newFilter('dump'), tf: '60' }]);
    const explain = e.el.querySelector<HTMLElement>('.field__explain')!;
    expect(explain.getAttribute('aria-label')!.split('\n\n')).toHaveLength(3);
    expect(explain.getAttribute('aria-label')).toContain('последний час');
    expect(e.text(e.el.querySelector('.filter-card__hint--warn'))).toBe(
      'С SMA вместе срабатывает редко: SMA ждёт разворота вверх, а DUMP — резкого падения.',
    );
  });

  it.each<[string, FormFilter[], string, string]>([
    ['an RSI entry of exactly 100', [{ ...newFilter('rsi'), entry_below: 100 }], '.entry-filters__note', 'RSI 100 — условие всегда истинно после прогрева.'],
    ['no filters', [], '.entry-filters__empty', 'Без фильтров вход по сетке сразу'],
  ])('notes %s', (_, filters, selector, text) => {
    const e = editor(filters, { emptyHint: 'Без фильтров вход по сетке сразу' });
    expect(e.text(e.el.querySelector(selector))).toBe(text);
  });
});

describe('EntryFiltersEditor adding', () => {
  it('offers the kinds in their order, MACD not among them', () => {
    const e = editor([]);
    expect(e.addButtons().map((b) => e.text(b))).toEqual(['+ RSI', '+ Stochastic', '+ SMA', '+ RoC', '+ ATR%', '+ ADX', '+ DUMP', '+ Turtle Zone']);
    expect(e.text(e.el.querySelector('.entry-filters__count'))).toBe('0 из 6');
  });

  it('adds a filter at its defaults in kind order', async () => {
    const e = editor([newFilter('rsi'), newFilter('dump')]);
    await e.add('sma');
    await e.add('rsi');
    expect(e.list).toEqual([newFilter('rsi'), newFilter('rsi'), newFilter('sma'), newFilter('dump')]);
    expect(e.cards()).toHaveLength(4);
  });

  it('stops at six filters', async () => {
    const e = editor(['rsi', 'stoch', 'sma', 'roc', 'atr_pct'].map((k) => newFilter(k as 'rsi')));
    await e.add('turtle');
    expect(e.list).toHaveLength(6);
    expect(e.addButtons().every((b) => b.classList.contains('is-disabled') && b.getAttribute('aria-disabled') === 'true')).toBe(true);
    expect(e.addButtons()[0]!.getAttribute('aria-description')).toBe('Не больше 6 фильтров');
    await e.add('adx');
    expect(e.list).toHaveLength(6);
    expect(e.text(e.el.querySelector('.entry-filters__count'))).toBe('6 из 6');
  });

  it('speaks English', async () => {
    i18n.global.locale.value = 'en';
    const e = editor([{ ...newFilter('dump'), tf: '5' }, newFilter('roc')]);
    expect(e.cards().map((c) => [e.text(c.querySelector('.filter-card__title')), e.text(c.querySelector('.filter-card__chip'))])).toEqual([
      ['DUMP, a sharp fall', 'over 5m'],
      ['RoC, speed of the fall', ''],
    ]);
    expect(e.text(e.el.querySelector('.entry-filters__count'))).toBe('2 of 6');
    expect(e.text(e.cards()[0]!.querySelector('select.field__tf option'))).toBe('15m — same as coin');
  });
});
