// The ranges within which the server accepts a Talvor setting's own numbers
// (the filters have theirs in filterLimits). Checked before anything is sent,
// so the user reads the problem beside the form instead of a refusal.

import { filterRangeProblem, type RangeProblem } from './filterLimits';
import { numberOf } from './numbers';
import type { TalvorForm } from './talvorForm';

export const marginLimits = { min: 0.01, max: 100_000_000 };
export const talvorMaxLeverage = 200;

// The first number out of its range, in the order the form shows them; the
// grid's spread is not checked for a single order, which has none.
export function talvorRangeProblem(form: TalvorForm, maxLeverage = talvorMaxLeverage): RangeProblem | null {
  const checks: [string, unknown, number, number][] = [
    ['margin', form.margin, marginLimits.min, marginLimits.max],
    ['leverage', form.leverage, 1, maxLeverage],
  ];
  const orders = numberOf(form.orders);
  checks.push(['orders', orders === null ? null : Math.round(orders), 1, 100]);
  if (orders !== null && Math.round(orders) > 1) {
    checks.push(['coverage', form.coverage_pct, 0.01, 99], ['multiplier', form.multiplier_pct, 0, 1000]);
    if (form.grid_shape === 'power') checks.push(['power', form.power_coef, 0.1, 2.9]);
    else checks.push(['offset', form.log_coef, 0.01, 100]);
  }
  if (form.exit_mode === 'trailing') {
    checks.push(['trail_arm', form.trail_activation_pct, 0.01, 1000], ['trail_gap', form.trail_distance_pct, 0.01, 1000]);
  } else {
    checks.push(['tp', form.tp_pct, 0.01, 1000]);
  }
  for (const [field, value, min, max] of checks) {
    const n = numberOf(value);
    if (n === null || n < min || n > max) return { field, min, max };
  }
  return filterRangeProblem(form.filters);
}
