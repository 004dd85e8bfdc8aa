// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { englishPlural, russianPlural } from './plural';

describe('plural forms', () => {
  it.each([
    [1, 0],
    [2, 1],
    [5, 2],
    [11, 2],
    [12, 2],
    [14, 2],
    [21, 0],
    [22, 1],
    [111, 2],
    [112, 2],
    [0, 2],
    [-3, 1],
  ])('Russian %i takes form %i of three', (n, form) => {
    expect(russianPlural(n, 3)).toBe(form);
  });

  it.each([
    [0, 0],
    [1, 1],
    [3, 2],
    [5, 3],
  ])('Russian %i takes form %i of four, the first for zero', (n, form) => {
    expect(russianPlural(n, 4)).toBe(form);
  });

  it('never picks a form the text does not have', () => {
    expect(russianPlural(5, 2)).toBe(1);
  });

  it.each([
    [1, 2, 0],
    [2, 2, 1],
    [0, 2, 1],
    [0, 3, 0],
    [1, 3, 1],
    [7, 3, 2],
  ])('English %i of %i forms takes form %i', (n, forms, form) => {
    expect(englishPlural(n, forms)).toBe(form);
  });
});
