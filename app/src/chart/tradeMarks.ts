// Trade marks on the candles and the boxes of closed cycles, from the charted
// symbol's recent trades.
import { barIndexAt, barStartAt, type Candle } from './candles';
import type { Tone } from './colours';

export interface MarkTrade {
  ts_ms: number;
  kind: string;
  qty: number;
  price: number;
  fee: number;
  pnl: number | null;
  cycle_id: number;
  side?: string | null;
}

export type MarkShape = 'arrowUp' | 'arrowDown' | 'circle';
export type MarkPosition = 'above' | 'below';

export interface Mark {
  time: number; // bar start, seconds
  kind: string;
  position: MarkPosition;
  tone: Tone;
  label: string | null; // catalogue key
  count: number;
  shape: MarkShape;
  size: number;
}

interface MarkStyle {
  position: MarkPosition;
  tone: Tone;
  label: string | null;
  shape?: MarkShape;
  size?: number;
}

const STYLES: Record<string, MarkStyle> = {
  entry: { position: 'below', tone: { name: 'success' }, label: 'chart.mark.entry', shape: 'arrowUp' },
  grid_add: { position: 'below', tone: { name: 'heat', alpha: 0.55 }, label: null, shape: 'circle', size: 0.5 },
  tp_close: { position: 'above', tone: { name: 'success' }, label: 'chart.mark.tp', shape: 'arrowDown' },
  trail_close: { position: 'above', tone: { name: 'teal' }, label: 'chart.mark.trail', shape: 'arrowDown' },
  manual_close: { position: 'above', tone: { name: 'text-dim' }, label: 'chart.mark.manual_close', shape: 'arrowDown' },
  stop_close: { position: 'above', tone: { name: 'danger' }, label: 'chart.mark.stop', shape: 'circle' },
  liquidation: { position: 'above', tone: { name: 'danger' }, label: 'chart.mark.liq', shape: 'arrowDown', size: 1.5 },
  adl_close: { position: 'above', tone: { name: 'text-dim' }, label: 'chart.mark.adl', shape: 'arrowDown' },
  liq_close: { position: 'above', tone: { name: 'danger' }, label: 'chart.mark.liq', shape: 'arrowDown', size: 1.5 },
  margin_skip: { position: 'below', tone: { name: 'warn' }, label: 'chart.mark.no_margin', shape: 'circle' },
  lot_skip: { position: 'below', tone: { name: 'warn' }, label: 'chart.mark.below_min', shape: 'circle' },
};

const FLIP_WINDOW_MS = 10_000;

function flipStyle(side: string | null | undefined, flip: boolean): MarkStyle {
  if (side === 'long') return { position: 'below', tone: { name: 'success' }, label: flip ? 'chart.mark.long' : 'chart.mark.entry' };
  if (side === 'short') return { position: 'above', tone: { name: 'danger' }, label: flip ? 'chart.mark.short' : 'chart.mark.entry' };
  return { position: 'below', tone: { name: 'accent' }, label: flip ? 'chart.mark.reversal' : 'chart.mark.entry' };
}

export function tradeMarks(trades: readonly MarkTrade[], candles: readonly Candle[]): Mark[] {
  if (candles.length === 0) return [];
  const firstMs = candles[0]!.time * 1000;
  const flipCloses = trades.filter((t) => t.kind === 'flip_close').map((t) => t.ts_ms);
  const merged = new Map<string, Mark>();
  for (const t of trades) {
    if (t.ts_ms < firstMs) continue;
    let style: MarkStyle | undefined;
    if (t.kind === 'flip_open') {
      const flip = !!t.side && flipCloses.some((at) => at <= t.ts_ms && t.ts_ms - at <= FLIP_WINDOW_MS);
      style = flipStyle(t.side, flip);
    } else {
      style = STYLES[t.kind];
    }
    if (!style) continue;
    const time = barStartAt(candles, t.ts_ms);
    const tone = style.tone;
    const key = [time, t.kind, style.position, tone.name, tone.alpha ?? '', style.label ?? ''].join('|');
    const seen = merged.get(key);
    if (seen) {
      seen.count++;
      continue;
    }
    merged.set(key, {
      time,
      kind: t.kind,
      position: style.position,
      tone,
      label: style.label,
      count: 1,
      shape: style.shape ?? (style.position === 'above' ? 'arrowDown' : 'arrowUp'),
      size: style.size ?? 1,
    });
  }
  return [...merged.values()].sort((a, b) => a.time - b.time);
}

// The text beside a mark: its label, and "×n" for marks merged on one bar.
export function markText(mark: Pick<Mark, 'label' | 'count'>, t: (key: string) => string): string {
  const label = mark.label ? t(mark.label) : '';
  if (mark.count < 2) return label;
  return label ? `${label} ×${mark.count}` : `×${mark.count}`;
}

export interface Cycle {
  from: number; // seconds
  to: number;
  avg: number;
  exit: number;
  pnl: number;
}

const CLOSING = new Set(['tp_close', 'trail_close', 'manual_close', 'liq_close', 'liquidation', 'adl_close']);

export function closedCycles(trades: readonly MarkTrade[], candles: readonly Candle[]): Cycle[] {
  if (candles.length === 0) return [];
  const groups = new Map<number, MarkTrade[]>();
  for (const t of trades) (groups.get(t.cycle_id) ?? groups.set(t.cycle_id, []).get(t.cycle_id)!).push(t);
  const first = candles[0]!;
  const last = candles[candles.length - 1]!;
  const out: Cycle[] = [];
  for (const group of groups.values()) {
    group.sort((a, b) => a.ts_ms - b.ts_ms);
    const close = [...group].reverse().find((t) => CLOSING.has(t.kind));
    if (!close) continue;
    const fills = group.filter((t) => t.kind === 'entry' || t.kind === 'grid_add');
    const qty = fills.reduce((sum, t) => sum + t.qty, 0);
    if (fills.length === 0 || !(qty > 0)) continue;
    if (close.ts_ms < first.time * 1000) continue;
    const avg = fills.reduce((sum, t) => sum + t.price * t.qty, 0) / qty;
    const opened = Math.max(fills[0]!.ts_ms, first.time * 1000);
    const to = close.ts_ms >= last.time * 1000 ? last.time : candles[barIndexAt(candles, Math.floor(close.ts_ms / 1000))]!.time;
    out.push({
      from: barStartAt(candles, opened),
      to,
      avg,
      exit: close.price,
      pnl: group.reduce((sum, t) => sum + (t.pnl ?? -t.fee), 0),
    });
  }
  return out;
}
