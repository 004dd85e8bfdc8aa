import { describe, expect, it } from 'vitest';
import { priceDecimals, tickDecimals } from './priceDecimals';

describe('price decimals', () => {
  it.each([
    [0.1, 1],
    [0.5, 1],
    [0.01, 2],
    [1, 0],
    [0.00001, 5],
    [2.5e-7, 8],
  ])('a step of %d gives %i', (tick, decimals) => {
    expect(tickDecimals(tick)).toBe(decimals);
  });

  it.each([
    ['the step wins', 0.01, 65000, 2],
    ['no price yet', 0, 0, 2],
    ['1,000 and up', 0, 65000, 2],
    ['from 1', 0, 3.5, 3],
    ['below 1', 0, 0.25, 6],
  ])('without a known step: %s', (_name, tick, last, decimals) => {
    expect(priceDecimals(tick, last)).toBe(decimals);
  });
});
