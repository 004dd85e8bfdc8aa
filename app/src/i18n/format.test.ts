import { afterEach, describe, expect, it } from 'vitest';
import { setLocale } from './index';
import { compareVersions, formatDate, formatDateTime, formatNumber, formatTime } from './format';

const DEC_14 = Date.UTC(2026, 11, 14, 9, 5);
const UTC = { timeZone: 'UTC' } as const;

afterEach(() => setLocale('ru', false));

describe('compareVersions', () => {
  it.each([
    ['0.87.10', '0.87.3', 1],
    ['1.4', '1.4.0', 0],
    ['1.6.1', '1.6.1.0', 0],
    ['1.10', '1.9', 1],
    ['1.9', '1.10', -1],
    ['1-beta.2', '1.2', 0],
    ['x.1', '0.1', 0],
    [' 2 .0', '2.0', 0],
    ['0.88.0', '0.89.0', -1],
  ])('%s against %s', (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });
});

describe('numbers', () => {
  it.each([
    ['ru', 1234.5, { maximumFractionDigits: 1 }, '1\u00a0234,5'],
    ['en', 1234.5, { maximumFractionDigits: 1 }, '1,234.5'],
    ['ru', -0.25, { style: 'percent' }, '-25\u00a0%'],
    ['en', 0.125, { maximumFractionDigits: 2 }, '0.13'],
  ] as const)('%s: %d', (locale, value, options, text) => {
    setLocale(locale, false);
    expect(formatNumber(value, options)).toBe(text);
  });

  // Formatters are kept between calls: one kept for a language never
  // answers for another, nor for other options.
  it('follows a change of language and of options with the same value', () => {
    const options = { minimumFractionDigits: 2 };
    const seen = (['en', 'ru', 'en'] as const).map((locale) => {
      setLocale(locale, false);
      return [formatNumber(1234.5, options), formatNumber(1234.5), formatDate(DEC_14, { ...UTC, month: 'long' })];
    });
    expect(seen).toEqual([
      ['1,234.50', '1,234.5', 'December'],
      ['1\u00a0234,50', '1\u00a0234,5', 'декабрь'],
      ['1,234.50', '1,234.5', 'December'],
    ]);
  });
});

describe('dates', () => {
  it.each([
    ['ru', { day: '2-digit', month: '2-digit', year: 'numeric' }, '14.12.2026'],
    ['en', { day: '2-digit', month: '2-digit', year: 'numeric' }, '14 Dec 2026'],
    ['en', { day: '2-digit', month: '2-digit', year: '2-digit' }, '14 Dec 2026'],
    ['en', { day: 'numeric', month: 'long', year: 'numeric' }, 'December 14, 2026'],
  ] as const)('%s with %j', (locale, options, text) => {
    setLocale(locale, false);
    expect(formatDate(DEC_14, { ...options, ...UTC })).toBe(text);
  });

  it('dates with time read day first in English too', () => {
    setLocale('en', false);
    expect(formatDateTime(DEC_14, { day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit', hour12: false, ...UTC })).toBe(
      '14 Dec, 09:05',
    );
  });

  it('times follow the locale', () => {
    expect(formatTime(DEC_14, { hour: '2-digit', minute: '2-digit', ...UTC })).toBe('09:05');
    setLocale('en', false);
    expect(formatTime(DEC_14, { hour: '2-digit', minute: '2-digit', ...UTC })).toBe('09:05 AM');
  });
});
