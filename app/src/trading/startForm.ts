// The start dialog's one form, holding both strategy families' fields, as it
// opens (the charted coin, the defaults, then a preset on top) and as it is
// sent (the configuration of the chosen family).
import { normalizeSymbol } from '../lib/symbols';
import { newFilter } from '../strategy/filters';
import { korrivaneCoinConfig, korrivaneDefaults, type KorrivaneForm } from '../strategy/korrivaneForm';
import { isRecord, numberOf } from '../strategy/numbers';
import { adoptPreset, formNumbers, talvorDefaults, toCoinConfig, type NumberField, type TalvorForm } from '../strategy/talvorForm';

export type Strategy = 'talvor' | 'korrivane';
export type StartForm = TalvorForm & KorrivaneForm & { symbol: string; interval: string };

export interface OpenedForm {
  form: StartForm;
  strategy: Strategy;
  // The budget the preset was measured on, for a new coin whose budget starts empty.
  measuredBudget: number | null;
}

const FORM_KEYS = new Set<string>([...Object.keys(talvorDefaults()), ...Object.keys(korrivaneDefaults()), 'symbol', 'interval']);

export function openingForm(symbol: string, interval: string, preset: Record<string, unknown> | null, edit: boolean): OpenedForm {
  let form: StartForm = { ...talvorDefaults(), ...korrivaneDefaults(), symbol, interval };
  const p = preset ?? {};
  for (const [key, value] of Object.entries(p)) {
    if (FORM_KEYS.has(key) && key !== 'filters' && key !== 'kr_targets') (form as unknown as Record<string, unknown>)[key] = value;
  }
  form.kr_targets = (Array.isArray(p.kr_targets) ? p.kr_targets : [])
    .filter(isRecord)
    .map((x) => ({ price_pct: x.price_pct as NumberField, size_pct: x.size_pct as NumberField }));
  form.filters = [newFilter('sma')];
  let measuredBudget: number | null = null;
  if (!edit) {
    measuredBudget = numberOf(p.margin);
    form.margin = 0;
  }
  if (preset) form = { ...form, ...adoptPreset(form, preset) } as StartForm;
  return { form, strategy: p.strategy === 'korrivane' ? 'korrivane' : 'talvor', measuredBudget };
}

export function coinConfig(form: StartForm, strategy: Strategy): Record<string, unknown> {
  const symbol = normalizeSymbol(form.symbol);
  if (strategy === 'korrivane') return { ...korrivaneCoinConfig(form, symbol), interval: form.interval };
  const { symbol: _s, interval, ...talvor } = form;
  const { kr_sma_period: _a, kr_band_pct: _b, kr_stop_pct: _c, kr_sides: _d, kr_candles: _e, kr_line_type: _f, kr_first_entry: _g, kr_targets: _h, ...rest } =
    talvor;
  return { ...toCoinConfig(rest, formNumbers(rest), symbol), interval };
}
