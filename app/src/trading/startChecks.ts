// What blocks the start button, in the order the footer names it: fields that
// hold no number, no budget, a value out of range, the filter list, the
// Korrivane rules, and a first order below the exchange's minimum.
import { t } from '../i18n';
import { formatNumber } from '../i18n/format';
import { filterRangeProblem } from '../strategy/filterLimits';
import { filterListProblem, missingNumbers, rangeProblemText } from '../strategy/filterTexts';
import { korrivaneMaxLeverage } from '../strategy/korrivaneForm';
import { numberOf } from '../strategy/numbers';
import { hasPrice, type GridPreview, type InstrumentView } from './instrument';
import type { StartForm, Strategy } from './startForm';

export const MARGIN_MAX = 100_000_000;
export const TALVOR_LEVERAGE_MAX = 200;

export interface CheckInput {
  form: StartForm;
  strategy: Strategy;
  instrument: InstrumentView | null;
  preview: GridPreview | null;
  quote: string;
}

type Field = [label: string, value: unknown];

// The labels of the numeric fields that do not read as numbers.
export function missingFields({ form, strategy }: CheckInput): string[] {
  const label = (key: string) => t(`start.label.${key}`);
  let fields: Field[];
  if (strategy === 'korrivane') {
    fields = [
      [label('budget'), form.margin],
      [label('leverage'), form.leverage],
      [label('period'), form.kr_sma_period],
      [label('buffer'), form.kr_band_pct],
      [label('stop'), form.kr_stop_pct],
    ];
  } else {
    fields = [
      [label('budget'), form.margin],
      [label('leverage'), form.leverage],
      [label('orders'), form.orders],
      [label('coverage'), form.coverage_pct],
      [label('multiplier'), form.multiplier_pct],
      form.grid_shape === 'power' ? [label('power'), form.power_coef] : [label('offset'), form.log_coef],
    ];
    if (form.exit_mode === 'trailing') fields.push([label('trail_arm'), form.trail_activation_pct], [label('trail_gap'), form.trail_distance_pct]);
    else fields.push([label('tp'), form.tp_pct]);
  }
  const out = fields.filter(([, v]) => numberOf(v) === null).map(([l]) => l);
  if (strategy === 'talvor') out.push(...missingNumbers(form.filters, form.interval));
  return out;
}

interface Range {
  field: string;
  value: number;
  min: number;
  max: number;
}

function firstOutside(ranges: Range[]): Range | null {
  return ranges.find((r) => !(r.value >= r.min && r.value <= r.max)) ?? null;
}

function rangeText(r: Range, interval: string): string {
  return rangeProblemText({ field: r.field, min: r.min, max: r.max }, interval);
}

function talvorRange({ form, instrument }: CheckInput): string {
  const n = (v: unknown) => numberOf(v) ?? 0;
  const maxLeverage = instrument?.max_leverage && instrument.max_leverage > 0 ? instrument.max_leverage : TALVOR_LEVERAGE_MAX;
  const ranges: Range[] = [
    { field: 'margin', value: n(form.margin), min: 0.01, max: MARGIN_MAX },
    { field: 'leverage', value: n(form.leverage), min: 1, max: maxLeverage },
    { field: 'orders', value: Math.round(n(form.orders)), min: 1, max: 100 },
  ];
  if (Math.round(n(form.orders)) > 1) {
    ranges.push(
      { field: 'coverage', value: n(form.coverage_pct), min: 0.01, max: 99 },
      { field: 'multiplier', value: n(form.multiplier_pct), min: 0, max: 1000 },
      form.grid_shape === 'power'
        ? { field: 'power', value: n(form.power_coef), min: 0.1, max: 2.9 }
        : { field: 'offset', value: n(form.log_coef), min: 0.01, max: 100 },
    );
  }
  if (form.exit_mode === 'trailing') {
    ranges.push(
      { field: 'trail_arm', value: n(form.trail_activation_pct), min: 0.01, max: 1000 },
      { field: 'trail_gap', value: n(form.trail_distance_pct), min: 0.01, max: 1000 },
    );
  } else {
    ranges.push({ field: 'tp', value: n(form.tp_pct), min: 0.01, max: 1000 });
  }
  const out = firstOutside(ranges);
  if (out) return rangeText(out, form.interval);
  const filter = filterRangeProblem(form.filters);
  return filter ? rangeProblemText(filter, form.interval) : '';
}

function korrivaneRange({ form, instrument }: CheckInput): string {
  const n = (v: unknown) => numberOf(v) ?? 0;
  const listed = instrument?.max_leverage && instrument.max_leverage > 0 ? instrument.max_leverage : korrivaneMaxLeverage;
  const maxLeverage = Math.min(listed, korrivaneMaxLeverage);
  const ranges: Range[] = [];
  if (n(form.leverage) > maxLeverage) ranges.push({ field: 'leverage', value: n(form.leverage), min: 1, max: maxLeverage });
  ranges.push(
    { field: 'margin', value: n(form.margin), min: 0.01, max: MARGIN_MAX },
    { field: 'stop', value: n(form.kr_stop_pct), min: 0.01, max: 100 },
    { field: 'band', value: n(form.kr_band_pct), min: 0, max: 100 },
  );
  const out = firstOutside(ranges);
  return out ? rangeText(out, form.interval) : '';
}

function korrivaneRules({ form }: CheckInput): string {
  const n = (v: unknown) => numberOf(v) ?? 0;
  const leverage = n(form.leverage);
  if (leverage < 1 || leverage > korrivaneMaxLeverage) return t('start.problem.leverage', { max: korrivaneMaxLeverage });
  if (!(n(form.kr_stop_pct) > 0)) return t('start.kr.stop_required');
  let previous = 0;
  let shares = 0;
  for (const [i, target] of form.kr_targets.entries()) {
    const distance = numberOf(target.price_pct);
    const share = numberOf(target.size_pct);
    if (distance === null || share === null || !(distance > 0) || !(share > 0)) return t('start.kr.target_fill', { no: i + 1 });
    if (i > 0 && !(distance > previous)) return t('start.kr.target_order', { no: i + 1 });
    previous = distance;
    shares += share;
  }
  if (shares > 100.0001) return t('start.kr.targets_over', { share: Math.round(shares) });
  if (n(form.kr_sma_period) < 2) return t('start.kr.period_min');
  if (n(form.kr_band_pct) < 0) return t('start.kr.band_negative');
  return '';
}

const EPS = 1e-9;
const floorTo = (q: number, step: number) => (step > 0 ? step * Math.floor(q / step + EPS) : q);
const ceilTo = (q: number, step: number) => (step > 0 ? step * Math.ceil(q / step - EPS) : q);

// The smallest budget whose first order the exchange accepts, or none when the
// first order is fine (or cannot be judged).
export function firstOrderMinimum({ form, strategy, instrument, preview }: CheckInput): number | null {
  const margin = numberOf(form.margin) ?? 0;
  if (!hasPrice(instrument) || !(margin > 0)) return null;
  const leverage = Math.max(numberOf(form.leverage) ?? 1, 1);
  const price = instrument.last_price;
  const step = instrument.qty_step ?? 0;
  const minQty = instrument.min_order_qty ?? 0;
  const minNotional = instrument.min_notional ?? 0;
  let factor: number;
  if (strategy === 'korrivane') {
    const q = floorTo((margin * leverage) / price, step);
    if (q > 0 && q >= minQty && q * price >= minNotional) return null;
    factor = 1;
  } else {
    if (!preview || preview.base_placeable || !(preview.base_cost > 0)) return null;
    factor = preview.total / preview.base_cost;
  }
  const q = ceilTo(Math.max(minQty, minNotional > 0 ? minNotional / price : 0), step);
  const budget = ((q * price) / leverage) * factor * 1.02;
  return Math.ceil(budget * 100 - EPS) / 100;
}

// The first problem that blocks the start, or empty.
export function blockingProblem(input: CheckInput): string {
  const missing = missingFields(input);
  if (missing.length > 0) return t('start.fill_numbers', { fields: missing.join(', ') });
  if (!((numberOf(input.form.margin) ?? 0) > 0)) return t('start.no_budget');
  const korrivane = input.strategy === 'korrivane';
  const range = korrivane ? korrivaneRange(input) : talvorRange(input);
  if (range) return range;
  if (!korrivane) {
    const list = filterListProblem(input.form.filters, input.form.interval);
    if (list) return list;
  } else {
    const rules = korrivaneRules(input);
    if (rules) return rules;
  }
  const min = firstOrderMinimum(input);
  if (min !== null) return t('start.first_order', { min: formatNumber(min, { maximumFractionDigits: 2 }), quote: input.quote });
  return '';
}
