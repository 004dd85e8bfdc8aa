// The trade journal grouped into trading cycles, with each cycle's result,
// fees, funding and timing, and the texts of its rows.
import { fixedText, hasKey, t } from '../i18n';
import type { TradeView } from '../stores/trades';

export const CLOSING_KINDS: ReadonlySet<string> = new Set([
  'tp_close',
  'trail_close',
  'manual_close',
  'flip_close',
  'stop_close',
  'liquidation',
  'adl_close',
]);

export type EventStyle = 'open' | 'add' | 'win' | 'loss' | 'flip' | 'neu';

const STYLES: Record<string, EventStyle> = {
  entry: 'open',
  flip_open: 'open',
  grid_add: 'add',
  tp_close: 'win',
  trail_close: 'win',
  stop_close: 'loss',
  liquidation: 'loss',
  adl_close: 'loss',
  flip_close: 'flip',
};

export function eventStyle(kind: string): EventStyle {
  return STYLES[kind] ?? 'neu';
}

export function eventLabel(kind: string): string {
  const key = `tabs.kind.${kind}`;
  return hasKey(key) ? fixedText(key) : kind;
}

export interface CycleGroup {
  key: string;
  symbol: string;
  rows: TradeView[];
  closeKind: string | null;
  net: number | null;
  fees: number;
  funding: number;
  adds: number | null;
  startMs: number;
  endMs: number | null;
  side: string | null;
  tone: 'win' | 'loss' | 'run';
}

const isFunding = (r: TradeView) => r.kind === 'funding';

function summarise(key: string, rows: TradeView[]): CycleGroup {
  const newest = rows[0]!;
  const closeKind = CLOSING_KINDS.has(newest.kind) ? newest.kind : null;
  const priced = rows.filter((r) => r.pnl !== null && r.pnl !== undefined);
  const net =
    priced.length === 0
      ? null
      : priced.reduce((sum, r) => sum + (r.pnl as number), 0) -
        rows.filter((r) => r.pnl === null || r.pnl === undefined).reduce((sum, r) => sum + r.fee, 0);
  const fees = rows.filter((r) => !isFunding(r)).reduce((sum, r) => sum + r.fee, 0);
  const funding = rows.filter(isFunding).reduce((sum, r) => sum + r.fee, 0);
  const opens = rows.some((r) => r.kind === 'entry' || r.kind === 'grid_add');
  const adds = opens ? rows.filter((r) => r.kind === 'grid_add').length : null;
  const openings = rows.filter((r) => r.kind === 'entry' || r.kind === 'flip_open');
  const startMs =
    openings.length > 0
      ? Math.min(...openings.map((r) => r.ts_ms))
      : Math.min(newest.cycle_id, Math.min(...rows.map((r) => r.ts_ms)));
  const net0 = net ?? 0;
  return {
    key,
    symbol: newest.symbol,
    rows,
    closeKind,
    net,
    fees,
    funding,
    adds,
    startMs,
    endMs: closeKind ? newest.ts_ms : null,
    side: rows.find((r) => r.side)?.side ?? null,
    tone: closeKind === null ? 'run' : net0 >= 0 ? 'win' : 'loss',
  };
}

// Rows come newest first; a cycle's place is where its newest row is. A group
// of `before` with the same key and the same trades (by id) takes its cycle's
// place as it is: a page of older trades landing below, or a reload that
// brings the same rows, leaves those cycles as they were drawn and summed, and
// only the changed ones are summed and drawn again.
export function cycleGroups(rows: readonly TradeView[], before: readonly CycleGroup[] = []): CycleGroup[] {
  const byKey = new Map<string, TradeView[]>();
  for (const r of rows) {
    const key = `${r.symbol}#${r.cycle_id}`;
    const list = byKey.get(key);
    if (list) list.push(r);
    else byKey.set(key, [r]);
  }
  const old = new Map(before.map((g) => [g.key, g]));
  return [...byKey].map(([key, list]) => {
    const was = old.get(key);
    const same = was !== undefined && was.rows.length === list.length && was.rows.every((r, i) => r.id === list[i]!.id);
    return same ? was : summarise(key, list);
  });
}

// A cycle's height in the journal, as its styles hold it: the head line, and
// when it is open the table of its trades (a narrow screen gives each trade a
// second line). The journal draws only the cycles in view from these.
const CYCLE_HEAD = 46;
const NARROW_CYCLE_HEAD = 60;
const TRADES_HEAD = 22;
const TRADE_ROW = 24;
const NARROW_TRADE_ROW = 38;
const CYCLE_BORDER = 1;
const TRADES_MARGIN = 6;

export function cycleHeight(trades: number, expanded: boolean, narrow: boolean): number {
  const head = (narrow ? NARROW_CYCLE_HEAD : CYCLE_HEAD) + CYCLE_BORDER;
  if (!expanded) return head;
  return head + TRADES_HEAD + trades * (narrow ? NARROW_TRADE_ROW : TRADE_ROW) + TRADES_MARGIN;
}

export function durationText(ms: number): string {
  const minutes = Math.max(0, Math.round(ms / 60_000));
  const days = Math.floor(minutes / 1440);
  const hours = Math.floor((minutes % 1440) / 60);
  if (days > 0) return t('units.days_hours_short', { d: days, h: hours });
  if (hours > 0) return t('units.hours_minutes_short', { h: hours, m: minutes % 60 });
  return t('units.minutes_short', { n: minutes });
}

export type Tone = 'up' | 'down' | '';

export function netTone(net: number | null): Tone {
  if (net === null) return '';
  if (net > 0.00005) return 'up';
  if (net < -0.00005) return 'down';
  return '';
}

// "+1.2345", "−0.5000" (the minus sign), "—" without a result.
export function netText(net: number | null): string {
  if (net === null) return '—';
  return net >= 0 ? `+${net.toFixed(4)}` : `\u2212${Math.abs(net).toFixed(4)}`;
}
