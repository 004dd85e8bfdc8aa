// What the stop dialog and the take pop-over accept before they send, and
// when a move is far enough to ask twice.
export type Side = 'long' | 'short';

// A take at the wrong side of the price would fill at once: for a long at or
// below the last close, for a short at or above it.
export function takeProblem(price: number | null, lastClose: number | null, side: Side): string | null {
  if (price === null || !(price > 0)) return 'dialogs.take.need_price';
  if (lastClose !== null && lastClose > 0) {
    if (side === 'long' && price <= lastClose) return 'dialogs.take.below_price';
    if (side === 'short' && price >= lastClose) return 'dialogs.take.above_price';
  }
  return null;
}

export function stopProblem(price: number | null, lastClose: number | null, liq: number | null, side: Side): string | null {
  if (price === null || !(price > 0)) return 'dialogs.stop.need_price';
  if (liq !== null && liq > 0) {
    if (side === 'long' ? price <= liq : price >= liq) return 'dialogs.stop.beyond_liq';
  }
  if (lastClose !== null && lastClose > 0) {
    if (side === 'long' && price >= lastClose) return 'dialogs.stop.long_above';
    if (side === 'short' && price <= lastClose) return 'dialogs.stop.short_below';
  }
  return null;
}

export const FAR_MOVE_PCT = 50;

// The distance in percent from the reference, or null without one.
export function distancePct(price: number, reference: number | null): number | null {
  if (reference === null || !(reference > 0)) return null;
  return ((price - reference) / reference) * 100;
}

export function isFarMove(price: number, reference: number | null): boolean {
  const pct = distancePct(price, reference);
  return pct !== null && Math.abs(pct) > FAR_MOVE_PCT;
}

// A price typed in the field: a positive number, or null.
export function readPrice(text: string): number | null {
  const value = Number(text.trim().replace(',', '.'));
  return text.trim() !== '' && Number.isFinite(value) && value > 0 ? value : null;
}
