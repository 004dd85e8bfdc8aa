// The Talvor sweep form between openings: written to local storage on every
// change, read back on opening with the forms of older builds converted. A
// value that does not read as what its field holds is dropped for the default,
// so a damaged entry never gives a broken form.

import { isDirectional, isFilterKind, KIND_PARAMS, sortFilters, type FilterKind } from '../strategy/filters';
import { isRecord, numberOf } from '../strategy/numbers';
import { EXIT_BASES } from '../strategy/talvorForm';
import { parseTf, type TfId } from '../strategy/timeframes';
import { readStored, writeStored } from '../lib/storage';
import { daysAgo, isoDay, restoreWindow, today } from './dayWindow';
import { fixed, readRange, type Range } from './sweepRange';
import {
  defaultGapPct,
  fitCardTfs,
  newCard,
  RANGE_AXES,
  sweepDefaults,
  sweepWindowDays,
  type SweepAxes,
  type SweepCard,
  type SweepReq,
} from './talvorSweep';

export const sweepFormKey = 'talvor.sweep.form';
export const sweepFormVersion = 3;

export interface DayRange {
  from_day: string;
  to_day: string;
}

export interface SweepFormState {
  req: SweepReq;
  window: DayRange;
  gapOn: boolean;
  gapPct: number | string;
}

export function defaultWindow(days: number, now = Date.now()): DayRange {
  return { from_day: daysAgo(days, now), to_day: today(now) };
}

export function sweepFormDefaults(symbol: string, interval: string, now = Date.now()): SweepFormState {
  return { req: sweepDefaults(symbol, interval), window: defaultWindow(sweepWindowDays, now), gapOn: true, gapPct: defaultGapPct };
}

export function writeSweepForm(state: SweepFormState, now = Date.now()): void {
  const stored = {
    v: sweepFormVersion,
    req: state.req,
    window: { ...state.window, saved_day: isoDay(now) },
    gapOn: state.gapOn,
    gapPct: state.gapPct,
  };
  writeStored(sweepFormKey, JSON.stringify(stored));
}

export function forgetSweepForm(): void {
  try {
    localStorage.removeItem(sweepFormKey);
  } catch {
    // nothing stored then
  }
}

const isField = (v: unknown) => (typeof v === 'number' && Number.isFinite(v)) || typeof v === 'string';

// A stored window, in either of its forms; none when it does not read.
export function storedWindow(value: unknown, days: unknown, now = Date.now()): DayRange | null {
  if (isRecord(value)) {
    const restored = restoreWindow({ from_day: value.from_day, to_day: value.to_day, saved_day: value.saved_day }, now);
    if (restored) return restored;
  }
  const n = numberOf(days);
  if (typeof days === 'number' && n !== null && n > 0) return defaultWindow(Math.round(n), now);
  return null;
}

function storedAxes(value: unknown, into: SweepAxes): void {
  if (!isRecord(value)) return;
  for (const key of RANGE_AXES) {
    const r = readRange(value[key]);
    if (r) into[key] = r;
  }
  if (value.grid_shape === 'power' || value.grid_shape === 'offset') into.grid_shape = value.grid_shape;
  if (value.exit_mode === 'fixed' || value.exit_mode === 'trailing') into.exit_mode = value.exit_mode;
  if ((EXIT_BASES as readonly unknown[]).includes(value.exit_base)) into.exit_base = value.exit_base as SweepAxes['exit_base'];
  if (typeof value.trail_linked === 'boolean') into.trail_linked = value.trail_linked;
}

// The card axes a stored record gives for its kind, each missing one from the defaults.
function cardAxesOf(kind: FilterKind, value: unknown): Record<string, Range> | undefined {
  if (!isRecord(value)) return undefined;
  const out: Record<string, Range> = {};
  let any = false;
  for (const param of KIND_PARAMS[kind]) {
    const r = readRange(value[param.axis]);
    if (r) {
      out[param.axis] = r;
      any = true;
    }
  }
  return any ? out : undefined;
}

function storedCards(value: unknown): SweepCard[] {
  if (!Array.isArray(value)) return [];
  const out: SweepCard[] = [];
  for (const item of value) {
    if (!isRecord(item) || !isFilterKind(item.kind)) continue;
    const card = newCard(item.kind, cardAxesOf(item.kind, item.axes));
    // An interval this build does not know is dropped, not read as the coin's.
    const tfs = Array.isArray(item.tfs) ? item.tfs.map((tf) => (tf === null ? null : (parseTf(tf) ?? undefined))) : [];
    card.tfs = tfs.filter((tf): tf is TfId | null => tf !== undefined);
    if (card.tfs.length === 0) card.tfs = [null];
    if (isDirectional(item.kind) && item.above === true) card.above = true;
    out.push(card);
  }
  return sortFilters(out);
}

const OLD_KINDS: readonly FilterKind[] = ['rsi', 'stoch', 'sma', 'roc', 'atr_pct', 'dump'];
const OLD_FLAGS: Record<string, FilterKind> = {
  entry_rsi: 'rsi',
  entry_stoch: 'stoch',
  entry_sma: 'sma',
  entry_roc: 'roc',
  entry_atr_pct: 'atr_pct',
  entry_dump: 'dump',
};

// Before the cards, the form kept each kind's ranges under flat keys among
// its axes and a switch per kind.
function oldCards(stored: Record<string, unknown>, req: SweepReq): SweepCard[] {
  const axes = isRecord(stored.axes) ? stored.axes : {};
  for (const kind of OLD_KINDS) {
    const ranges: Record<string, Range> = {};
    for (const param of KIND_PARAMS[kind]) {
      const r = readRange(axes[param.flat]);
      if (r) ranges[param.axis] = r;
    }
    if (Object.keys(ranges).length > 0) req.lastAxes[kind] = { ...newCard(kind).axes, ...ranges };
  }
  const flagsOf = (source: Record<string, unknown>) => Object.keys(OLD_FLAGS).filter((f) => typeof source[f] === 'boolean');
  const source = flagsOf(stored).length > 0 ? stored : axes;
  const cards: SweepCard[] = [];
  if (flagsOf(source).length > 0) {
    for (const [flag, kind] of Object.entries(OLD_FLAGS)) if (source[flag] === true) cards.push(newCard(kind, req.lastAxes[kind]));
  } else {
    cards.push(...req.filters);
  }
  const period = numberOf(stored.adx_period) ?? 0;
  const threshold = numberOf(stored.adx_threshold) ?? 0;
  if (period >= 2 && threshold > 0 && !cards.some((c) => c.kind === 'adx')) {
    cards.push(newCard('adx', { period: fixed(period), threshold: fixed(threshold) }));
  }
  return sortFilters(cards);
}

function storedLastAxes(value: unknown): SweepReq['lastAxes'] {
  const out: SweepReq['lastAxes'] = {};
  if (!isRecord(value)) return out;
  for (const [kind, axes] of Object.entries(value)) {
    if (!isFilterKind(kind)) continue;
    const ranges = cardAxesOf(kind, axes);
    if (ranges) out[kind] = { ...newCard(kind).axes, ...ranges };
  }
  return out;
}

// The form as it was left, the coin and interval always the chart's.
export function readSweepForm(symbol: string, interval: string, now = Date.now()): SweepFormState {
  const state = sweepFormDefaults(symbol, interval, now);
  let parsed: unknown;
  try {
    parsed = JSON.parse(readStored(sweepFormKey) ?? 'null');
  } catch {
    return state;
  }
  if (!isRecord(parsed)) return state;
  const version = parsed.v === undefined ? 1 : parsed.v;
  if (version !== 1 && version !== 2 && version !== 3) return state;
  const stored = isRecord(parsed.req) ? parsed.req : {};
  const req = state.req;

  for (const key of ['margin', 'leverage', 'reinvest_pct', 'min_trade_days', 'oos_pct'] as const) {
    if (key === 'oos_pct' && version < 2) continue;
    if (isField(stored[key])) req[key] = stored[key] as number | string;
  }
  if (isField(stored.deposit) || stored.deposit === null) req.deposit = stored.deposit as number | string | null;
  if (typeof stored.reinvest === 'boolean') req.reinvest = stored.reinvest;
  if (typeof stored.min_gap_pct === 'number' && Number.isFinite(stored.min_gap_pct)) req.min_gap_pct = stored.min_gap_pct;
  storedAxes(stored.axes, req.axes);
  if (version === 3) {
    if (Array.isArray(stored.filters)) req.filters = storedCards(stored.filters);
    req.lastAxes = storedLastAxes(stored.lastAxes);
  } else {
    req.filters = oldCards(stored, req);
  }
  fitCardTfs(req.filters, interval);

  const window = storedWindow(parsed.window, parsed.days ?? stored.days, now);
  if (window) state.window = window;
  if (typeof parsed.gapOn === 'boolean') state.gapOn = parsed.gapOn;
  if (isField(parsed.gapPct) && parsed.gapPct !== 0.000001) state.gapPct = parsed.gapPct as number | string;
  return state;
}
