// Which price lines a coin in position shows, in the order they are added.
import type { CoinLineStyle } from './lineStyles';
import { moneyShort } from './format';

export interface CoinLineState {
  avg: number | null;
  breakeven: number | null;
  tp: number | null;
  stop: number | null;
  liq: number | null;
  tpIntent: number | null;
  trailArmed: boolean;
  targets: number[];
  grid: { price: number; cost: number | null }[];
}

export type LineVisibility = Record<'avg' | 'breakeven' | 'tp' | 'stop' | 'grid' | 'liq', boolean>;

export const ALL_VISIBLE: LineVisibility = { avg: true, breakeven: true, tp: true, stop: true, grid: true, liq: true };

// The badge's text: a catalogue key with its values, or a ready text.
export type BadgeText = { key: string; values?: Record<string, unknown> } | { text: string };

export interface LineSpec {
  price: number;
  style: CoinLineStyle;
  axisLabel: boolean;
  badge: BadgeText | null;
}

const GRID_LABELLED = 8;

export function coinLineSpecs(state: CoinLineState, visible: LineVisibility): LineSpec[] {
  const out: LineSpec[] = [];
  const add = (price: number | null, style: CoinLineStyle, badge: BadgeText | null) => {
    if (price !== null && Number.isFinite(price) && price > 0) out.push({ price, style, axisLabel: true, badge });
  };
  if (visible.avg) add(state.avg, 'avg', { key: 'chart.badge.avg' });
  if (visible.breakeven) add(state.breakeven, 'breakeven', { key: 'chart.badge.breakeven' });
  if (visible.tp) add(state.tp, state.trailArmed ? 'trail' : 'tp', { key: state.trailArmed ? 'chart.badge.trail' : 'chart.badge.tp' });
  add(state.tpIntent, 'intent', { key: 'chart.badge.intent' });
  if (visible.stop) add(state.stop, 'stop', { key: 'chart.badge.stop' });
  if (visible.liq) add(state.liq, 'liq', { key: 'chart.badge.liq' });
  if (visible.tp) state.targets.forEach((price, i) => add(price, 'tp', { key: 'chart.badge.target', values: { no: i + 1 } }));
  if (visible.grid) {
    state.grid.forEach((level, i) => {
      if (!(level.price > 0)) return;
      const labelled = i < GRID_LABELLED;
      out.push({
        price: level.price,
        style: 'grid',
        axisLabel: labelled,
        badge: labelled && level.cost !== null ? { text: moneyShort(level.cost) } : null,
      });
    });
  }
  return out;
}
