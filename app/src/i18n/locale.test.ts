import { beforeEach, describe, expect, it } from 'vitest';
import { adoptBackendLocale, currentLocale, fixedText, initialLocale, localeTag, setLocale, t } from './index';

describe('initial locale', () => {
  it.each([
    ['stored choice wins', 'en', ['ru-RU'], 'en'],
    ['unsupported stored value is ignored', 'de', ['en-GB'], 'en'],
    ['first browser language we have', null, ['de-DE', 'en-GB'], 'en'],
    ['underscore tags are read too', null, ['en_US'], 'en'],
    ['no language we have gives Russian', null, ['pt_BR'], 'ru'],
    ['nothing at all gives Russian', null, [], 'ru'],
  ])('%s', (_, stored, languages, expected) => {
    expect(initialLocale(stored, languages)).toBe(expected);
  });
});

describe('catalogue lookup', () => {
  beforeEach(() => {
    localStorage.clear();
    setLocale('ru', false);
  });

  it.each([
    [1, '1 день'],
    [2, '2 дня'],
    [5, '5 дней'],
    [11, '11 дней'],
    [21, '21 день'],
    [22, '22 дня'],
    [112, '112 дней'],
  ])('units.days in Russian for %i', (n, text) => {
    expect(t('units.days', n)).toBe(text);
  });

  it('units.days in English', () => {
    setLocale('en', false);
    expect(t('units.days', 1)).toBe('1 day');
    expect(t('units.days', 2)).toBe('2 days');
  });

  it('fills placeholders by name and falls back to Russian for a key English lacks', () => {
    setLocale('en', false);
    expect(t('stages.sweeping', { done: 3, total: 10 })).toBe('sweeping 3 of 10');
    expect(t('tf.60')).toBe('1h');
  });

  it('keeps a fixed label per language, so a switch gives the new one', () => {
    expect(fixedText('tabs.trades.open')).toBe('открыт');
    setLocale('en', false);
    expect(fixedText('tabs.trades.open')).toBe(t('tabs.trades.open'));
    expect(fixedText('tabs.trades.open')).not.toBe('открыт');
    setLocale('ru', false);
    expect(fixedText('tabs.trades.open')).toBe('открыт');
  });

  it('knows the tags of its locales and passes others through', () => {
    expect(localeTag('ru')).toBe('ru-RU');
    expect(localeTag('en')).toBe('en-US');
    expect(localeTag('fr')).toBe('fr');
  });

  it('sets the document language and keeps a choice', () => {
    setLocale('en');
    expect(document.documentElement.lang).toBe('en');
    expect(localStorage.getItem('ostel.locale')).toBe('en');
  });
});

describe('the account language', () => {
  beforeEach(() => {
    localStorage.clear();
    setLocale('ru', false);
  });

  it('is taken over once when the user never chose', () => {
    adoptBackendLocale('EN_us');
    expect(currentLocale()).toBe('en');
    expect(localStorage.getItem('ostel.locale')).toBe('en');
  });

  it('never overrides a choice', () => {
    setLocale('ru');
    adoptBackendLocale('en');
    expect(currentLocale()).toBe('ru');
  });

  it.each([null, '', 'de-DE'])('ignores %j', (text) => {
    adoptBackendLocale(text);
    expect(currentLocale()).toBe('ru');
    expect(localStorage.getItem('ostel.locale')).toBeNull();
  });
});
