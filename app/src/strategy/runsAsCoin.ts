// Whether a saved setting is what a running coin trades: the same instrument,
// interval, strategy and parameters. The lab marks such settings as running.

import { baseSymbol, marketOf, perpSymbol } from '../lib/symbols';
import { mergeLegacyAdx, readEntry } from './entry';
import { savedTargets } from './korrivaneForm';
import { isRecord, nearlyEqual, numberOf } from './numbers';
import { readSavedFilters } from './savedFilters';
import { sameFilterSet } from './sameFilters';
import { parseTf } from './timeframes';

export interface SavedSetting {
  symbol: string;
  timeframe: unknown;
  strategy: string;
  candles?: string;
  params?: Record<string, unknown> | null;
}

export interface RunningCoin {
  symbol: string;
  config: Record<string, unknown>;
}

export function settingRunsAsCoin(setting: SavedSetting, coin: RunningCoin): boolean {
  const params = setting.params;
  if (!isRecord(params)) return false;
  if (!sameInstrument(setting.symbol, coin.symbol)) return false;
  const config = coin.config;
  const interval = parseTf(setting.timeframe);
  if (interval === null || interval !== parseTf(config.interval)) return false;
  if ((config.strategy ?? 'talvor') !== setting.strategy) return false;
  return setting.strategy === 'korrivane'
    ? sameKorrivane(params, setting.candles, config)
    : sameTalvor(params, config);
}

function sameInstrument(settingSymbol: string, coinSymbol: string): boolean {
  const market = marketOf(settingSymbol);
  if (market !== marketOf(coinSymbol)) return false;
  if (market === 'spot') return sameName(baseSymbol(settingSymbol), baseSymbol(coinSymbol));
  return sameName(settingSymbol, coinSymbol);
}

// A setting names the instrument as the lab does (its USDT form); the coin as
// its exchange does.
function sameName(settingSymbol: string, coinSymbol: string): boolean {
  const s = settingSymbol.trim().toUpperCase();
  const c = coinSymbol.trim().toUpperCase();
  if (s === c) return true;
  if (c.startsWith('XYZ:') && perpSymbol(coinSymbol) === s) return true;
  return s.endsWith('USDT') && s === c + 'USDT';
}

const close = (a: unknown, b: unknown): boolean => {
  const x = numberOf(a);
  const y = numberOf(b);
  return x !== null && y !== null && nearlyEqual(x, y);
};

function sameKorrivane(params: Record<string, unknown>, candles: string | undefined, config: Record<string, unknown>): boolean {
  const kr = config.korrivane;
  if (!isRecord(kr)) return false;
  if (!close(params.sma_period, kr.sma_period) || !close(params.band_pct, kr.band_pct) || !close(params.stop_pct, kr.stop_pct)) {
    return false;
  }
  if ((params.kr_sides ?? 'both') !== (kr.sides ?? 'both')) return false;
  if (candles !== (kr.candle_type ?? 'japanese')) return false;
  if ((params.kr_line_type ?? 'sma') !== (kr.line_type ?? 'sma')) return false;
  if (params.kr_first_entry !== undefined && params.kr_first_entry !== (kr.first_entry ?? 'flip_only')) return false;
  const mine = savedTargets(params.kr_targets);
  const theirs = Array.isArray(kr.targets) ? kr.targets.filter(isRecord) : [];
  return (
    mine.length === theirs.length &&
    mine.every((t, i) => close(t.price_pct, theirs[i]!.price_pct) && close(t.size_pct, theirs[i]!.size_pct))
  );
}

function sameTalvor(params: Record<string, unknown>, config: Record<string, unknown>): boolean {
  const coinFilters = mergeLegacyAdx(readEntry(config.entry, config), config);
  if (!sameFilterSet(readSavedFilters(params), coinFilters, config.interval)) return false;

  const mode = params.dca_exit_mode === 'trailing' ? 'trailing' : 'fixed';
  if (mode !== (config.exit_mode ?? 'fixed')) return false;
  if (mode === 'trailing') {
    if (!close(params.dca_trail_activation_pct, config.trail_activation_pct)) return false;
    if (!close(params.dca_trail_distance_pct, config.trail_distance_pct)) return false;
  } else if (!close(params.dca_tp_pct, config.tp_pct)) {
    return false;
  }
  const base = params.dca_exit_base === 'breakeven' ? 'breakeven' : 'average';
  if (base !== (config.exit_base ?? 'average')) return false;

  for (const [key, field] of [
    ['dca_orders', 'orders'],
    ['dca_coverage_pct', 'coverage_pct'],
    ['dca_multiplier_pct', 'multiplier_pct'],
  ] as const) {
    if (!close(params[key] ?? 0, config[field])) return false;
  }

  const shape = (numberOf(params.dca_power_coef) ?? 0) !== 0 ? 'power' : 'offset';
  const coinShape = config.grid_shape ?? ((numberOf(config.power_coef) ?? 0) > 0 ? 'power' : 'offset');
  if (shape !== coinShape) return false;
  return shape === 'power'
    ? close(params.dca_power_coef, config.power_coef)
    : close(params.dca_log_coef ?? 1, config.log_coef);
}
