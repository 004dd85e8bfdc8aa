// What "To the sweep" hands the Sweep tab: the setting as the sidebar holds
// it, each value turned into a range around itself, so the sweep starts from
// exactly this setting and the user widens the axes they care about.

import type { AxisRange, SweepFilter } from '../strategy/axesEntry';
import { isDirectional, KIND_PARAMS } from '../strategy/filters';
import type { KorrivaneForm } from '../strategy/korrivaneForm';
import { numberOf } from '../strategy/numbers';
import type { TalvorForm } from '../strategy/talvorForm';
import { parseTf } from '../strategy/timeframes';

export interface SeedCommon {
  symbol: string;
  interval: string;
  fromDay: string;
  toDay: string;
}

const num = (value: unknown) => numberOf(value) ?? 0;
const round10 = (v: number) => Number(v.toFixed(10));

export const fixedRange = (v: number): AxisRange => ({ min: v, max: v, step: 1 });
export const steppedRange = (v: number, step: number): AxisRange => ({ min: round10(v), max: round10(v), step });

function seedFilters(form: TalvorForm, interval: string): SweepFilter[] {
  const coin = parseTf(interval);
  return form.filters.map((f) => {
    const axes: Record<string, AxisRange> = {};
    for (const param of KIND_PARAMS[f.kind]) axes[param.axis] = fixedRange(num(f[param.form]));
    const tf = parseTf(f.tf);
    const out: SweepFilter = { kind: f.kind, tfs: [tf === null || tf === coin ? null : tf], axes };
    if (isDirectional(f.kind) && f.above === true) out.above = true;
    return out;
  });
}

export function talvorSeed(form: TalvorForm, common: SeedCommon) {
  const trailing = form.exit_mode === 'trailing';
  const arm = num(form.trail_activation_pct);
  const gap = num(form.trail_distance_pct);
  const linked = trailing ? arm === gap : true;
  const orFixed = (v: number) => fixedRange(v === 0 ? 1 : v);
  return {
    ...common,
    margin: num(form.margin),
    leverage: num(form.leverage),
    reinvest: form.reinvest,
    reinvest_pct: num(form.reinvest_pct),
    filters: seedFilters(form, common.interval),
    axes: {
      orders: steppedRange(num(form.orders), 1),
      coverage_pct: steppedRange(num(form.coverage_pct), 1),
      multiplier_pct: steppedRange(num(form.multiplier_pct), 5),
      grid_shape: form.grid_shape,
      power_coef: form.grid_shape === 'power' ? steppedRange(num(form.power_coef), 0.1) : fixedRange(1),
      log_coef: form.grid_shape === 'offset' ? steppedRange(num(form.log_coef), 0.1) : fixedRange(1),
      exit_mode: form.exit_mode,
      exit_base: form.exit_base,
      tp_pct: trailing ? orFixed(num(form.tp_pct)) : steppedRange(num(form.tp_pct), 0.1),
      trail_linked: linked,
      trail_activation_pct: trailing ? steppedRange(arm, 0.1) : orFixed(arm),
      trail_distance_pct: trailing && !linked ? steppedRange(gap, 0.1) : orFixed(gap),
    },
  };
}

export function korrivaneSeed(form: KorrivaneForm, common: SeedCommon) {
  return {
    strategy: 'korrivane' as const,
    ...common,
    margin: num(form.margin),
    leverage: num(form.leverage),
    axes: {
      sma_period: steppedRange(num(form.kr_sma_period), 10),
      band_pct: steppedRange(num(form.kr_band_pct), 0.1),
      stop_pct: steppedRange(num(form.kr_stop_pct), 0.5),
      sides: [form.kr_sides],
      candle_types: [form.kr_candles],
      line_types: [form.kr_line_type],
      first_entry: form.kr_first_entry,
    },
    targets: form.kr_targets.map((t) => ({ price_pct: num(t.price_pct), size_pct: num(t.size_pct) })),
  };
}
