// How the watch list writes a quote: the price with fewer decimals the larger
// it is, and the day's change with its sign and tone.
import type { Quote } from '../stores/market';

export function priceText(quote: Quote | undefined): string {
  const last = quote?.last;
  if (last === undefined || last === null || !Number.isFinite(last)) return '—';
  const decimals = Math.abs(last) >= 1000 ? 1 : Math.abs(last) >= 1 ? 2 : 5;
  return last.toFixed(decimals);
}

export function changeText(quote: Quote | undefined): { text: string; tone: 'up' | 'down' | '' } {
  const pct = quote?.changePct;
  if (pct === undefined || pct === null || !Number.isFinite(pct)) return { text: '', tone: '' };
  return pct >= 0 ? { text: `+${pct.toFixed(2)}%`, tone: 'up' } : { text: `${pct.toFixed(2)}%`, tone: 'down' };
}
