// Which line a press or a click on the chart takes hold of.
export const GRAB_PX = 7;
export const COARSE_GRAB_PX = 16;
export const DRAG_THRESHOLD_PX = 3;
export const CLICK_QUIET_MS = 400;

export function nearLine(y: number, lineY: number | null, tolerance = GRAB_PX): boolean {
  return lineY !== null && Math.abs(y - lineY) <= tolerance;
}

// A dragged price: rounded to the step (8 decimals), or none when not positive.
export function draggedPrice(price: number | null, step: number): number | null {
  if (price === null) return null;
  const stepped = step > 0 ? Math.round(price / step) * step : price;
  const rounded = Number(stepped.toFixed(8));
  return rounded > 0 ? rounded : null;
}

// Keys typed into a field are the field's, not the chart's.
export function typingInField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}
