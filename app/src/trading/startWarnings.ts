// What the start dialog warns about without blocking, and what it previews:
// the grid's crowding and dropped add-ons, a budget above the free balance,
// the Korrivane position and stop at the current price and targets below the
// exchange minimum, and the facts of a position found on the exchange.
import { t } from '../i18n';
import { formatNumber } from '../i18n/format';
import { tickDecimals } from '../market/priceDecimals';
import { numberOf } from '../strategy/numbers';
import { hasPrice, type GridPreview, type InstrumentView } from './instrument';
import type { StartForm } from './startForm';

export const CROWD_PCT = 0.1;
const money = (n: number) => formatNumber(n, { minimumFractionDigits: 0, maximumFractionDigits: 2 });

// Levels within 0.1 % of the entry, and levels that round to the price before them.
export function crowdingWarning(preview: GridPreview, lastPrice: number | null): string {
  const near = preview.levels.filter((l) => l.drawdown_pct < CROWD_PCT).length;
  if (near < 3) return '';
  let same = 0;
  let previous = lastPrice;
  for (const l of preview.levels) {
    if (typeof l.price !== 'number') continue;
    if (previous !== null && l.price === previous) same++;
    else previous = l.price;
  }
  const tail = same > 0 ? ` ${t('start.crowded_same')}` : '';
  return t('start.crowded', { near, total: preview.levels.length, pct: CROWD_PCT, tail });
}

export function droppedAddsWarning(preview: GridPreview, instrument: InstrumentView | null, quote: string): string {
  if (!instrument || !preview.base_placeable) return '';
  const kept = preview.levels.filter((l) => l.placeable).length;
  if (kept === preview.levels.length) return '';
  return t('start.dropped_adds', {
    kept,
    total: preview.levels.length,
    effective: (preview.effective ?? 0).toFixed(2),
    planned: preview.total.toFixed(2),
    quote,
  });
}

export interface FreeBalanceWarning {
  head: string;
  text: string;
}

// A new Talvor coin whose budget exceeds what the account has free.
export function freeBalanceWarning(budget: number, free: number | null): FreeBalanceWarning | null {
  if (!(budget > 0) || free === null || !(budget - free > 1e-9)) return null;
  const max = free >= 100 ? Math.floor(free) : Math.floor(free * 100) / 100;
  return {
    head: t('start.free_short', { free: money(free), budget: money(budget) }),
    text: t('start.free_fix', { gap: money(budget - free), max: money(max) }),
  };
}

export interface KorrivanePreview {
  size: string;
  stop: string;
  targets: string[];
}

export function korrivanePreview(form: StartForm, instrument: InstrumentView | null, quote: string): KorrivanePreview {
  const margin = numberOf(form.margin) ?? 0;
  const leverage = Math.max(numberOf(form.leverage) ?? 1, 1);
  const stopPct = numberOf(form.kr_stop_pct) ?? 0;
  const decimals = instrument?.price_tick && instrument.price_tick > 0 ? tickDecimals(instrument.price_tick) : 2;
  const out: KorrivanePreview = { size: t('start.kr.size_none'), stop: '', targets: [] };
  if (!hasPrice(instrument)) return out;
  const price = instrument.last_price;
  if (margin > 0) out.size = t('start.kr.size', { qty: ((margin * leverage) / price).toFixed(4), price: price.toFixed(decimals) });
  out.stop = t('start.kr.stop_at', {
    long: (price * (1 - stopPct / 100)).toFixed(decimals),
    short: (price * (1 + stopPct / 100)).toFixed(decimals),
  });
  const minimum = instrument.min_notional ?? 0;
  if (!(minimum > 0) || !(margin > 0)) return out;
  const exposure = margin * leverage;
  const longs = form.kr_sides !== 'short_only';
  const shorts = form.kr_sides !== 'long_only';
  for (const [i, target] of form.kr_targets.entries()) {
    const s = (numberOf(target.size_pct) ?? 0) / 100;
    const d = (numberOf(target.price_pct) ?? 0) / 100;
    if (!(s > 0)) continue;
    const costs = [...(longs ? [exposure * s * (1 + d)] : []), ...(shorts ? [exposure * s * (1 - d)] : [])];
    const cost = Math.min(...costs);
    if (!(cost < minimum)) continue;
    const head = t('start.kr.target_min', {
      no: i + 1,
      price: numberOf(target.price_pct) ?? 0,
      size: numberOf(target.size_pct) ?? 0,
      cost: money(cost),
      min: money(minimum),
    });
    const factor = shorts ? 1 - d : 1 + d;
    out.targets.push(
      factor > 0 ? t('start.target_needs_budget', { head, amount: money(minimum / (s * factor * leverage)), quote }) : head,
    );
  }
  return out;
}

export interface AdoptFacts {
  facts: string;
  overBudget: boolean;
}

// The position a `position_exists` refusal found, and whether it outgrows the budget.
export function adoptFacts(params: Record<string, unknown> | undefined, budget: number, leverage: number, quote: string): AdoptFacts {
  const size = numberOf(params?.size) ?? 0;
  const avg = numberOf(params?.avg) ?? 0;
  const value = size * avg;
  return {
    facts: t('start.adopt_facts', { size, avg, value: value.toFixed(2), quote }),
    overBudget: value / Math.max(leverage, 1) > budget * 1.001,
  };
}
