// What the Talvor results need to know of their job: its request (from
// `params_json`), its window and in-sample days, the simulation it ran with,
// its entry cards, and the descriptor the results filters judge it by.

import { marketOf } from '../lib/symbols';
import { readAxesEntry, normalTfs, type SweepFilter } from '../strategy/axesEntry';
import { isListOnly } from '../strategy/filters';
import { isRecord, numberOf, reinvestShare } from '../strategy/numbers';
import { tfMinutes } from '../strategy/timeframes';
import type { LotRules } from '../report/payload';
import type { JobView } from '../stores/sweep';
import { daysBetween } from './resultCells';
import { jobRequest } from './sweepJobs';
import type { FilterJob } from './resultsFilters';

export interface TalvorFacts {
  symbol: string;
  interval: string;
  fromMs: number | null;
  toMs: number | null;
  insampleEnd: number | null;
  spanDays: number | null;
  days: number | null;
  budget: number;
  leverage: number;
  deposit: number | null;
  reinvest: boolean;
  reinvestPct: number;
  exitBase: 'breakeven' | 'average';
  exitMode: 'fixed' | 'trailing';
  trailLinked: boolean;
  gridShape: 'power' | 'offset';
  oosPct: number;
  rowRules: number;
  lot: LotRules | null;
  lotFallback: boolean;
  cards: SweepFilter[];
  perInstance: boolean;
}

function readLot(value: unknown): LotRules | null {
  if (!isRecord(value)) return null;
  const step = numberOf(value.qty_step);
  const min = numberOf(value.min_qty);
  if (step === null || min === null) return null;
  return { qty_step: step, min_qty: min, min_notional: numberOf(value.min_notional) };
}

// Whether the cards can be written with one slot per kind on the coin's interval.
function fitsSlotForm(cards: readonly SweepFilter[]): boolean {
  const kinds = new Set(cards.map((c) => c.kind));
  return kinds.size === cards.length && cards.every((c) => {
    const tfs = normalTfs(c.tfs);
    return tfs.length === 1 && tfs[0] === null && c.above !== true && !isListOnly(c.kind);
  });
}

// The job's cards; a request without entry axes swept one RSI card.
function cardsOf(axes: Record<string, unknown>): SweepFilter[] {
  if (axes.entry !== undefined && axes.entry !== null) return readAxesEntry(axes.entry);
  const range = (value: unknown, def: number) => {
    const r = isRecord(value) ? value : {};
    return { min: numberOf(r.min) ?? def, max: numberOf(r.max) ?? def, step: numberOf(r.step) ?? 1 };
  };
  return [{ kind: 'rsi', tfs: [null], axes: { period: range(axes.rsi_period, 14), entry: range(axes.rsi_entry, 30) } }];
}

const text = (value: unknown, fallback = '') => (typeof value === 'string' ? value : fallback);

export function talvorFacts(job: JobView): TalvorFacts {
  const request = jobRequest(job) ?? {};
  const axes = isRecord(request.axes) ? request.axes : {};
  const stage = isRecord(job.stage_params) ? job.stage_params : {};
  const fromMs = numberOf(job.data_from_ms) ?? numberOf(stage.data_from_ms) ?? numberOf(request.from_ms);
  const toMs = numberOf(request.to_ms) ?? numberOf(job.to_ms);
  const insampleEnd = numberOf(job.insample_to_ms) ?? numberOf(stage.insample_to_ms);
  const deposit = numberOf(request.deposit);
  const cards = cardsOf(axes);
  const pick = (key: string) => axes[key] ?? request[key];
  return {
    symbol: text(request.symbol),
    interval: text(request.interval),
    fromMs,
    toMs,
    insampleEnd,
    spanDays: daysBetween(fromMs, toMs),
    days: daysBetween(fromMs, insampleEnd ?? toMs),
    budget: numberOf(request.margin) ?? numberOf(request.margin_usdt) ?? 0,
    leverage: numberOf(request.leverage) ?? 1,
    deposit: deposit !== null && deposit > 0 ? deposit : null,
    reinvest: request.reinvest === true,
    reinvestPct: reinvestShare(request.reinvest_pct),
    exitBase: pick('exit_base') === 'breakeven' ? 'breakeven' : 'average',
    exitMode: pick('exit_mode') === 'trailing' ? 'trailing' : 'fixed',
    trailLinked: pick('trail_linked') !== false,
    gridShape: pick('grid_shape') === 'power' ? 'power' : 'offset',
    oosPct: numberOf(request.oos_pct) ?? 0,
    rowRules: numberOf(request.row_rules ?? job.row_rules) ?? 0,
    lot: readLot(request.lot ?? job.lot),
    lotFallback: (request.lot_fallback ?? job.lot_fallback) === true,
    cards,
    perInstance: !fitsSlotForm(cards),
  };
}

export function filterJobOf(facts: TalvorFacts): FilterJob {
  return {
    entry: {
      instances: facts.cards.map((c) => {
        const tfs = normalTfs(c.tfs);
        return { kind: c.kind, tfs, tfMs: tfs.map((tf) => (tf === null ? 0 : tfMinutes(tf)! * 60_000)), above: c.above === true };
      }),
      perInstance: facts.perInstance,
    },
    interval: facts.interval,
    exit: facts.exitMode,
    trailLinked: facts.trailLinked,
    gridShape: facts.gridShape,
    oosPct: facts.oosPct,
    days: facts.days ?? 0,
    rowRules: facts.rowRules,
    spot: marketOf(facts.symbol) === 'spot',
    lot: facts.lot !== null,
  };
}

// The first note about rules the job was computed under, as a catalogue key.
export function talvorRulesNote(facts: TalvorFacts, hasRules: boolean): string | null {
  if (!hasRules) return 'sweep.results.old_rules';
  if (facts.leverage > 1 && facts.rowRules < 3) return 'sweep.results.no_liq_rules';
  if (facts.rowRules < 4) return 'sweep.results.no_margin_rules';
  if (facts.reinvest && facts.rowRules < 5) return 'sweep.results.old_reinvest_rules';
  if (facts.rowRules < 6) return 'sweep.results.no_lot_rules';
  if (facts.lotFallback) return 'sweep.results.lot_fallback';
  return null;
}

export function hasRowRules(job: JobView): boolean {
  const request = jobRequest(job) ?? {};
  return numberOf(request.row_rules ?? job.row_rules) !== null;
}
