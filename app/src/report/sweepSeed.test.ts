import { describe, expect, it } from 'vitest';
import { talvorDefaults } from '../strategy/talvorForm';
import { talvorSeed } from './sweepSeed';

const common = { symbol: 'BTCUSDT', interval: '15', fromDay: '2026-09-01', toDay: '2026-12-01' };

describe('the seed a report hands the sweep', () => {
  it('turns a take-profit setting into ranges around its values', () => {
    const form = { ...talvorDefaults(), margin: '500', tp_pct: 1.23456789012345, trail_activation_pct: 0 };
    form.filters = [
      { kind: 'atr_pct', tf: '60', period: 14, entry_below: 2, above: true },
      { kind: 'sma', tf: '15', period: 50 },
    ];
    const seed = talvorSeed(form, common);
    expect(seed.margin).toBe(500);
    expect(seed.axes).toMatchObject({
      tp_pct: { min: 1.2345678901, max: 1.2345678901, step: 0.1 },
      trail_linked: true,
      trail_activation_pct: { min: 1, max: 1, step: 1 },
      power_coef: { min: 1, max: 1, step: 0.1 },
      log_coef: { min: 1, max: 1, step: 1 },
      multiplier_pct: { min: 0, max: 0, step: 5 },
    });
    expect(seed.filters).toEqual([
      { kind: 'atr_pct', tfs: ['60'], axes: { period: { min: 14, max: 14, step: 1 }, entry_below: { min: 2, max: 2, step: 1 } }, above: true },
      { kind: 'sma', tfs: [null], axes: { period: { min: 50, max: 50, step: 1 } } },
    ]);
  });

  it.each([
    [1.2, 1.2, true, { min: 1.2, max: 1.2, step: 0.1 }, { min: 1.2, max: 1.2, step: 1 }],
    [1.5, 0.8, false, { min: 1.5, max: 1.5, step: 0.1 }, { min: 0.8, max: 0.8, step: 0.1 }],
  ])('a trailing exit armed at %s with a callback of %s is linked: %s', (arm, gap, linked, armRange, gapRange) => {
    const form = { ...talvorDefaults(), exit_mode: 'trailing' as const, tp_pct: 0, trail_activation_pct: arm, trail_distance_pct: gap };
    const { axes } = talvorSeed(form, common);
    expect([axes.trail_linked, axes.trail_activation_pct, axes.trail_distance_pct, axes.tp_pct]).toEqual([
      linked,
      armRange,
      gapRange,
      { min: 1, max: 1, step: 1 },
    ]);
  });
});
