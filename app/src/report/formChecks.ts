// What stops a report from running: fields that hold no number, and values
// the server would refuse. Each check gives the text the sidebar shows, or
// empty when nothing is wrong.

import { formatNumber } from '../i18n/format';
import { t } from '../i18n';
import { filterListProblem, missingNumbers, rangeProblemText } from '../strategy/filterTexts';
import { talvorRangeProblem } from '../strategy/formLimits';
import { korrivaneMaxLeverage, korrivaneMaxTargets, type KorrivaneForm } from '../strategy/korrivaneForm';
import { numberOf } from '../strategy/numbers';
import type { TalvorForm } from '../strategy/talvorForm';

const unread = (value: unknown) => numberOf(value) === null;

// The labels of the fields that do not read as numbers, in the form's order.
export function talvorUnfinished(form: TalvorForm, interval: string): string[] {
  const out: string[] = [];
  const check = (value: unknown, label: string) => unread(value) && out.push(t(`report.field.${label}`));
  check(form.margin, 'margin');
  check(form.leverage, 'leverage');
  check(form.orders, 'orders');
  check(form.coverage_pct, 'coverage');
  check(form.multiplier_pct, 'multiplier');
  if (form.grid_shape === 'power') check(form.power_coef, 'power');
  else check(form.log_coef, 'offset');
  if (form.exit_mode === 'trailing') {
    check(form.trail_activation_pct, 'trail_arm');
    check(form.trail_distance_pct, 'trail_gap');
  } else {
    check(form.tp_pct, 'tp');
  }
  return [...out, ...missingNumbers(form.filters, interval)];
}

export function korrivaneUnfinished(form: KorrivaneForm): string[] {
  const out: string[] = [];
  const check = (value: unknown, label: string) => unread(value) && out.push(t(`report.field.${label}`));
  check(form.margin, 'margin');
  check(form.leverage, 'leverage');
  check(form.kr_sma_period, 'period');
  check(form.kr_band_pct, 'band');
  check(form.kr_stop_pct, 'stop');
  form.kr_targets.forEach((target, i) => {
    if (unread(target.price_pct) || unread(target.size_pct)) out.push(t('report.field.target', { no: i + 1 }));
  });
  return out;
}

export function unfinishedText(labels: readonly string[]): string {
  return labels.length === 0 ? '' : t('report.run.fill_numbers', { list: labels.join(', ') });
}

// Talvor: the form's ranges (leverage up to the general maximum, since the
// report knows no instrument), then the filter list as a whole.
export function talvorProblem(form: TalvorForm, interval: string): string {
  const range = talvorRangeProblem(form);
  if (range) {
    if (range.filter) return rangeProblemText(range, interval);
    return t('start.problem.range', {
      field: t(`report.field.${range.field}`),
      min: formatNumber(range.min),
      max: formatNumber(range.max),
    });
  }
  return filterListProblem(form.filters, interval);
}

// Korrivane in the report: a stop of 0 runs without a stop, which the start
// dialog forbids but a backtest may show.
export function korrivaneProblem(form: KorrivaneForm): string {
  const leverage = numberOf(form.leverage) ?? 0;
  if (leverage < 1 || leverage > korrivaneMaxLeverage) return t('report.run.kr_leverage', { max: korrivaneMaxLeverage });
  if ((numberOf(form.kr_sma_period) ?? 0) < 2) return t('report.run.kr_period');
  if ((numberOf(form.kr_band_pct) ?? 0) < 0) return t('report.run.kr_band');
  if ((numberOf(form.kr_stop_pct) ?? 0) < 0) return t('report.run.kr_stop');
  if (form.kr_targets.length > korrivaneMaxTargets) return t('report.run.kr_targets_many', { max: korrivaneMaxTargets });
  let previous = 0;
  let total = 0;
  for (const [i, target] of form.kr_targets.entries()) {
    const price = numberOf(target.price_pct) ?? 0;
    const size = numberOf(target.size_pct) ?? 0;
    if (price <= 0 || size <= 0) return t('report.run.kr_target_zero', { no: i + 1 });
    if (i > 0 && price <= previous) return t('report.run.kr_target_order', { no: i + 1 });
    previous = price;
    total += size;
  }
  if (total > 100.0001) return t('report.run.kr_targets_over', { total: formatNumber(Math.round(total)) });
  return '';
}

// The fee reserve a position keeps on each side of a trade.
export const FEE_RATE = 0.00055;

// The least account on which every order of the setting can be placed: a
// Talvor grid needs its budget; a Korrivane position its margin plus the fees
// of entering and leaving at full leverage (one fewer side for long only).
export function minDeposit(strategy: 'talvor' | 'korrivane', form: TalvorForm | KorrivaneForm): number {
  const budget = numberOf(form.margin) ?? 0;
  if (strategy === 'talvor') return budget;
  const leverage = Math.max(numberOf(form.leverage) ?? 1, 1);
  const shorts = (form as KorrivaneForm).kr_sides !== 'long_only' ? 1 : -1;
  return budget * (1 + (2 * leverage + shorts) * FEE_RATE);
}
