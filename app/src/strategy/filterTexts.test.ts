import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import type { SweepFilter } from './axesEntry';
import { filterRangeProblem } from './filterLimits';
import {
  coinTfOption,
  dumpLongHint,
  dumpShortHint,
  dumpWindow,
  filterLine,
  filterListProblem,
  filtersLine,
  filterTitle,
  missingNumbers,
  rangeProblemText,
  sweepFilterNames,
} from './filterTexts';
import { newFilter, type FormFilter } from './filters';

type Locale = 'ru' | 'en';
const speak = (locale: Locale) => {
  i18n.global.locale.value = locale;
};
afterEach(() => speak('ru'));

const rsi = newFilter('rsi');
const dump = newFilter('dump');

describe('filterTitle', () => {
  it.each<[Locale, FormFilter, string]>([
    ['ru', rsi, 'RSI'],
    ['ru', { ...rsi, tf: '15' }, 'RSI'],
    ['ru', { ...rsi, tf: '60' }, 'RSI 1ч'],
    ['en', { ...rsi, tf: '60' }, 'RSI 1h'],
    ['ru', { ...dump, tf: '5' }, 'DUMP за 5м'],
    ['en', { ...dump, tf: '5' }, 'DUMP over 5m'],
    ['en', { ...newFilter('turtle'), tf: 'D' }, 'Turtle Zone 1d'],
  ])('%s: %j', (locale, filter, title) => {
    speak(locale);
    expect(filterTitle(filter, '15')).toBe(title);
  });
});

describe('filterLine and filtersLine', () => {
  it.each<[Locale, FormFilter, string]>([
    ['ru', rsi, 'RSI 14<30'],
    ['ru', { ...rsi, tf: '60' }, 'RSI 1ч 14<30'],
    ['ru', newFilter('macd'), 'MACD 12/26/9<−0.1%'],
    ['ru', newFilter('stoch'), 'Стох 14<20'],
    ['en', newFilter('stoch'), 'Stoch 14<20'],
    ['ru', { ...newFilter('stoch'), tf: '240' }, 'Стох 4ч 14<20'],
    ['en', { ...newFilter('stoch'), tf: '240' }, 'Stoch 4h 14<20'],
    ['ru', newFilter('sma'), 'SMA 50↑'],
    ['ru', newFilter('roc'), 'RoC 9<-0.5%'],
    ['ru', newFilter('atr_pct'), 'ATR% 14<1%'],
    ['ru', { ...newFilter('atr_pct'), above: true }, 'ATR% 14>1%'],
    ['ru', dump, 'DUMP 5%'],
    ['ru', { ...dump, tf: '5' }, 'DUMP 5% за 5м'],
    ['en', { ...dump, tf: '5' }, 'DUMP 5% over 5m'],
    ['ru', newFilter('turtle'), 'Turtle 200×5.6'],
    ['en', { ...newFilter('turtle'), tf: '60' }, 'Turtle 1h 200×5.6'],
    ['ru', { ...newFilter('adx'), above: true }, 'ADX 14>25'],
    ['ru', { ...rsi, period: '', entry_below: 1 / 3 }, 'RSI —<0.333333'],
    ['ru', { ...rsi, entry_below: 30.1 - 0.1 }, 'RSI 14<30'],
  ])('%s: %j', (locale, filter, line) => {
    speak(locale);
    expect(filterLine(filter, '15')).toBe(line);
  });

  it.each<[Locale, FormFilter[], string]>([
    ['ru', [rsi, { ...dump, tf: '5' }], 'RSI\u00a014<30 + DUMP\u00a05%\u00a0за\u00a05м'],
    ['en', [{ ...newFilter('stoch'), tf: '60' }, newFilter('sma')], 'Stoch\u00a01h\u00a014<20 + SMA\u00a050↑'],
    ['ru', [], ''],
  ])('%s: joins with no-break spaces inside each line', (locale, filters, line) => {
    speak(locale);
    expect(filtersLine(filters, '15')).toBe(line);
  });
});

describe('problems', () => {
  it.each<[Locale, FormFilter[], string[]]>([
    ['ru', [rsi], []],
    ['ru', [{ ...rsi, period: '' }, { ...newFilter('macd'), signal: 'x' }], ['Период RSI', 'Сигнальный период MACD']],
    ['ru', [{ ...rsi, entry_below: '', tf: '60' }], ['Порог RSI · 1ч']],
    ['en', [{ ...dump, drop_pct: '', tf: '5' }], ['DUMP drop, % · 5m']],
  ])('missingNumbers %s %#', (locale, filters, labels) => {
    speak(locale);
    expect(missingNumbers(filters, '15')).toEqual(labels);
  });

  it.each<[string, FormFilter[], unknown]>([
    ['all within', [rsi, newFilter('macd'), newFilter('turtle'), dump], null],
    ['the first failing filter only, counted from 1', [rsi, { ...rsi, period: 1 }, { ...dump, drop_pct: 0 }], { field: 'rsi_period', min: 2, max: 500, filter: { n: 2, kind: 'rsi', tf: null } }],
    ['a value that does not read', [{ ...newFilter('roc'), entry_below: 'x' }], { field: 'roc_below', min: -100, max: 100, filter: { n: 1, kind: 'roc', tf: null } }],
    ['SMA has no limits', [{ ...newFilter('sma'), period: -5 }], null],
    ['ADX 100 below passes', [{ ...newFilter('adx'), threshold: 100 }], null],
    ['ADX 100 above fails', [{ ...newFilter('adx'), threshold: 100, above: true, tf: '60' }], { field: 'adx_entry', min: 0, max: 99.99, filter: { n: 1, kind: 'adx', tf: '60' } }],
    ['ADX 0 below fails', [{ ...newFilter('adx'), threshold: 0 }], { field: 'adx_entry', min: 0.01, max: 100, filter: { n: 1, kind: 'adx', tf: null } }],
    ['Turtle width above 50', [{ ...newFilter('turtle'), inner_amp: 50.5 }], { field: 'turtle_amp', min: 0.1, max: 50, filter: { n: 1, kind: 'turtle', tf: null } }],
    ['ATR% at its edge', [{ ...newFilter('atr_pct'), entry_below: 0.01 }], null],
  ])('filterRangeProblem: %s', (_, filters, problem) => {
    expect(filterRangeProblem(filters)).toEqual(problem);
  });

  it.each<[Locale, unknown, string]>([
    ['ru', { field: 'rsi_period', min: 2, max: 500 }, '«Период RSI» — от 2 до 500.'],
    ['en', { field: 'adx_entry', min: 0, max: 99.99 }, '“ADX threshold” must be from 0 to 99.99.'],
    ['ru', { field: 'atr_below', min: 0.01, max: 100 }, '«Порог ATR%» — от 0,01 до 100.'],
    ['ru', { field: 'rsi_period', min: 2, max: 500, filter: { n: 1, kind: 'rsi', tf: '15' } }, '«Период RSI» — от 2 до 500.'],
    ['ru', { field: 'rsi_period', min: 2, max: 500, filter: { n: 1, kind: 'rsi', tf: '60' } }, 'RSI 1ч: «Период RSI» — от 2 до 500.'],
    ['en', { field: 'dump', min: 0.1, max: 100, filter: { n: 3, kind: 'dump', tf: '5' } }, 'DUMP over 5m: “DUMP drop, %” must be from 0.1 to 100.'],
  ])('rangeProblemText %s %#', (locale, problem, text) => {
    speak(locale);
    expect(rangeProblemText(problem as never, '15')).toBe(text);
  });

  const slotKinds = ['rsi', 'macd', 'stoch', 'sma', 'roc', 'atr_pct', 'dump'] as const;
  it.each<[Locale, FormFilter[], string]>([
    ['ru', [rsi, { ...newFilter('sma'), tf: '30' }], ''],
    ['ru', slotKinds.map((k) => newFilter(k)), ''],
    ['ru', slotKinds.map((k) => newFilter(k, k === 'sma' ? '60' : null)), 'Фильтров входа 7 — больше 6. Уберите лишние'],
    ['en', [...slotKinds.map((k) => newFilter(k)), newFilter('adx')], '8 entry filters, more than 6. Remove the extra ones'],
    ['ru', [rsi, { ...newFilter('sma'), tf: '5' }], 'SMA 5м: таймфрейм фильтра должен быть не меньше таймфрейма монеты и кратен ему'],
    ['en', [{ ...rsi, tf: '60' }, { ...rsi, tf: '5' }], 'RSI 5m: the filter timeframe must be no lower than the coin timeframe and a multiple of it'],
    ['ru', [{ ...dump, tf: '1' }], ''],
  ])('filterListProblem %s %#', (locale, filters, text) => {
    speak(locale);
    expect(filterListProblem(filters, '15')).toBe(text);
  });
});

describe('sweepFilterNames', () => {
  const sweep = (kind: SweepFilter['kind'], tfs: SweepFilter['tfs']): SweepFilter => ({ kind, tfs, axes: {} });

  it.each<[Locale, SweepFilter[], { name: string; suffix: string }[]]>([
    [
      'ru',
      [sweep('rsi', [null]), sweep('rsi', ['15'])],
      [
        { name: 'RSI', suffix: '' },
        { name: 'RSI №2', suffix: '№2' },
      ],
    ],
    [
      'en',
      [sweep('rsi', [null]), sweep('rsi', [null])],
      [
        { name: 'RSI', suffix: '' },
        { name: 'RSI #2', suffix: '#2' },
      ],
    ],
    [
      'ru',
      [sweep('rsi', [null, '60', '60']), sweep('dump', ['5', null])],
      [
        { name: 'RSI · 15м / 1ч', suffix: '15м / 1ч' },
        { name: 'DUMP · за 5м / 15м', suffix: 'за 5м / 15м' },
      ],
    ],
    [
      'en',
      [sweep('sma', ['60']), sweep('sma', ['60']), sweep('sma', ['60'])],
      [
        { name: 'SMA · 1h', suffix: '1h' },
        { name: 'SMA · 1h #2', suffix: '1h #2' },
        { name: 'SMA · 1h #3', suffix: '1h #3' },
      ],
    ],
    ['en', [sweep('adx', [])], [{ name: 'ADX', suffix: '' }]],
  ])('%s %#', (locale, filters, names) => {
    speak(locale);
    expect(sweepFilterNames(filters, '15')).toEqual(names);
  });
});

describe('DUMP window texts', () => {
  it.each<[Locale, unknown, string]>([
    ['ru', '1', 'последнюю минуту'],
    ['ru', '3', 'последние 3 минуты'],
    ['ru', '5', 'последние 5 минут'],
    ['ru', '30', 'последние 30 минут'],
    ['ru', '60', 'последний час'],
    ['ru', '120', 'последние 2 часа'],
    ['ru', 'D', 'последние 24 часа'],
    ['ru', null, 'выбранное окно'],
    ['en', '1', 'the last minute'],
    ['en', '15', 'the last 15 minutes'],
    ['en', '60', 'the last hour'],
    ['en', '240', 'the last 4 hours'],
    ['en', undefined, 'the chosen window'],
  ])('%s %s', (locale, tf, text) => {
    speak(locale);
    expect(dumpWindow(tf)).toBe(text);
  });

  it('puts the window into the hints', () => {
    speak('en');
    expect(dumpShortHint('5')).toContain('the last 5 minutes');
    const long = dumpLongHint('60').split('\n\n');
    expect(long).toHaveLength(3);
    expect(long[0]).toContain('the last hour');
    expect(long[1]).toContain('the last hour');
  });

  it('names the coin interval in the first choice', () => {
    expect(coinTfOption('15')).toBe('15м — как у монеты');
    speak('en');
    expect(coinTfOption('D')).toBe('1d — same as coin');
  });
});
