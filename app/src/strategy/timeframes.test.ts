// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseTf, savedTf, tfAllowed } from './timeframes';

describe('parseTf', () => {
  it.each([
    ['saved form with minutes', '15m', '15'],
    ['a number', 15, '15'],
    ['padded text', ' 15 ', '15'],
    ['the day', 'D', 'D'],
    ['hours are not an interval name', '2h', null],
    ['a week is not offered', 'W', null],
    ['a lower-case day', 'd', null],
    ['an interval that does not exist', '7', null],
    ['"m" alone', 'm', null],
    ['a fraction', 15.5, null],
    ['nothing', null, null],
    ['an object', { tf: '15' }, null],
  ])('%s', (_, value, expected) => {
    expect(parseTf(value)).toBe(expected);
  });

  it('round-trips the saved form', () => {
    expect(savedTf('15')).toBe('15m');
    expect(savedTf('D')).toBe('D');
    expect(parseTf(savedTf('240'))).toBe('240');
  });
});

describe('tfAllowed', () => {
  it.each([
    ['a multiple above the coin', 'rsi', '30', '15', true],
    ['the coin interval itself', 'rsi', '15', '15', true],
    ['below the coin', 'rsi', '5', '15', false],
    ['above but not a multiple', 'rsi', '60', '120', false],
    ['not a multiple', 'sma', '5', '3', false],
    ['a day on four hours', 'adx', 'D', '240', true],
    ['DUMP window shorter than the coin', 'dump', '1', '240', true],
    ['DUMP window that is no interval', 'dump', '7', '15', false],
    ['an unreadable filter interval', 'rsi', 'x', '15', false],
    ['an unknown coin interval', 'rsi', '60', null, false],
  ])('%s', (_, kind, tf, coin, allowed) => {
    expect(tfAllowed(kind, tf, coin)).toBe(allowed);
  });
});
