import { describe, expect, it } from 'vitest';
import { parseToggles, DEFAULT_TOGGLES } from './lineToggles';
import { isFarMove, readPrice, stopProblem, takeProblem } from './moveChecks';
import { draggedPrice, nearLine } from './pointerRules';
import { pricesKeptInView, widenedRange } from './chartedCoin';
import type { CoinStatusView } from '../stores/coins';

describe('take-profit check', () => {
  it.each([
    ['a long take above the price', 105, 100, 'long', null],
    ['a long take at the price', 100, 100, 'long', 'dialogs.take.below_price'],
    ['a long take below the price', 95, 100, 'long', 'dialogs.take.below_price'],
    ['a short take below the price', 95, 100, 'short', null],
    ['a short take at the price', 100, 100, 'short', 'dialogs.take.above_price'],
    ['a short take above the price', 105, 100, 'short', 'dialogs.take.above_price'],
    ['no price', null, 100, 'long', 'dialogs.take.need_price'],
    ['no last close', 5, null, 'long', null],
  ] as const)('%s', (_name, price, last, side, problem) => expect(takeProblem(price, last, side)).toBe(problem));
});

describe('stop check', () => {
  it.each([
    ['a long stop below the price', 95, 100, 80, 'long', null],
    ['a long stop above the price', 101, 100, 80, 'long', 'dialogs.stop.long_above'],
    ['the same stop for a short', 101, 100, 120, 'short', null],
    ['a short stop below the price', 99, 100, 120, 'short', 'dialogs.stop.short_below'],
    ['a long stop at the liquidation', 80, 100, 80, 'long', 'dialogs.stop.beyond_liq'],
    ['a short stop beyond the liquidation', 125, 100, 120, 'short', 'dialogs.stop.beyond_liq'],
    ['no price', null, 100, null, 'long', 'dialogs.stop.need_price'],
    ['another symbol charted', 150, null, null, 'long', null],
  ] as const)('%s', (_name, price, last, liq, side, problem) => expect(stopProblem(price, last, liq, side)).toBe(problem));
});

describe('far moves and typed prices', () => {
  it.each([
    [130, 100, false],
    [150, 100, false],
    [160, 100, true],
    [40, 100, true],
    [500, null, false],
  ])('%d against %s asks twice: %s', (price, reference, far) => expect(isFarMove(price, reference)).toBe(far));

  it.each([
    ['64000.5', 64000.5],
    [' 1,25 ', 1.25],
    ['0', null],
    ['-3', null],
    ['abc', null],
    ['', null],
  ])('reads %j as %s', (text, value) => expect(readPrice(text)).toBe(value));
});

describe('line toggles in storage', () => {
  it.each([
    ['nothing stored', null, DEFAULT_TOGGLES],
    ['not JSON', '{oops', DEFAULT_TOGGLES],
    ['an array', '[true]', DEFAULT_TOGGLES],
    ['values of the wrong type', '{"liq":"yes","avg":0}', DEFAULT_TOGGLES],
    ['a stored choice', '{"liq":true,"grid":false,"other":false}', { ...DEFAULT_TOGGLES, liq: true, grid: false }],
  ])('%s', (_name, text, toggles) => expect(parseToggles(text)).toEqual(toggles));
});

describe('grabbing lines', () => {
  it.each([
    [100, 107, true],
    [100, 93, true],
    [100, 108, false],
    [100, null, false],
  ])('a press at %d near a line at %s: %s', (y, lineY, near) => expect(nearLine(y, lineY)).toBe(near));

  it.each([
    [64_123.46, 0.1, 64_123.5],
    [0.123456789, 0, 0.12345679],
    [0.04, 0.1, null],
    [-5, 0.1, null],
    [null, 0.1, null],
  ])('drags %s on a step of %d to %s', (price, step, dropped) => expect(draggedPrice(price, step)).toBe(dropped));
});

describe('the position lines autoscale keeps in view', () => {
  const all = { avg: true, breakeven: true, tp: true, stop: true };
  const coin = { in_position: true, avg_entry: 100, breakeven_price: 101, tp_price: 110, stop_price: 90, grid_prices: [70], liq_price: 50 } as unknown as CoinStatusView;
  it.each([
    ['every line shown', coin, all, [100, 101, 110, 90]],
    ['the stop hidden', coin, { ...all, stop: false }, [100, 101, 110]],
    ['no stop set', { ...coin, stop_price: null }, all, [100, 101, 110]],
    ['no position', { ...coin, in_position: false }, all, []],
  ] as const)('%s', (_name, c, shown, prices) => expect(pricesKeptInView(c as CoinStatusView, shown)).toEqual(prices));

  it('widens the candles range to take them in', () => {
    expect(widenedRange({ minValue: 95, maxValue: 105 }, [100, 110, 90])).toEqual({ minValue: 90, maxValue: 110 });
  });
});
