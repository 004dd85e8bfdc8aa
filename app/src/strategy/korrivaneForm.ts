// The Korrivane strategy's form and its conversions. A Korrivane coin carries
// its own block; the Talvor fields the configuration requires go as neutral
// values.

import { canonicalText, isRecord, numberOf } from './numbers';
import { withoutKey, type NumberField } from './talvorForm';

export type Sides = 'both' | 'long_only' | 'short_only';
export type CandleType = 'heikin_ashi' | 'japanese';
export type LineType = 'sma' | 'hma';
export type FirstEntry = 'flip_only' | 'any_signal';

export const SIDES: readonly Sides[] = ['both', 'long_only', 'short_only'];
export const CANDLE_TYPES: readonly CandleType[] = ['heikin_ashi', 'japanese'];
export const LINE_TYPES: readonly LineType[] = ['sma', 'hma'];
export const FIRST_ENTRIES: readonly FirstEntry[] = ['flip_only', 'any_signal'];

export const korrivaneMaxLeverage = 10;
export const korrivaneMaxTargets = 5;

export interface KorrivaneTarget {
  price_pct: NumberField;
  size_pct: NumberField;
}

export interface KorrivaneForm {
  margin: NumberField;
  leverage: NumberField;
  kr_sma_period: NumberField;
  kr_band_pct: NumberField;
  kr_stop_pct: NumberField;
  kr_sides: Sides;
  kr_candles: CandleType;
  kr_line_type: LineType;
  kr_first_entry: FirstEntry;
  kr_targets: KorrivaneTarget[];
}

export function korrivaneDefaults(): KorrivaneForm {
  return {
    margin: 0,
    leverage: 1,
    kr_sma_period: 200,
    kr_band_pct: 0.7,
    kr_stop_pct: 5,
    kr_sides: 'both',
    kr_candles: 'heikin_ashi',
    kr_line_type: 'sma',
    kr_first_entry: 'flip_only',
    kr_targets: [],
  };
}

const num = (value: unknown): number => numberOf(value) ?? 0;

export interface KorrivaneCoinConfig {
  symbol: string;
  strategy: 'korrivane';
  korrivane: {
    sma_period: number;
    line_type: LineType;
    band_pct: number;
    sides: Sides;
    stop_pct: number;
    candle_type: CandleType;
    first_entry: FirstEntry;
    targets: { price_pct: number; size_pct: number }[];
  };
  [key: string]: unknown;
}

// The configuration the server runs; callers add `interval`.
export function korrivaneCoinConfig(form: KorrivaneForm, symbol: string): KorrivaneCoinConfig {
  return {
    symbol,
    strategy: 'korrivane',
    korrivane: {
      sma_period: num(form.kr_sma_period),
      line_type: form.kr_line_type,
      band_pct: num(form.kr_band_pct),
      sides: form.kr_sides,
      stop_pct: num(form.kr_stop_pct),
      candle_type: form.kr_candles,
      first_entry: form.kr_first_entry,
      targets: form.kr_targets.map((t) => ({ price_pct: num(t.price_pct), size_pct: num(t.size_pct) })),
    },
    margin: num(form.margin),
    leverage: num(form.leverage),
    rsi_period: 0,
    rsi_entry: 0,
    tp_pct: 0,
    adx_period: 0,
    adx_threshold: 0,
    exit_mode: 'fixed',
    trail_activation_pct: 0,
    trail_distance_pct: 0,
    exit_base: 'average',
    orders: 0,
    coverage_pct: 0,
    multiplier_pct: 0,
    log_coef: 0,
    grid_shape: 'offset',
    power_coef: 0,
  };
}

// The parameters a saved Korrivane setting stores. The candle type travels
// beside them, in the setting's own `candle_type`.
export function korrivaneSavedParams(form: KorrivaneForm): Record<string, unknown> {
  const out: Record<string, unknown> = {
    sma_period: num(form.kr_sma_period),
    band_pct: num(form.kr_band_pct),
    stop_pct: num(form.kr_stop_pct),
  };
  if (form.kr_line_type === 'hma') out.kr_line_type = 'hma';
  out.kr_first_entry = form.kr_first_entry;
  out.kr_sides = form.kr_sides;
  out.kr_targets = form.kr_targets.map((t) => ({ price_pct: num(t.price_pct), size_pct: num(t.size_pct) }));
  out.kr_margin = num(form.margin);
  out.kr_leverage = numberOf(form.leverage) ?? 1;
  return out;
}

// The form fields a saved setting sets; the others keep their values.
export function korrivaneFromSavedParams(params: Record<string, unknown>, candles: CandleType): Partial<KorrivaneForm> {
  const out: Partial<KorrivaneForm> = {};
  const set = (field: 'kr_sma_period' | 'kr_band_pct' | 'kr_stop_pct' | 'leverage' | 'margin', key: string) => {
    const n = numberOf(params[key]);
    if (n !== null) out[field] = n;
  };
  set('kr_sma_period', 'sma_period');
  set('kr_band_pct', 'band_pct');
  set('kr_stop_pct', 'stop_pct');
  out.kr_sides = (SIDES as readonly unknown[]).includes(params.kr_sides) ? (params.kr_sides as Sides) : 'both';
  out.kr_candles = candles;
  out.kr_line_type = params.kr_line_type === 'hma' ? 'hma' : 'sma';
  out.kr_first_entry = params.kr_first_entry === 'any_signal' ? 'any_signal' : 'flip_only';
  out.kr_targets = savedTargets(params.kr_targets);
  set('leverage', 'kr_leverage');
  set('margin', 'kr_margin');
  return out;
}

// The stored targets whose two numbers are both there.
export function savedTargets(value: unknown): { price_pct: number; size_pct: number }[] {
  if (!Array.isArray(value)) return [];
  const out: { price_pct: number; size_pct: number }[] = [];
  for (const t of value) {
    if (!isRecord(t)) continue;
    const { price_pct, size_pct } = t;
    if (typeof price_pct === 'number' && Number.isFinite(price_pct) && typeof size_pct === 'number' && Number.isFinite(size_pct)) {
      out.push({ price_pct, size_pct });
    }
  }
  return out;
}

// Whether two saved Korrivane settings are the same apart from the budget.
export function sameKorrivaneSavedParams(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  return canonicalText(withoutKey(a, 'kr_margin')) === canonicalText(withoutKey(b, 'kr_margin'));
}

// The deposit a Korrivane report assumes: ten budgets, at least 1,000.
export function defaultDeposit(margin: number): number {
  return Math.max(1000, margin * 10);
}
