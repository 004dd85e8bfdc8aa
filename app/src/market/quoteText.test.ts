import { describe, expect, it } from 'vitest';
import { changeText, priceText } from './quoteText';

const q = (last: number, changePct: number | null = null) => ({ symbol: 'X', last, changePct });

describe('watch-list quote texts', () => {
  it.each([
    ['no quote', undefined, '—'],
    ['1,000 and up: one decimal', q(64250.56), '64250.6'],
    ['exactly 1,000', q(1000), '1000.0'],
    ['from 1: two decimals', q(1.234), '1.23'],
    ['below 1: five decimals', q(0.123456), '0.12346'],
  ])('price: %s', (_name, quote, text) => {
    expect(priceText(quote)).toBe(text);
  });

  it.each([
    ['no value', q(1), { text: '', tone: '' }],
    ['zero counts as up', q(1, 0), { text: '+0.00%', tone: 'up' }],
    ['a gain', q(1, 2.346), { text: '+2.35%', tone: 'up' }],
    ['a loss', q(1, -1.5), { text: '-1.50%', tone: 'down' }],
  ])('change: %s', (_name, quote, expected) => {
    expect(changeText(quote)).toEqual(expected);
  });
});
