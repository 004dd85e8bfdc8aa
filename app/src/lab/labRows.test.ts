import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import {
  appendPage,
  entryText,
  exitText,
  fallsBackToPublic,
  lastPageOf,
  perMonthText,
  pctText,
  returnText,
  returnTone,
  rowFromFavorite,
  rowFromLibrary,
  shapeText,
  type Favorite,
  type LabRow,
} from './labRows';

const speak = (locale: 'ru' | 'en') => {
  i18n.global.locale.value = locale;
};
afterEach(() => speak('ru'));

const talvorParams = { rsi_period: 14, rsi_entry: 30, dca_tp_pct: 1.5, dca_orders: 5, dca_coverage_pct: 12, dca_multiplier_pct: 20, dca_log_coef: 1.2, dca_budget_usdt: 1000 };
const favorite = (fields: Partial<Favorite> = {}): Favorite => ({
  favorite_id: 1,
  symbol: 'BTCUSDT',
  strategy_id: 'rsi_mr',
  candle_type: 'japanese',
  timeframe: '15',
  optimization_period_days: 30,
  params: talvorParams,
  snapshotted_net_profit: 250,
  snapshotted_win_rate_pct: 60,
  snapshotted_max_drawdown_pct: 12.34,
  favorited_at: '2026-10-01T10:00:00Z',
  lab_list_id: null,
  ...fields,
});
const row = (fields: Partial<Favorite> = {}) => rowFromFavorite(favorite(fields));

describe('rows from favourites', () => {
  it('a Talvor favourite with 250 net profit on a budget of 1,000 over 30 days makes 25.0% and ≈25.0% a month', () => {
    speak('en');
    const r = row();
    expect([r.money, r.share, r.sharePerMonth, r.moneyPerMonth]).toEqual([250, 25, 25, 250]);
    expect([returnText(r), perMonthText(r), returnTone(r)]).toEqual(['25.0%', '≈25.0%', 'up']);
  });

  it('prefers the current metrics to the snapshot', () => {
    const r = row({ current_net_profit: -50, current_win_rate_pct: 40, current_max_drawdown_pct: 30 });
    expect([r.money, r.winRate, r.drawdown]).toEqual([-50, 40, 30]);
  });

  it.each([
    ['2026-09-04T23:59:59Z', true],
    ['2026-09-05T00:00:00Z', false],
    [null, false],
    ['not a date', false],
  ])('favourited at %s: old model %s', (at, old) => {
    expect(row({ favorited_at: at }).oldModel).toBe(old);
  });

  it('reads a Korrivane favourite: its budget, Heikin-Ashi candles and list', () => {
    const r = row({ strategy_id: 'korrivane', candle_type: 'HA', params: { kr_margin: 200 }, snapshotted_net_profit: 20, lab_list_id: 4 });
    expect([r.strategy, r.candles, r.share, r.listId]).toEqual(['korrivane', 'heikin_ashi', 10, 4]);
  });

  it.each([
    ['no budget', { params: {} }, [null, null, 250]],
    ['no money', { snapshotted_net_profit: null }, [null, null, null]],
    ['no days', { optimization_period_days: 0 }, [25, null, null]],
    ['params not an object', { params: [1, 2] }, [null, null, 250]],
  ] as const)('with %s: share, share a month, money a month', (_, fields, expected) => {
    const r = row(fields as Partial<Favorite>);
    expect([r.share, r.sharePerMonth, r.moneyPerMonth]).toEqual(expected);
  });

  it('reads library entries as Talvor rows with their own figures', () => {
    const r = rowFromLibrary({ favorite_id: 9, symbol: 'ETHUSDT', timeframe: '60', optimization_period_days: 90, params: {}, net_profit: 10, return_pct: 3, return_pct_per_month: 1, win_rate_pct: 50, max_drawdown_pct: 2, is_mine: true });
    expect(r).toMatchObject({ id: 9, strategy: 'talvor', candles: 'japanese', share: 3, sharePerMonth: 1, mine: true, oldModel: false, listId: null });
  });
});

describe('paging', () => {
  const ids = (rows: LabRow[]) => rows.map((r) => r.id);
  it('a further page adds only the rows not shown yet', () => {
    const shown = [row({ favorite_id: 1 }), row({ favorite_id: 2 })];
    const page = [row({ favorite_id: 2 }), row({ favorite_id: 3 }), row({ favorite_id: 3 }), row({ favorite_id: 4 })];
    expect(ids(appendPage(shown, page))).toEqual([1, 2, 3, 4]);
  });

  it.each([
    [{ last_page: 4 }, 4],
    [{}, 1],
    [null, 1],
    [{ last_page: 0 }, 1],
  ])('meta %j gives last page %i', (meta, last) => {
    expect(lastPageOf(meta)).toBe(last);
  });

  it.each([
    [true, 'mine', 'all', 0, true],
    [false, 'mine', 'all', 0, false],
    [true, 'mine', 'none', 0, false],
    [true, 'mine', 3, 0, false],
    [true, 'public', 'all', 0, false],
    [true, 'mine', 'all', 1, false],
  ] as const)('first load %s, scope %s, filter %s, %i rows: falls back %s', (first, scope, filter, rows, expected) => {
    expect(fallsBackToPublic(first, scope, filter, rows)).toBe(expected);
  });
});

describe('cell texts', () => {
  it.each([
    ['no filters', {}, 'циклами'],
    ['flat RSI', { rsi_period: 14, rsi_entry: 30 }, 'RSI\u00a014<30'],
    ['listed filters', { entry_filters: [{ kind: 'sma', period: 50 }, { kind: 'rsi', period: 7, entry: 25.1234567 }] }, 'RSI\u00a07<25.123457 + SMA\u00a050↑'],
  ])('Talvor entry, %s', (_, params, text) => {
    expect(entryText(row({ params }))).toBe(text);
  });

  it.each([
    ['en', { sma_period: 200, band_pct: 0.7 }, 'japanese', 'SMA 200 ±0.7% · reversal only'],
    ['en', { sma_period: 100, band_pct: 1, kr_line_type: 'hma', kr_sides: 'long_only', kr_first_entry: 'any_signal' }, 'HA', 'HMA 100 ±1% · HA · long · any signal'],
    ['ru', { sma_period: 50, band_pct: 0.5, kr_sides: 'short_only' }, 'japanese', 'SMA 50 ±0.5% · шорт · только разворот'],
  ])('%s: Korrivane entry of %j', (locale, params, candles, text) => {
    speak(locale as 'ru' | 'en');
    expect(entryText(row({ strategy_id: 'korrivane', candle_type: candles, params }))).toBe(text);
  });

  it.each([
    ['take', { dca_tp_pct: 1.5 }, '1.5%'],
    ['no take saved', {}, '—'],
    ['take from break-even', { dca_tp_pct: 0.8, dca_exit_base: 'breakeven' }, '0.8% from BE'],
    ['trailing, one value', { dca_exit_mode: 'trailing', dca_trail_activation_pct: 1, dca_trail_distance_pct: 1 }, 'trail 1%'],
    ['trailing, two values', { dca_exit_mode: 'trailing', dca_trail_activation_pct: 2, dca_trail_distance_pct: 0.5, dca_exit_base: 'breakeven' }, 'trail 2/0.5% from BE'],
  ])('Talvor exit, %s', (_, params, text) => {
    speak('en');
    expect(exitText(row({ params }))).toBe(text);
  });

  it.each([
    ['targets and stop', { kr_targets: [{ price_pct: 2, size_pct: 50 }, { price_pct: 4.5, size_pct: 50 }], stop_pct: 5 }, '+2/50% +4.5/50% · stop 5%'],
    ['the stop alone', { stop_pct: 3 }, 'stop 3%'],
  ])('Korrivane exit, %s', (_, params, text) => {
    speak('en');
    expect(exitText(row({ strategy_id: 'korrivane', params }))).toBe(text);
  });

  it.each([
    [{ dca_power_coef: 1.5, dca_log_coef: 0 }, '^1.5'],
    [{ dca_power_coef: 0, dca_log_coef: 1.25 }, '1.25'],
    [{ dca_log_coef: 0.1234567 }, '0.123457'],
    [{}, '—'],
  ])('shape of %j is %s', (params, text) => {
    expect(shapeText(params)).toBe(text);
  });

  it.each([
    ['a loss in share', { snapshotted_net_profit: -12.5 }, '−1.3%', '≈−1.3%', 'down'],
    ['money without a budget', { params: {}, snapshotted_net_profit: 1234.5 }, '1,234.5 USDT', '≈1,234.50 USDT', 'up'],
    ['nothing', { params: {}, snapshotted_net_profit: null }, '—', '—', ''],
  ])('result, %s', (_, fields, total, month, toneOf) => {
    speak('en');
    const r = row(fields as Partial<Favorite>);
    expect([returnText(r), perMonthText(r), returnTone(r)]).toEqual([total, month, toneOf]);
  });

  it('writes percentages with one decimal and a true minus', () => {
    speak('en');
    expect([pctText(61.25), pctText(-3), pctText(null)]).toEqual(['61.3%', '−3.0%', '—']);
  });
});
