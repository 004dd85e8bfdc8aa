// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  defaultDeposit,
  korrivaneCoinConfig,
  korrivaneDefaults,
  korrivaneFromSavedParams,
  korrivaneSavedParams,
  sameKorrivaneSavedParams,
  type KorrivaneForm,
} from './korrivaneForm';

const form = (extra: Partial<KorrivaneForm> = {}): KorrivaneForm => ({ ...korrivaneDefaults(), ...extra });

describe('korrivaneCoinConfig', () => {
  it('carries its own block and neutral Talvor values', () => {
    expect(korrivaneCoinConfig(form({ margin: 100, leverage: '3', kr_targets: [{ price_pct: 2, size_pct: '50' }, { price_pct: 'x', size_pct: 50 }] }), 'SOLUSDT')).toStrictEqual({
      symbol: 'SOLUSDT',
      strategy: 'korrivane',
      korrivane: {
        sma_period: 200,
        line_type: 'sma',
        band_pct: 0.7,
        sides: 'both',
        stop_pct: 5,
        candle_type: 'heikin_ashi',
        first_entry: 'flip_only',
        targets: [
          { price_pct: 2, size_pct: 50 },
          { price_pct: 0, size_pct: 50 },
        ],
      },
      margin: 100,
      leverage: 3,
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
    });
  });
});

describe('saved Korrivane settings', () => {
  it.each<[string, Partial<KorrivaneForm>, Record<string, unknown>]>([
    [
      'the defaults: the SMA line is not written',
      { margin: 50 },
      { sma_period: 200, band_pct: 0.7, stop_pct: 5, kr_first_entry: 'flip_only', kr_sides: 'both', kr_targets: [], kr_margin: 50, kr_leverage: 1 },
    ],
    [
      'an HMA line, targets, an unreadable leverage',
      { kr_line_type: 'hma', kr_sides: 'long_only', kr_first_entry: 'any_signal', leverage: '', kr_targets: [{ price_pct: 1, size_pct: 30 }] },
      {
        sma_period: 200,
        band_pct: 0.7,
        stop_pct: 5,
        kr_line_type: 'hma',
        kr_first_entry: 'any_signal',
        kr_sides: 'long_only',
        kr_targets: [{ price_pct: 1, size_pct: 30 }],
        kr_margin: 0,
        kr_leverage: 1,
      },
    ],
  ])('%s', (_, fields, expected) => {
    const params = korrivaneSavedParams(form(fields));
    expect(params).toStrictEqual(expected);
    expect(Object.keys(params)).toEqual(Object.keys(expected));
  });

  it('reads back what it wrote, with the candles the setting names', () => {
    const f = form({ margin: 80, leverage: 4, kr_sma_period: 100, kr_line_type: 'hma', kr_sides: 'short_only', kr_first_entry: 'any_signal', kr_targets: [{ price_pct: 1.5, size_pct: 40 }] });
    expect({ ...korrivaneDefaults(), ...korrivaneFromSavedParams(korrivaneSavedParams(f), 'japanese') }).toEqual({ ...f, kr_candles: 'japanese' });
  });

  it.each<[string, Record<string, unknown>, Partial<KorrivaneForm>]>([
    ['unknown sides read as both', { kr_sides: 'sideways' }, { kr_sides: 'both' }],
    ['targets without both numbers are dropped', { kr_targets: [{ price_pct: 1, size_pct: 20 }, { price_pct: 2 }, { price_pct: '3', size_pct: 10 }, 'x'] }, { kr_targets: [{ price_pct: 1, size_pct: 20 }] }],
    ['an absent period keeps the form value', {}, { kr_sma_period: 200 }],
  ])('%s', (_, params, expected) => {
    expect({ ...korrivaneDefaults(), ...korrivaneFromSavedParams(params, 'heikin_ashi') }).toMatchObject(expected);
  });

  it('compares apart from the budget', () => {
    const a = korrivaneSavedParams(form({ margin: 10 }));
    expect(sameKorrivaneSavedParams(a, korrivaneSavedParams(form({ margin: 900 })))).toBe(true);
    expect(sameKorrivaneSavedParams(a, korrivaneSavedParams(form({ margin: 10, kr_stop_pct: 4 })))).toBe(false);
  });
});

describe('defaultDeposit', () => {
  it.each([
    [50, 1000],
    [100, 1000],
    [250, 2500],
  ])('a budget of %s assumes %s', (margin, deposit) => {
    expect(defaultDeposit(margin)).toBe(deposit);
  });
});
