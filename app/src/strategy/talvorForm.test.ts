// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { newFilter, type FormFilter } from './filters';
import { sameFilterSet } from './sameFilters';
import {
  adoptPreset,
  formNumbers,
  fromSavedParams,
  sameSavedParams,
  talvorDefaults,
  toCoinConfig,
  toSavedParams,
  type TalvorForm,
} from './talvorForm';

const form = (extra: Partial<TalvorForm> = {}): TalvorForm => ({ ...talvorDefaults(), ...extra });

describe('talvorDefaults', () => {
  it('gives a fresh form each time', () => {
    const a = talvorDefaults();
    a.filters.push(newFilter('rsi'));
    expect(talvorDefaults().filters).toEqual([newFilter('sma')]);
  });
});

describe('toCoinConfig', () => {
  it('sends the defaults with the power shape', () => {
    const f = form();
    expect(toCoinConfig(f, formNumbers(f), 'BTCUSDT')).toStrictEqual({
      margin: 0,
      leverage: 1,
      exit_mode: 'fixed',
      exit_base: 'breakeven',
      tp_pct: 1,
      trail_activation_pct: 1.2,
      trail_distance_pct: 1.2,
      orders: 5,
      coverage_pct: 10,
      multiplier_pct: 0,
      log_coef: 0,
      grid_shape: 'power',
      power_coef: 1,
      reinvest: false,
      reinvest_pct: 100,
      entry: { sma: { period: 50 } },
      strategy: 'talvor',
      rsi_period: 0,
      rsi_entry: 0,
      adx_period: 0,
      adx_threshold: 0,
      symbol: 'BTCUSDT',
    });
  });

  it.each<[string, Partial<TalvorForm>, Record<string, unknown>]>([
    ['the offset shape sends its coefficient and no power', { grid_shape: 'offset', log_coef: 2, power_coef: 1.5 }, { log_coef: 2, power_coef: 0 }],
    ['typed text becomes numbers', { margin: '250', orders: '7', leverage: 'x' }, { margin: 250, orders: 7, leverage: 0 }],
    ['the reinvested share is whole and at most 100', { reinvest: true, reinvest_pct: '150' }, { reinvest: true, reinvest_pct: 100 }],
    ['the first RSI filter gives the legacy pair', { filters: [newFilter('sma'), { ...newFilter('rsi'), period: 7, entry_below: 25 }] }, { rsi_period: 7, rsi_entry: 25 }],
  ])('%s', (_, fields, expected) => {
    const f = form(fields);
    expect(toCoinConfig(f, formNumbers(f), 'ETHUSDT')).toMatchObject(expected);
  });

  it('uses the numbers it is given over the form', () => {
    const f = form({ margin: 100 });
    expect(toCoinConfig(f, { ...formNumbers(f), margin: 40 }, 'X').margin).toBe(40);
  });
});

describe('toSavedParams', () => {
  it.each<[string, Partial<TalvorForm>, Record<string, unknown>]>([
    [
      'the defaults',
      { margin: 100 },
      { sma_period: 50, dca_tp_pct: 1, dca_exit_base: 'breakeven', dca_orders: 5, dca_coverage_pct: 10, dca_multiplier_pct: 0, dca_power_coef: 1, dca_log_coef: 0, dca_budget_usdt: 100 },
    ],
    [
      'a trailing exit from the average with the offset shape',
      { exit_mode: 'trailing', exit_base: 'average', grid_shape: 'offset', log_coef: 1.5, filters: [] },
      {
        dca_tp_pct: 0,
        dca_exit_mode: 'trailing',
        dca_trail_activation_pct: 1.2,
        dca_trail_distance_pct: 1.2,
        dca_orders: 5,
        dca_coverage_pct: 10,
        dca_multiplier_pct: 0,
        dca_log_coef: 1.5,
        dca_budget_usdt: 0,
      },
    ],
  ])('%s', (_, fields, expected) => {
    const f = form(fields);
    const params = toSavedParams(f, formNumbers(f), '15');
    expect(params).toStrictEqual(expected);
    expect(Object.keys(params)).toEqual(Object.keys(expected));
  });
});

describe('fromSavedParams', () => {
  // What a saved setting does not hold keeps the form's value when read back
  // onto the same form; `changed` is what saving does change.
  it.each<[string, Partial<TalvorForm>, Partial<TalvorForm>]>([
    ['the defaults', { margin: 500 }, { log_coef: 0 }],
    [
      'trailing from the average',
      { exit_mode: 'trailing', exit_base: 'average', trail_activation_pct: 2, trail_distance_pct: 0.5, margin: 10 },
      { tp_pct: 0, log_coef: 0 },
    ],
    ['the offset shape', { grid_shape: 'offset', log_coef: 0.8, orders: 12, coverage_pct: 30, multiplier_pct: 15 }, {}],
    [
      'filters of every form',
      { filters: [newFilter('rsi'), { ...newFilter('stoch'), tf: '60' }, { ...newFilter('adx'), above: true }, newFilter('adx')] },
      { log_coef: 0 },
    ],
  ])('gives back the form it was saved from: %s', (_, fields, changed) => {
    const f = form(fields);
    const { filters, ...back } = { ...f, ...fromSavedParams(toSavedParams(f, formNumbers(f), '15')) };
    const { filters: saved, ...want } = f;
    expect(back).toEqual({ ...want, ...changed });
    expect(sameFilterSet(filters, saved, '15')).toBe(true);
  });

  it('reads old settings without the newer keys', () => {
    expect(fromSavedParams({ dca_tp_pct: '1.5', dca_log_coef: 1, rsi_period: 14, rsi_entry: 30 })).toEqual({
      tp_pct: 1.5,
      log_coef: 1,
      exit_mode: 'fixed',
      exit_base: 'average',
      grid_shape: 'offset',
      filters: [newFilter('rsi')],
    });
  });
});

describe('adoptPreset', () => {
  const base = form({ grid_shape: 'power', exit_base: 'breakeven' });

  it.each<[string, Record<string, unknown>, Partial<TalvorForm>]>([
    [
      'a preset list, sorted, with the legacy ADX pair',
      { filters: [newFilter('sma'), { ...newFilter('rsi'), tf: '60m' }], adx_period: 10, adx_threshold: 30, grid_shape: 'power', exit_base: 'breakeven' },
      { filters: [{ ...newFilter('rsi'), tf: '60' }, newFilter('sma'), { kind: 'adx', tf: null, period: 10, threshold: 30 }] },
    ],
    ['saved parameters', { rsi_period: 9, rsi_entry: 25, grid_shape: 'power', exit_base: 'breakeven' }, { filters: [{ ...newFilter('rsi'), period: 9, entry_below: 25 }] }],
    ['no shape and a power coefficient: power', { filters: [], power_coef: 1.2 }, { filters: [], grid_shape: 'power', exit_base: 'average' }],
    ['no shape and no power coefficient: offset', { filters: [], power_coef: 0 }, { filters: [], grid_shape: 'offset', exit_base: 'average' }],
  ])('%s', (_, preset, expected) => {
    expect(adoptPreset(base, preset)).toEqual({ ...base, ...expected });
  });

  it('copies the preset filters', () => {
    const preset = { filters: [newFilter('sma')] };
    const adopted = adoptPreset(base, preset);
    adopted.filters[0]!.period = 10;
    expect(preset.filters[0]!.period).toBe(50);
  });
});

describe('sameSavedParams', () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>, boolean]>([
    ['a different budget', { dca_orders: 5, dca_budget_usdt: 100 }, { dca_budget_usdt: 900, dca_orders: 5 }, true],
    ['a different value', { dca_orders: 5 }, { dca_orders: 6 }, false],
    ['nested keys in another order', { entry_filters: [{ kind: 'rsi', period: 7 }] }, { entry_filters: [{ period: 7, kind: 'rsi' }] }, true],
    ['a key only one has', { dca_orders: 5 }, { dca_orders: 5, dca_exit_base: 'breakeven' }, false],
  ])('%s', (_, a, b, same) => {
    expect(sameSavedParams(a, b)).toBe(same);
  });
});

describe('sameFilterSet', () => {
  const rsi = newFilter('rsi');
  it.each<[string, FormFilter[], FormFilter[], boolean]>([
    ['order and repeats do not count', [newFilter('sma'), rsi, rsi], [rsi, newFilter('sma')], true],
    ['the coin interval spelt out', [{ ...rsi, tf: '15' }], [rsi], true],
    ['another interval', [{ ...rsi, tf: '60' }], [rsi], false],
    ['another direction', [{ ...newFilter('adx'), above: true }], [newFilter('adx')], false],
    ['rounding of saved numbers', [{ ...newFilter('macd'), hist_below_pct: 0.1 + 0.2 }], [{ ...newFilter('macd'), hist_below_pct: 0.3 }], true],
    ['another value', [{ ...rsi, period: 15 }], [rsi], false],
    ['one more filter', [rsi, newFilter('dump')], [rsi], false],
    ['two empty lists', [], [], true],
  ])('%s', (_, a, b, same) => {
    expect(sameFilterSet(a, b, '15')).toBe(same);
  });
});
