import { afterEach, describe, expect, it } from 'vitest';
import { setLocale } from '../i18n';
import { factorText, lotRulesText, plain, qtyText, reportDay, signed, tablePriceDecimals, tradeDuration, tradeTime } from './formats';

afterEach(() => setLocale('ru', false));

describe('report numbers', () => {
  it.each([
    ['ru', 1234.5, '+1\u00a0234,50'],
    ['ru', -2, '\u22122,00'],
    ['ru', 0, '0,00'],
    ['ru', -0.001, '0,00'],
    ['en', 1234.5, '+1,234.50'],
    ['en', -0.5, '\u22120.50'],
  ])('signed in %s of %s is %s', (locale, value, text) => {
    setLocale(locale as 'ru' | 'en', false);
    expect(signed(value)).toBe(text);
  });

  it('writes a missing value as a dash and a negative one with the minus sign', () => {
    setLocale('en', false);
    expect([plain(null), plain(NaN), plain(-1.234, 1), plain(5)]).toEqual(['—', '—', '\u22121.2', '5.00']);
  });

  it.each([
    [9999, 'нет убытков'],
    [12_000, 'нет убытков'],
    [9998.5, '9\u00a0998,50'],
    [null, '—'],
  ])('profit factor %s reads %s', (value, text) => {
    expect(factorText(value)).toBe(text);
  });

  it.each([
    [null, '—'],
    [29.6 * 60_000, '30 мин'],
    [59 * 60_000, '59 мин'],
    [60 * 60_000, '1,0 ч'],
    [23.96 * 3_600_000, '24,0 ч'],
    [36 * 3_600_000, '1,5 дн'],
  ])('a trade of %s ms lasts %s', (ms, text) => {
    expect(tradeDuration(ms)).toBe(text);
  });

  it('gives times and days in UTC, English dates with a month name', () => {
    const at = Date.UTC(2026, 2, 4, 23, 5);
    expect([tradeTime(at), reportDay(at)]).toEqual(['04.03, 23:05', '04.03.2026']);
    setLocale('en', false);
    expect(reportDay(at)).toBe('04 Mar 2026');
  });

  it('describes the lot rules, the minimum notional only when there is one', () => {
    setLocale('en', false);
    expect(lotRulesText({ qty_step: 0.001, min_qty: 0.001, min_notional: 5 })).toBe('step 0.001, at least 0.001, order from 5 USDT');
    expect(lotRulesText({ qty_step: 0.00000001, min_qty: 1, min_notional: null })).toBe('step 0.00000001, at least 1');
  });

  it.each([
    [64_000, 2],
    [100, 2],
    [99.9, 4],
    [1, 4],
    [0.5, 5],
    [0.01, 5],
    [0.0099, 7],
  ])('prices near %s get %i decimals', (price, decimals) => {
    expect(tablePriceDecimals(price)).toBe(decimals);
  });

  it.each([
    [250, '250,0'],
    [2.5, '2,500'],
    [0.012345, '0,0123'],
  ])('size %s reads %s', (qty, text) => {
    expect(qtyText(qty)).toBe(text);
  });
});
