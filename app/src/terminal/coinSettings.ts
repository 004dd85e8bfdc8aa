// A running or stored coin's configuration read back as a list of labelled
// settings for the coin settings view, and as a start-dialog preset for
// starting it again or changing it.
import { t } from '../i18n';
import { readEntry } from '../strategy/entry';
import { KIND_NAMES, type FormFilter } from '../strategy/filters';
import { dumpWindow, ownTf } from '../strategy/filterTexts';
import { isRecord, numberOf, reinvestShare } from '../strategy/numbers';
import { timeframeLabel } from '../lib/timeframes';

export interface SettingItem {
  label: string;
  value: string;
  tf?: string;
}

const short = (value: unknown): string => {
  const n = numberOf(value);
  return n === null ? '—' : String(Number(n.toFixed(6)) + 0);
};

function korrivaneItems(config: Record<string, unknown>): SettingItem[] {
  const kr = isRecord(config.korrivane) ? config.korrivane : {};
  const sides = kr.sides === 'long_only' ? 'sides_long' : kr.sides === 'short_only' ? 'sides_short' : 'sides_both';
  const targets = (Array.isArray(kr.targets) ? kr.targets : []).filter(isRecord);
  return [
    { label: t('tabs.config.strategy'), value: 'OSTEL Korrivane' },
    {
      label: t('tabs.config.line'),
      value: t('tabs.config.line_value', { type: String(kr.line_type ?? 'sma').toUpperCase(), period: short(kr.sma_period) }),
    },
    { label: t('tabs.config.buffer'), value: `±${short(kr.band_pct)}%` },
    { label: t('tabs.config.sides'), value: t(`tabs.config.${sides}`) },
    { label: t('tabs.config.stop'), value: t('tabs.config.stop_value', { pct: short(kr.stop_pct) }) },
    {
      label: t('tabs.config.targets'),
      value:
        targets.length === 0
          ? t('tabs.config.targets_none')
          : targets.map((x) => t('tabs.config.target', { price: short(x.price_pct), size: short(x.size_pct) })).join(', '),
    },
    { label: t('tabs.config.candles'), value: kr.candle_type === 'heikin_ashi' ? 'Heikin Ashi' : t('tabs.config.candles_plain') },
    { label: t('tabs.config.buffer_logic'), value: t(kr.first_entry === 'any_signal' ? 'tabs.config.buffer_any' : 'tabs.config.buffer_flip') },
    { label: t('tabs.config.exit'), value: t('tabs.config.exit_korrivane') },
  ];
}

function filterValue(f: FormFilter, coinTf: unknown): string {
  const v = (key: string) => short(f[key]);
  switch (f.kind) {
    case 'rsi':
      return numberOf(f.entry_below) === 100 ? t('tabs.config.rsi_open') : t('tabs.config.rsi', { period: v('period'), entry: v('entry_below') });
    case 'macd':
      return t('tabs.config.macd', { fast: v('fast'), slow: v('slow'), signal: v('signal'), hist: v('hist_below_pct') });
    case 'stoch':
      return t('tabs.config.stoch', { k: v('k_period'), smooth: v('smooth'), entry: v('entry_below') });
    case 'sma':
      return t('tabs.config.sma', { period: v('period') });
    case 'roc':
      return t('tabs.config.roc', { period: v('period'), entry: v('entry_below') });
    case 'atr_pct':
      return t(f.above === true ? 'tabs.config.atr_above' : 'tabs.config.atr', { period: v('period'), entry: v('entry_below') });
    case 'dump':
      return ownTf(f, coinTf) === null
        ? t('tabs.config.dump', { pct: v('drop_pct') })
        : t('tabs.config.dump_window', { pct: v('drop_pct'), window: dumpWindow(f.tf) });
    case 'turtle':
      return t('tabs.config.turtle', { period: v('period'), amp: v('inner_amp') });
    case 'adx':
      return t(f.above === true ? 'tabs.config.adx_above' : 'tabs.config.adx', { period: v('period'), entry: v('threshold') });
  }
}

function talvorItems(config: Record<string, unknown>): SettingItem[] {
  const items: SettingItem[] = [
    {
      label: t('tabs.config.reinvest'),
      value: config.reinvest === true ? t('tabs.config.reinvest_on', { pct: reinvestShare(config.reinvest_pct) }) : t('tabs.config.reinvest_off'),
    },
  ];
  const coinTf = config.interval;
  const filters = readEntry(config.entry, config);
  if (filters.length === 0) items.push({ label: t('tabs.config.entry'), value: t('tabs.config.no_filters') });
  for (const f of filters) {
    const own = ownTf(f, coinTf);
    const item: SettingItem = { label: KIND_NAMES[f.kind], value: filterValue(f, coinTf) };
    if (own !== null && f.kind !== 'dump') item.tf = timeframeLabel(own);
    items.push(item);
  }
  const arm = numberOf(config.trail_activation_pct);
  const gap = numberOf(config.trail_distance_pct);
  let exit: string;
  if (config.exit_mode !== 'trailing') exit = t('tabs.config.take_profit', { pct: short(config.tp_pct) });
  else if (arm === gap) exit = t('tabs.config.trail_even', { pct: short(arm) });
  else exit = t('tabs.config.trail', { arm: short(arm), gap: short(gap) });
  const power = config.grid_shape === 'power' || (config.grid_shape === undefined && (numberOf(config.power_coef) ?? 0) > 0);
  items.push(
    { label: t('tabs.config.exit'), value: exit },
    { label: t('tabs.config.exit_base'), value: t(`start.exit_base.${config.exit_base === 'breakeven' ? 'breakeven' : 'average'}`) },
    { label: t('tabs.config.orders'), value: short(config.orders) },
    { label: t('tabs.config.coverage'), value: `${short(config.coverage_pct)}%` },
    { label: t('tabs.config.multiplier'), value: `${short(config.multiplier_pct)}%` },
    power
      ? { label: t('tabs.config.power'), value: short(config.power_coef) }
      : { label: t('tabs.config.offset'), value: short(config.log_coef) },
  );
  return items;
}

export function settingItems(config: Record<string, unknown>): SettingItem[] {
  return config.strategy === 'korrivane' ? korrivaneItems(config) : talvorItems(config);
}

// A start-dialog preset from a stored configuration: every field but the
// entry and Korrivane blocks and the legacy RSI pair, the filters read from
// the entry, and the Korrivane block spelt as the form's fields.
export function presetFromConfig(config: Record<string, unknown>, symbol: string): Record<string, unknown> {
  const { entry, korrivane, rsi_period: _p, rsi_entry: _e, ...rest } = config;
  const preset: Record<string, unknown> = {
    ...rest,
    symbol,
    strategy: config.strategy === 'korrivane' ? 'korrivane' : 'talvor',
    filters: readEntry(entry, config),
  };
  if (preset.strategy === 'korrivane') {
    const kr = isRecord(korrivane) ? korrivane : {};
    preset.kr_sma_period = kr.sma_period;
    preset.kr_band_pct = kr.band_pct;
    preset.kr_sides = kr.sides;
    preset.kr_stop_pct = kr.stop_pct;
    preset.kr_candles = kr.candle_type ?? 'japanese';
    preset.kr_line_type = kr.line_type ?? 'sma';
    preset.kr_first_entry = kr.first_entry ?? 'flip_only';
    preset.kr_targets = (Array.isArray(kr.targets) ? kr.targets : []).filter(isRecord).map((x) => ({ ...x }));
  }
  return preset;
}
