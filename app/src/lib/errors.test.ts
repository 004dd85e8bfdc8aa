import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { i18n, setLocale } from '../i18n';
import { errorCodeOf, errorText, isCommandError, refusalText, stageText } from './errors';

// Field labels belong to the start dialog's catalogue; two stand in for them here.
beforeAll(() => {
  i18n.global.mergeLocaleMessage('ru', { start: { field: { margin: 'Маржа', rsi_period: 'Период RSI' } } });
  i18n.global.mergeLocaleMessage('en', { start: { field: { margin: 'Margin', rsi_period: 'RSI period' } } });
});
afterEach(() => setLocale('ru', false));

const refusal = (code: string, params?: Record<string, unknown>, message = 'сообщение бэкенда') => ({ code, params, message });

describe('isCommandError and errorCodeOf', () => {
  it.each([
    [refusal('vps_not_connected'), true, 'vps_not_connected'],
    [{ code: 'x' }, false, ''],
    [{ code: 1, message: 'm' }, false, ''],
    ['Command nope not found', false, ''],
    [null, false, ''],
    [new Error('boom'), false, ''],
  ])('%j', (value, is, code) => {
    expect(isCommandError(value)).toBe(is);
    expect(errorCodeOf(value)).toBe(code);
  });
});

describe('errorText', () => {
  it.each([
    ['the catalogue text filled from params', 'ru', refusal('transport', { detail: 'таймаут' }), 'нет связи с сервером (таймаут)'],
    ['the same in English', 'en', refusal('transport', { detail: 'timeout' }), 'no connection to the server (timeout)'],
    ['a pass-through code shows the detail', 'ru', refusal('install_failed', { detail: 'ssh: отказ' }), 'ssh: отказ'],
    ['a code without a text shows the message', 'ru', refusal('brand_new_code', {}, 'новая причина'), 'новая причина'],
    [
      'an empty filled text falls back to the message',
      'ru',
      refusal('client_internal', { detail: '' }, 'внутренняя ошибка'),
      'внутренняя ошибка',
    ],
    ['a spot symbol reads as its base and the spot word', 'ru', refusal('symbol_not_listed', { symbol: 'spot:ETHUSDT' }), 'биржа не торгует ETHUSDT · Спот'],
    [
      'coin_other_account names the venue in words',
      'ru',
      refusal('coin_other_account', { exchange: 'bybit', mode: 'demo' }),
      'монету запускали на другом счёте (Bybit, демо-счёт)',
    ],
    [
      'coin_other_account in English',
      'en',
      refusal('coin_other_account', { exchange: 'hyperliquid', mode: 'demo' }),
      'the coin was started on another account (HyperLiquid, demo account)',
    ],
    [
      'position_foreign names the side, and an absent side is empty',
      'ru',
      refusal('position_foreign', { symbol: 'BTCUSDT', size: 0.5, side: 'short' }),
      'на бирже стоит чужая позиция BTCUSDT: шорт 0.5',
    ],
    [
      'a filter refusal names the filter',
      'ru',
      refusal('rsi_period_min', { kind: 'rsi' }),
      'RSI: период должен быть не меньше 2',
    ],
    [
      'a filter on the coin timeframe has no timeframe in its name',
      'ru',
      refusal('rsi_period_min', { kind: 'rsi', tf: '15', interval: '15' }),
      'RSI: период должен быть не меньше 2',
    ],
    [
      'a filter on its own timeframe names it',
      'ru',
      refusal('rsi_period_min', { kind: 'rsi', tf: '15', interval: '5' }),
      'RSI 15м: период должен быть не меньше 2',
    ],
    [
      'a dump filter names its window',
      'en',
      refusal('dump_range', { kind: 'dump', tf: '60m', interval: '5' }),
      'DUMP over 1h: the threshold must be between 0.1 and 100%',
    ],
    [
      'param_range with a known field uses its label',
      'ru',
      refusal('param_range', { field: 'margin', min: 1, max: 100 }),
      '«Маржа» — от 1 до 100',
    ],
    [
      'param_range of a filter on its own timeframe names the filter',
      'en',
      refusal('param_range', { field: 'rsi_period', min: 2, max: 500, kind: 'rsi', tf: 60, interval: '15' }),
      'RSI 1h: “RSI period” must be from 2 to 500',
    ],
    [
      'param_range with an unknown field keeps the raw field',
      'ru',
      refusal('param_range', { field: 'zeta', min: 0, max: 1 }),
      '«zeta» — от 0 до 1',
    ],
  ] as const)('%s', (_, locale, error, text) => {
    setLocale(locale, false);
    expect(errorText(error)).toBe(text);
  });

  it('shows a value supplied from outside as it is, braces and markup included', () => {
    expect(errorText(refusal('transport', { detail: '<b>{detail}</b> @x | y' }))).toBe('нет связи с сервером (<b>{detail}</b> @x | y)');
  });

  it.each([
    ['a plain text', 'Command nope not found', 'Command nope not found'],
    ['an exception', new TypeError('x is undefined'), 'x is undefined'],
    ['anything else', 42, '42'],
  ])('%s shows itself', (_, error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

describe('refusalText and stageText', () => {
  it('prefer the refusal, then the message, then nothing', () => {
    expect(refusalText(refusal('job_cancelled'), 'другое')).toBe('задача отменена');
    expect(refusalText(null, 'сообщение')).toBe('сообщение');
    expect(refusalText(undefined)).toBe('');
  });

  it.each([
    ['a known stage, filled', 'sweeping', { done: 2, total: 9 }, 'запасной', 'перебор 2 из 9'],
    ['an unknown stage gives the fallback', 'warp', null, 'запасной', 'запасной'],
    ['no stage and no fallback give nothing', null, null, undefined, ''],
  ])('%s', (_, stage, params, fallback, text) => {
    expect(stageText(stage, params, fallback)).toBe(text);
  });
});
