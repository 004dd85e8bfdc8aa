// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { canonicalText, nearlyEqual, numberOf, reinvestShare } from './numbers';

describe('numberOf', () => {
  it.each([
    ['a number', 2.5, 2.5],
    ['typed text', '12.5', 12.5],
    ['text that starts with a number', '14 bars', 14],
    ['a negative text', '-0.5', -0.5],
    ['empty text', '', null],
    ['a comma is not a decimal point here', ',5', null],
    ['not a number', Number.NaN, null],
    ['infinity', Infinity, null],
    ['infinity as text', 'Infinity', null],
    ['a boolean', true, null],
    ['nothing', undefined, null],
  ])('%s', (_, value, expected) => {
    expect(numberOf(value)).toBe(expected);
  });
});

describe('reinvestShare', () => {
  it.each([
    [0, 1],
    [150, 100],
    [12.6, 13],
    ['40', 40],
    ['abc', 100],
    [null, 100],
  ])('%s gives %s', (value, expected) => {
    expect(reinvestShare(value)).toBe(expected);
  });
});

describe('nearlyEqual', () => {
  it.each([
    ['decimal rounding', 0.1 + 0.2, 0.3, true],
    ['large values by their own scale', 1e12, 1e12 + 1e-1, true],
    ['a real difference', 1, 1.001, false],
    ['small values by an absolute margin', 1e-12, 0, true],
    ['not a number', Number.NaN, Number.NaN, false],
  ])('%s', (_, a, b, expected) => {
    expect(nearlyEqual(a, b)).toBe(expected);
  });
});

describe('canonicalText', () => {
  it('sorts keys at every depth and keeps list order', () => {
    expect(canonicalText({ b: 1, a: { d: [2, 1], c: null } })).toBe(canonicalText({ a: { c: null, d: [2, 1] }, b: 1 }));
    expect(canonicalText({ a: [1, 2] })).not.toBe(canonicalText({ a: [2, 1] }));
  });
});
