// The Talvor sweep form's model: its defaults, its filter cards with their
// intervals, the axes it sends (to count and to start), and what stops it.

import { writeAxesEntry, type AxesEntryJson, type SweepFilter } from '../strategy/axesEntry';
import { filterLimit, KIND_PARAMS, kindOrder, type FilterKind } from '../strategy/filters';
import { numberOf, reinvestShare } from '../strategy/numbers';
import type { ExitBase, ExitMode, GridShape, NumberField } from '../strategy/talvorForm';
import { parseTf, tfMinutes, tfOrder, TF_IDS, type TfId } from '../strategy/timeframes';
import { marketOf, normalizeSymbol } from '../lib/symbols';
import { defaultHoldoutPct } from '../stores/sweep';
import { copyRange, fixed, rangeCount, rangeNumbers, span, type Range } from './sweepRange';

export type WindowMode = 'lite' | 'pro';

// A filter of the sweep; a null among `tfs` is the coin's own interval.
export interface SweepCard {
  id: number;
  kind: FilterKind;
  tfs: (TfId | null)[];
  axes: Record<string, Range>;
  above?: boolean;
}

export interface SweepAxes {
  tp_pct: Range;
  orders: Range;
  coverage_pct: Range;
  multiplier_pct: Range;
  log_coef: Range;
  grid_shape: GridShape;
  power_coef: Range;
  exit_mode: ExitMode;
  exit_base: ExitBase;
  trail_activation_pct: Range;
  trail_distance_pct: Range;
  trail_linked: boolean;
}

export const RANGE_AXES = [
  'tp_pct',
  'orders',
  'coverage_pct',
  'multiplier_pct',
  'log_coef',
  'power_coef',
  'trail_activation_pct',
  'trail_distance_pct',
] as const;
export type RangeAxis = (typeof RANGE_AXES)[number];

export interface SweepReq {
  symbol: string;
  interval: string;
  filters: SweepCard[];
  lastAxes: Partial<Record<FilterKind, Record<string, Range>>>;
  min_gap_pct: number;
  margin: NumberField;
  leverage: NumberField;
  deposit: NumberField | null;
  reinvest: boolean;
  reinvest_pct: NumberField;
  min_trade_days: NumberField | null;
  oos_pct: NumberField | null;
  axes: SweepAxes;
}

// The kinds a user may add, in the order of the buttons; MACD arrives only
// with a seed or a stored form.
export const ADDABLE_KINDS: readonly FilterKind[] = ['rsi', 'stoch', 'sma', 'roc', 'atr_pct', 'adx', 'dump', 'turtle'];

export const defaultGapPct = 0.001;
export const sweepWindowDays = 180;
export const minWindowDays = 7;
export const keptLimit = 500_000_000;
export const powerBounds = { min: 0.1, max: 2.9 };

export function defaultCardAxes(kind: FilterKind): Record<string, Range> {
  switch (kind) {
    case 'rsi':
      return { period: fixed(14), entry: span(20, 40, 1) };
    case 'macd':
      return { fast: fixed(12), slow: fixed(26), signal: fixed(9), hist_below_pct: fixed(0.1) };
    case 'stoch':
      return { k_period: fixed(14), smooth: fixed(3), entry: span(10, 30, 5) };
    case 'sma':
      return { period: span(10, 100, 10) };
    case 'roc':
      return { period: fixed(9), entry_below: span(-1, 0, 0.1) };
    case 'atr_pct':
      return { period: fixed(14), entry_below: span(0.1, 2, 0.1) };
    case 'dump':
      return { drop_pct: span(1, 15, 1) };
    case 'turtle':
      return { period: fixed(200), inner_amp: span(4, 8, 0.4) };
    case 'adx':
      return { period: fixed(14), threshold: span(15, 35, 5) };
  }
}

export function defaultAxes(): SweepAxes {
  return {
    tp_pct: span(0.5, 3, 0.1),
    orders: span(8, 14, 1),
    coverage_pct: span(25, 35, 5),
    multiplier_pct: span(15, 60, 5),
    log_coef: span(1, 2, 0.1),
    grid_shape: 'power',
    power_coef: span(1, 2.5, 0.1),
    exit_mode: 'fixed',
    exit_base: 'breakeven',
    trail_activation_pct: span(0.5, 3, 0.1),
    trail_distance_pct: span(0.5, 3, 0.1),
    trail_linked: true,
  };
}

let nextCardId = 1;
export function newCard(kind: FilterKind, axes?: Record<string, Range>): SweepCard {
  const base = defaultCardAxes(kind);
  const own: Record<string, Range> = {};
  for (const key of Object.keys(base)) own[key] = copyRange(axes?.[key] ?? base[key]!);
  return { id: nextCardId++, kind, tfs: [null], axes: own };
}

export function sweepDefaults(symbol: string, interval: string): SweepReq {
  return {
    symbol: normalizeSymbol(symbol),
    interval,
    filters: [newCard('sma')],
    lastAxes: {},
    min_gap_pct: defaultGapPct,
    margin: 10_000,
    leverage: 1,
    deposit: null,
    reinvest: false,
    reinvest_pct: 100,
    min_trade_days: 0,
    oos_pct: defaultHoldoutPct,
    axes: defaultAxes(),
  };
}

// A card of the kind, from the axes of the last one removed, inserted after
// every card whose kind comes no later, so the cards stay grouped by kind.
export function addCard(req: SweepReq, kind: FilterKind): void {
  if (req.filters.length >= filterLimit) return;
  const card = newCard(kind, req.lastAxes[kind]);
  let at = 0;
  req.filters.forEach((c, i) => {
    if (kindOrder(c.kind) <= kindOrder(kind)) at = i + 1;
  });
  req.filters.splice(at, 0, card);
}

export function removeCard(req: SweepReq, id: number): void {
  const at = req.filters.findIndex((c) => c.id === id);
  if (at < 0) return;
  const [card] = req.filters.splice(at, 1);
  const axes: Record<string, Range> = {};
  for (const [key, r] of Object.entries(card!.axes)) axes[key] = copyRange(r);
  req.lastAxes[card!.kind] = axes;
}

const tfSort = (a: TfId | null, b: TfId | null) => (a === null ? -1 : b === null ? 1 : tfOrder(a) - tfOrder(b));

// Whether a filter of the kind may sit on `tf` of a coin on `coinTf`: any
// other interval for DUMP's look-back, else a larger whole multiple.
function otherTfFits(kind: FilterKind, tf: TfId, coinTf: TfId | null): boolean {
  if (tf === coinTf) return false;
  if (kind === 'dump') return true;
  const own = tfMinutes(tf);
  const coin = tfMinutes(coinTf);
  return own !== null && coin !== null && own >= coin && own % coin === 0;
}

// The chips a card offers: the coin's own first, then the intervals that fit,
// plus any the card already holds.
export function tfChoices(card: SweepCard, interval: string): (TfId | null)[] {
  const coin = parseTf(interval);
  const out: (TfId | null)[] = [null];
  for (const tf of TF_IDS) if (otherTfFits(card.kind, tf, coin) || card.tfs.includes(tf)) out.push(tf);
  return out;
}

// Turns an interval on or off; the last one stays.
export function toggleTf(card: SweepCard, tf: TfId | null): void {
  const has = card.tfs.includes(tf);
  if (has && card.tfs.length === 1) return;
  const next = has ? card.tfs.filter((x) => x !== tf) : [...card.tfs, tf];
  card.tfs = [...new Set(next)].sort(tfSort);
}

// After the coin's interval changed: each card keeps only the intervals that
// still fit, else the coin's own.
export function fitCardTfs(cards: SweepCard[], interval: string): void {
  const coin = parseTf(interval);
  for (const card of cards) {
    const kept = card.tfs.filter((tf) => tf === null || otherTfFits(card.kind, tf, coin));
    card.tfs = kept.length > 0 ? [...new Set(kept)].sort(tfSort) : [null];
  }
}

export function cardCombos(card: SweepCard, mode: WindowMode): number {
  let n = 1;
  for (const r of Object.values(card.axes)) n *= rangeCount(r);
  return mode === 'pro' ? n * card.tfs.length : n;
}

// The shape in effect: the lite window always sweeps the power shape.
export function effectiveShape(req: SweepReq, mode: WindowMode): GridShape {
  return mode === 'lite' ? 'power' : req.axes.grid_shape;
}

export function effectiveGap(mode: WindowMode, gapOn: boolean, gapPct: NumberField): number {
  if (mode === 'lite') return defaultGapPct;
  const n = numberOf(gapPct);
  return gapOn && n !== null && n !== 0 ? n : 0;
}

export function isSpot(req: SweepReq): boolean {
  return marketOf(req.symbol) === 'spot';
}

export function effectiveLeverage(req: SweepReq, mode: WindowMode): number {
  if (mode === 'lite' || isSpot(req)) return 1;
  return numberOf(req.leverage) ?? NaN;
}

// The deposit counts only in the full window, for a perpetual, above 0.
export function effectiveDeposit(req: SweepReq, mode: WindowMode): number | null {
  if (mode !== 'pro' || isSpot(req)) return null;
  const n = numberOf(req.deposit);
  return n !== null && n > 0 ? n : null;
}

function sweepFilters(req: SweepReq, mode: WindowMode): SweepFilter[] {
  return req.filters.map((card) => {
    const axes: SweepFilter['axes'] = {};
    for (const param of KIND_PARAMS[card.kind]) {
      const r = card.axes[param.axis];
      axes[param.axis] = r ? rangeNumbers(r) : { min: param.def, max: param.def, step: 1 };
    }
    const filter: SweepFilter = { kind: card.kind, tfs: mode === 'lite' ? [null] : [...card.tfs], axes };
    if (card.above === true) filter.above = true;
    return filter;
  });
}

export interface RequestAxes {
  [key: string]: unknown;
  entry: AxesEntryJson;
}

// The axes as the server reads them: the form's, the shape in effect, the
// plain RSI pair the request still requires, and the filters as entry axes.
export function requestAxes(req: SweepReq, mode: WindowMode): RequestAxes {
  const out: Record<string, unknown> = {};
  for (const key of RANGE_AXES) out[key] = rangeNumbers(req.axes[key]);
  out.grid_shape = effectiveShape(req, mode);
  out.exit_mode = req.axes.exit_mode;
  out.exit_base = req.axes.exit_base;
  out.trail_linked = req.axes.trail_linked;
  const rsi = req.filters.find((c) => c.kind === 'rsi');
  out.rsi_period = rsi ? rangeNumbers(rsi.axes.period!) : rangeNumbers(fixed(14));
  out.rsi_entry = rsi ? rangeNumbers(rsi.axes.entry!) : rangeNumbers(span(20, 40, 1));
  return { ...out, entry: writeAxesEntry(sweepFilters(req, mode)) };
}

// The ranges the trading and exit groups show, in their order, with the
// limits the server holds them to; the power is checked on its own.
export function groupAxes(req: SweepReq, mode: WindowMode): RangeAxis[] {
  const out: RangeAxis[] = [];
  if (req.axes.exit_mode === 'fixed') out.push('tp_pct');
  else {
    out.push('trail_activation_pct');
    if (!req.axes.trail_linked) out.push('trail_distance_pct');
  }
  out.push('orders', 'coverage_pct', 'multiplier_pct');
  out.push(effectiveShape(req, mode) === 'power' ? 'power_coef' : 'log_coef');
  return out;
}

export const AXIS_LIMITS: Partial<Record<RangeAxis, { field: string; min: number; max: number }>> = {
  orders: { field: 'orders', min: 1, max: 100 },
  coverage_pct: { field: 'coverage', min: 0.01, max: 99 },
  multiplier_pct: { field: 'multiplier', min: 0, max: 1000 },
  log_coef: { field: 'offset', min: 0.01, max: 100 },
  tp_pct: { field: 'tp', min: 0.01, max: 1000 },
  trail_activation_pct: { field: 'trail_arm', min: 0.01, max: 1000 },
  trail_distance_pct: { field: 'trail_gap', min: 0.01, max: 1000 },
};

// The card bounds the server holds entry ranges to.
const CARD_LIMITS: Partial<Record<FilterKind, { axis: string; field: string; min: number; max: number; above?: [number, number] }[]>> = {
  rsi: [
    { axis: 'period', field: 'rsi_period', min: 2, max: 500 },
    { axis: 'entry', field: 'rsi_below', min: 0, max: 100 },
  ],
  turtle: [
    { axis: 'period', field: 'turtle_period', min: 2, max: 500 },
    { axis: 'inner_amp', field: 'turtle_amp', min: 0.1, max: 50 },
  ],
  adx: [
    { axis: 'period', field: 'adx_entry_period', min: 2, max: 500 },
    { axis: 'threshold', field: 'adx_entry', min: 0.01, max: 100, above: [0, 99.99] },
  ],
};

// What the form's problem is, as data; the view turns it into words.
export type FormProblem =
  | { kind: 'range'; field: string; min: number; max: number; card?: SweepCard }
  | { kind: 'holdout' }
  | { kind: 'max_trade' }
  | { kind: 'too_many_filters'; count: number }
  | { kind: 'tf_not_multiple'; card: SweepCard };

function outside(r: Range, min: number, max: number): boolean {
  const lo = numberOf(r.min);
  const hi = numberOf(r.max);
  if (lo === null || hi === null) return false;
  return lo < min || lo > max || hi < min || hi > max;
}

export function formProblem(req: SweepReq, mode: WindowMode): FormProblem | null {
  const margin = numberOf(req.margin);
  if (margin === null || !(margin > 0)) return { kind: 'range', field: 'margin', min: 0.01, max: 100_000_000 };
  const leverage = effectiveLeverage(req, mode);
  if (!(leverage >= 1 && leverage <= 200)) return { kind: 'range', field: 'leverage', min: 1, max: 200 };
  const oos = numberOf(req.oos_pct) ?? 0;
  if (oos < 0 || oos > 60) return { kind: 'holdout' };
  if ((numberOf(req.min_trade_days) ?? 0) < 0) return { kind: 'max_trade' };
  for (const axis of groupAxes(req, mode)) {
    const limit = AXIS_LIMITS[axis];
    if (limit && outside(req.axes[axis], limit.min, limit.max)) return { kind: 'range', ...limit };
  }
  const slotsFit =
    new Set(req.filters.map((c) => c.kind)).size === req.filters.length &&
    req.filters.every((c) => c.tfs.length === 1 && c.tfs[0] === null && c.above !== true && c.kind !== 'turtle' && c.kind !== 'adx');
  if (req.filters.length > filterLimit && !slotsFit) return { kind: 'too_many_filters', count: req.filters.length };
  for (const card of req.filters) {
    for (const limit of CARD_LIMITS[card.kind] ?? []) {
      const [min, max] = card.above === true && limit.above ? limit.above : [limit.min, limit.max];
      const r = card.axes[limit.axis];
      if (r && outside(r, min, max)) return { kind: 'range', field: limit.field, min, max, card };
    }
  }
  const coin = parseTf(req.interval);
  if (mode === 'pro') {
    const wrong = req.filters.find((c) => c.tfs.some((tf) => tf !== null && !otherTfFits(c.kind, tf, coin)));
    if (wrong) return { kind: 'tf_not_multiple', card: wrong };
  }
  return null;
}

// Whether some axis walks more values than the server takes.
export function axisTooFine(req: SweepReq, mode: WindowMode, limit: number): boolean {
  const ranges = [...groupAxes(req, mode).map((a) => req.axes[a]), ...req.filters.flatMap((c) => Object.values(c.axes))];
  return ranges.some((r) => rangeCount(r) > limit);
}

// The power axis of the power shape lies within its bounds at both ends.
export function powerInRange(req: SweepReq, mode: WindowMode): boolean {
  if (effectiveShape(req, mode) !== 'power') return true;
  const lo = numberOf(req.axes.power_coef.min);
  const hi = numberOf(req.axes.power_coef.max);
  return lo !== null && hi !== null && lo >= powerBounds.min && hi <= powerBounds.max && lo <= powerBounds.max && hi >= powerBounds.min;
}

export function depositBelowMargin(req: SweepReq, mode: WindowMode): boolean {
  const deposit = effectiveDeposit(req, mode);
  const margin = numberOf(req.margin);
  return deposit !== null && margin !== null && deposit < margin;
}

export interface StartFields {
  from_ms: number;
  to_ms: number;
  minGapPct: number;
}

// The request `daemon_sweep_start` sends. The form's own lists travel along
// and the command ignores them.
export function startRequest(req: SweepReq, mode: WindowMode, fields: StartFields): Record<string, unknown> {
  return {
    ...req,
    symbol: normalizeSymbol(req.symbol),
    leverage: effectiveLeverage(req, mode),
    adx_period: 0,
    adx_threshold: 0,
    reinvest: mode === 'lite' ? false : req.reinvest,
    reinvest_pct: reinvestShare(req.reinvest_pct),
    margin: numberOf(req.margin) ?? NaN,
    min_trade_days: numberOf(req.min_trade_days) ?? 0,
    oos_pct: numberOf(req.oos_pct) ?? 0,
    axes: requestAxes(req, mode),
    from_ms: fields.from_ms,
    to_ms: fields.to_ms,
    min_gap_pct: fields.minGapPct,
    deposit: effectiveDeposit(req, mode),
  };
}

// Whether the form as it stands needs the full window to be seen.
export function needsPro(req: SweepReq): boolean {
  const leverage = numberOf(req.leverage) ?? 1;
  return (
    (leverage > 1 && !isSpot(req)) ||
    req.reinvest ||
    req.axes.grid_shape !== 'power' ||
    req.filters.some((c) => c.tfs.some((tf) => tf !== null))
  );
}
