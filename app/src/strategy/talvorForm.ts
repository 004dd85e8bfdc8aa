// The Talvor strategy's form, which the start dialog, the report and the sweep
// forms share, and its conversions to the server's coin configuration and to
// the parameters of saved settings.

import { legacyRsiPair, mergeLegacyAdx, writeEntry, type EntryJson } from './entry';
import { isFilterKind, newFilter, sortFilters, type FormFilter } from './filters';
import { canonicalText, isRecord, numberOf, reinvestShare } from './numbers';
import { readSavedFilters, writeSavedFilters } from './savedFilters';
import { parseTf } from './timeframes';

export type ExitMode = 'fixed' | 'trailing';
export type ExitBase = 'breakeven' | 'average';
export type GridShape = 'power' | 'offset';

export const EXIT_BASES: readonly ExitBase[] = ['breakeven', 'average'];

// Numbers are held as typed: a number, or text while the user edits it.
export type NumberField = number | string;

export interface TalvorForm {
  margin: NumberField;
  leverage: NumberField;
  filters: FormFilter[];
  exit_mode: ExitMode;
  exit_base: ExitBase;
  tp_pct: NumberField;
  trail_activation_pct: NumberField;
  trail_distance_pct: NumberField;
  orders: NumberField;
  coverage_pct: NumberField;
  multiplier_pct: NumberField;
  log_coef: NumberField;
  grid_shape: GridShape;
  power_coef: NumberField;
  reinvest: boolean;
  reinvest_pct: NumberField;
}

export const NUMERIC_FIELDS = [
  'margin',
  'leverage',
  'orders',
  'coverage_pct',
  'multiplier_pct',
  'log_coef',
  'power_coef',
  'tp_pct',
  'trail_activation_pct',
  'trail_distance_pct',
] as const;
export type NumericField = (typeof NUMERIC_FIELDS)[number];
export type FormNumbers = Record<NumericField, number>;

export function talvorDefaults(): TalvorForm {
  return {
    margin: 0,
    leverage: 1,
    filters: [newFilter('sma')],
    exit_mode: 'fixed',
    exit_base: 'breakeven',
    tp_pct: 1,
    trail_activation_pct: 1.2,
    trail_distance_pct: 1.2,
    orders: 5,
    coverage_pct: 10,
    multiplier_pct: 0,
    log_coef: 1,
    grid_shape: 'power',
    power_coef: 1,
    reinvest: false,
    reinvest_pct: 100,
  };
}

export function formNumbers(form: TalvorForm): FormNumbers {
  const out = {} as FormNumbers;
  for (const field of NUMERIC_FIELDS) out[field] = numberOf(form[field]) ?? 0;
  return out;
}

export interface TalvorCoinConfig {
  symbol: string;
  strategy: 'talvor';
  entry: EntryJson;
  rsi_period: number;
  rsi_entry: number;
  adx_period: 0;
  adx_threshold: 0;
  reinvest_pct: number;
  [key: string]: unknown;
}

// The configuration the server runs; callers add `interval`. The grid shape
// decides which coefficient counts: the other one is sent as 0.
export function toCoinConfig(form: TalvorForm, numbers: FormNumbers, symbol: string): TalvorCoinConfig {
  const { filters, ...fields } = form;
  const power = form.grid_shape === 'power';
  return {
    ...fields,
    ...numbers,
    entry: writeEntry(filters),
    strategy: 'talvor',
    ...legacyRsiPair(filters),
    log_coef: power ? 0 : numbers.log_coef,
    power_coef: power ? numbers.power_coef : 0,
    reinvest_pct: reinvestShare(form.reinvest_pct),
    adx_period: 0,
    adx_threshold: 0,
    symbol,
  };
}

// The parameters a saved setting stores, in the order the account site has
// always seen them.
export function toSavedParams(form: TalvorForm, numbers: FormNumbers, coinTf: unknown): Record<string, unknown> {
  const trailing = form.exit_mode === 'trailing';
  const out: Record<string, unknown> = { ...writeSavedFilters(form.filters, coinTf) };
  out.dca_tp_pct = trailing ? 0 : numbers.tp_pct;
  if (trailing) {
    out.dca_exit_mode = 'trailing';
    out.dca_trail_activation_pct = numbers.trail_activation_pct;
    out.dca_trail_distance_pct = numbers.trail_distance_pct;
  }
  if (form.exit_base === 'breakeven') out.dca_exit_base = 'breakeven';
  out.dca_orders = numbers.orders;
  out.dca_coverage_pct = numbers.coverage_pct;
  out.dca_multiplier_pct = numbers.multiplier_pct;
  if (form.grid_shape === 'power') {
    out.dca_power_coef = numbers.power_coef;
    out.dca_log_coef = 0;
  } else {
    out.dca_log_coef = numbers.log_coef;
  }
  out.dca_budget_usdt = numbers.margin;
  return out;
}

const SAVED_NUMBERS: readonly [string, NumericField][] = [
  ['dca_tp_pct', 'tp_pct'],
  ['dca_orders', 'orders'],
  ['dca_coverage_pct', 'coverage_pct'],
  ['dca_multiplier_pct', 'multiplier_pct'],
  ['dca_log_coef', 'log_coef'],
  ['dca_power_coef', 'power_coef'],
  ['dca_trail_activation_pct', 'trail_activation_pct'],
  ['dca_trail_distance_pct', 'trail_distance_pct'],
  ['dca_budget_usdt', 'margin'],
];

// The form fields a saved setting sets; the others keep their values.
export function fromSavedParams(params: Record<string, unknown>): Partial<TalvorForm> {
  const out: Partial<TalvorForm> = {};
  for (const [key, field] of SAVED_NUMBERS) {
    const n = numberOf(params[key]);
    if (n !== null) out[field] = n;
  }
  out.exit_mode = params.dca_exit_mode === 'trailing' ? 'trailing' : 'fixed';
  out.exit_base = params.dca_exit_base === 'breakeven' ? 'breakeven' : 'average';
  out.grid_shape = (numberOf(params.dca_power_coef) ?? 0) !== 0 ? 'power' : 'offset';
  out.filters = readSavedFilters(params);
  return out;
}

// Takes a preset's filters (its own list, else the ones its saved parameters
// describe) and the choices that settings from before those choices existed
// imply. Gives a new form.
export function adoptPreset(form: TalvorForm, preset: Record<string, unknown>): TalvorForm {
  const out: TalvorForm = { ...form };
  const listed = preset.filters;
  out.filters = Array.isArray(listed)
    ? mergeLegacyAdx(sortFilters(listed.filter(isPresetFilter).map(copyFilter)), preset)
    : readSavedFilters(preset);
  if (preset.grid_shape === undefined) out.grid_shape = (numberOf(preset.power_coef) ?? 0) > 0 ? 'power' : 'offset';
  if (preset.exit_base === undefined) out.exit_base = 'average';
  return out;
}

function isPresetFilter(f: unknown): f is Record<string, unknown> {
  return isRecord(f) && isFilterKind(f.kind);
}

function copyFilter(f: Record<string, unknown>): FormFilter {
  return { ...(f as FormFilter), tf: parseTf(f.tf) };
}

// Whether two saved settings are the same apart from the budget.
export function sameSavedParams(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  return canonicalText(withoutKey(a, 'dca_budget_usdt')) === canonicalText(withoutKey(b, 'dca_budget_usdt'));
}

export function withoutKey(params: Record<string, unknown>, key: string): Record<string, unknown> {
  const { [key]: _dropped, ...rest } = params;
  return rest;
}
