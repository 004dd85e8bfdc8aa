// What each cell of the running-coins table says about one coin: pure texts
// and tones, so the table only lays them out.
import { t } from '../i18n';
import { formatNumber } from '../i18n/format';
import { errorText, isCommandError } from '../lib/errors';
import { marketOf } from '../lib/symbols';
import { timeframeLabel } from '../lib/timeframes';
import type { CoinStatusView } from '../stores/coins';
import { numberOf, isRecord } from '../strategy/numbers';

export type Tone = 'up' | 'down' | '';
export type GridMark = 'filled' | 'missing' | 'empty';

const num = (value: unknown): number | null => numberOf(value);
const fixed = (value: unknown, digits: number): string => (num(value) ?? 0).toFixed(digits);

type Holder = { [key: string]: unknown };

export function configOf(coin: Holder): Record<string, unknown> {
  return isRecord(coin.config) ? coin.config : {};
}

export function isKorrivane(coin: Holder): boolean {
  return configOf(coin).strategy === 'korrivane';
}

// "pause", "pos" or "wait": the row's colour.
export function displayState(coin: CoinStatusView): 'pause' | 'pos' | 'wait' {
  if (coin.state === 'paused' || coin.state === 'stopping') return 'pause';
  return coin.in_position ? 'pos' : 'wait';
}

// The leverage rounded to two decimals without trailing zeros: "×3", "×2.5".
export function leverageText(leverage: unknown): string {
  return '×' + String(Number((num(leverage) ?? 1).toFixed(2)));
}

// Whether the leverage badge shows: always on desktop, on phones only when it is not 1.
export function showsLeverage(symbol: string, leverage: unknown, narrow: boolean): boolean {
  if (marketOf(symbol) === 'spot') return false;
  return !narrow || (num(leverage) ?? 1) !== 1;
}

// The budget under the coin: the margin, the reinvested part when it is worth a cent.
export function budgetText(config: Record<string, unknown>, reinvested: unknown, quote: string, narrow: boolean): string {
  const margin = num(config.margin) ?? 0;
  if (!(margin > 0)) return '';
  const whole = formatNumber(margin, { maximumFractionDigits: 0 });
  const extra = num(reinvested) ?? 0;
  if (narrow) return extra >= 0.005 ? `${whole} +${extra.toFixed(2)}` : whole;
  const pool = extra >= 0.005 ? ` + ${extra.toFixed(2)}` : '';
  return quote ? `${whole}${pool} ${quote}` : `${whole}${pool}`;
}

export function pnlTone(value: unknown): Tone {
  const n = num(value) ?? 0;
  if (n > 0.00005) return 'up';
  if (n < -0.00005) return 'down';
  return '';
}

export function resultText(value: unknown): string {
  return fixed(value, 4);
}

export function resultHint(coin: CoinStatusView): string {
  const total = num(coin.realized_total);
  return total === null ? '' : t('tabs.result_total', { total: total.toFixed(4) });
}

export function stateWord(coin: CoinStatusView): string {
  if (coin.state === 'paused') return t('tabs.state.paused');
  if (coin.state === 'stopping') return t('tabs.state.stopping');
  if (coin.in_position) return t('tabs.state.in_position');
  const side = coin.awaiting_side;
  if (side === 'long' || side === 'short') return t('tabs.state.waiting_side', { side: t(`tabs.side.${side}`) });
  return t('tabs.state.waiting_entry');
}

export interface Chip {
  text: string;
  hint: string;
  tone: 'alarm' | 'warn' | 'info';
}

interface SeriesWarmup {
  tf?: unknown;
  have?: unknown;
  need?: unknown;
  seeding?: unknown;
}

export function warmupChip(warmup: unknown): Chip | null {
  if (!isRecord(warmup)) return null;
  const have = num(warmup.have) ?? 0;
  const need = num(warmup.need) ?? 0;
  const series = (Array.isArray(warmup.series) ? warmup.series : []).filter(isRecord) as SeriesWarmup[];
  const parts: string[] = [];
  if (series.length > 0 && have < need) parts.push(`${have}/${need}`);
  let slow = false;
  for (const s of series) {
    const tf = timeframeLabel(s.tf);
    const sHave = num(s.have) ?? 0;
    const sNeed = num(s.need) ?? 0;
    if (s.seeding === true) {
      parts.push(t('tabs.chip.series_seeding', { tf }));
      slow = true;
    } else if (sHave < sNeed) {
      parts.push(`${tf} ${sHave}/${sNeed}`);
      slow = true;
    }
  }
  const text = parts.length > 0 ? t('tabs.chip.warmup_parts', { parts: parts.join(' · ') }) : t('tabs.chip.warmup', { have, need });
  return { text, hint: t(slow ? 'tabs.chip.warmup_series_hint' : 'tabs.chip.warmup_hint'), tone: 'info' };
}

// The chips after the state word.
export function stateChips(coin: CoinStatusView): Chip[] {
  const chips: Chip[] = [];
  if (coin.entry_error) {
    chips.push({ text: t('tabs.chip.entry_rejected'), hint: refusalOr(coin.entry_refusal, coin.entry_error), tone: 'alarm' });
  }
  if (coin.targets_error) {
    chips.push({ text: t('tabs.chip.targets_not_placed'), hint: refusalOr(coin.targets_refusal, coin.targets_error), tone: 'alarm' });
  } else {
    const warm = warmupChip(coin.warmup);
    if (warm) chips.push(warm);
  }
  if (coin.pending_config) chips.push({ text: t('tabs.chip.pending'), hint: t('tabs.chip.pending_hint'), tone: 'info' });
  return chips;
}

// The text of a refusal when there is one, else the plain error text.
export function refusalOr(refusal: unknown, error: unknown): string {
  if (isCommandError(refusal)) return errorText(refusal);
  return typeof error === 'string' ? error : '';
}

// Up to 12 significant digits, trailing zeros dropped.
export function sizeText(qty: unknown): string {
  const n = num(qty);
  if (n === null) return '—';
  return String(Number(n.toPrecision(12)));
}

export function avgText(avg: unknown): string {
  const n = num(avg);
  return t('tabs.avg', { price: n === null ? '—' : n.toFixed(4) });
}

export interface GridView {
  marks: GridMark[] | null;
  barPct: number | null;
  text: string;
  chip: Chip | null;
}

export const GRID_MARKS_MAX = 20;

export function gridView(coin: CoinStatusView): GridView {
  const none: GridView = { marks: null, barPct: null, text: '—', chip: null };
  if (isKorrivane(coin) || !coin.in_position) return none;
  const total = Math.max(0, Math.round(num(coin.grid_total) ?? 0));
  const filled = Math.max(0, Math.round(num(coin.grid_filled) ?? 0));
  const unplaced = Math.max(0, Math.round(num(coin.grid_unplaced) ?? 0));
  let marks: GridMark[] | null = null;
  let barPct: number | null = null;
  if (total >= 1 && total <= GRID_MARKS_MAX) {
    marks = Array.from({ length: total }, (_, i) => (i < filled ? 'filled' : i < filled + unplaced ? 'missing' : 'empty'));
  } else if (total > GRID_MARKS_MAX) {
    barPct = Math.min(100, (filled / total) * 100);
  }
  let chip: Chip | null = null;
  if (unplaced > 0) {
    const refusal = coin.grid_refusal;
    const removed = isCommandError(refusal) && refusal.code === 'grid_rung_removed';
    chip = {
      text: t(removed ? 'tabs.chip.grid_removed' : 'tabs.chip.grid_not_placed', { count: unplaced }),
      hint: isCommandError(refusal) ? errorText(refusal) : '',
      tone: 'warn',
    };
  }
  return { marks, barPct, text: `${filled} / ${total}`, chip };
}

export interface ExitView {
  text: string;
  alarm: boolean;
}

export function exitView(coin: CoinStatusView): ExitView {
  const alarm = !!(coin.tp_error || coin.stop_error);
  if (!coin.in_position) return { text: '—', alarm };
  const price = (value: unknown) => (num(value) ?? 0).toFixed(4);
  if (isKorrivane(coin)) {
    if (coin.stop_error) return { text: t('tabs.exit.no_stop'), alarm };
    if (num(coin.stop_price) === null) return { text: '—', alarm };
    const key = coin.stop_manual ? 'tabs.exit.stop_manual' : 'tabs.exit.stop';
    return { text: t(key, { price: price(coin.stop_price) }), alarm };
  }
  if (coin.tp_error) return { text: t('tabs.exit.not_on_exchange'), alarm };
  const take = num(coin.tp_price);
  const trailing = configOf(coin).exit_mode === 'trailing';
  if (trailing && !coin.trail_armed && take === null) return { text: t('tabs.exit.waiting_arm'), alarm };
  if (take === null) return { text: '—', alarm };
  if (coin.trail_armed) return { text: t('tabs.exit.trail', { price: price(take) }), alarm };
  if (coin.tp_manual) return { text: t('tabs.exit.manual', { price: price(take) }), alarm };
  return { text: price(take), alarm };
}

// The stop kind of an archived coin.
export function archiveKindText(kind: unknown): string {
  if (kind === 'kept' || kind === 'manual' || kind === 'manual_kept') return t(`tabs.archive.${kind}`);
  return t('tabs.archive.stopped');
}

// Local day.month hours:minutes, two digits each.
export function stopTimeText(ms: unknown): string {
  const n = num(ms);
  if (n === null) return '—';
  const d = new Date(n);
  const two = (v: number) => String(v).padStart(2, '0');
  return `${two(d.getDate())}.${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
