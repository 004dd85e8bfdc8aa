// Where a menu or editor opens beside its anchor: 6 px under it, left-aligned
// with it, then moved to stay 8 px inside the window (to the left when too
// wide, above the anchor when too low).

const GAP = 6;
const MARGIN = 8;

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function placeUnder(anchor: Box, size: { width: number; height: number }, view: { width: number; height: number }): { left: number; top: number } {
  let left = anchor.left;
  if (left + size.width > view.width - MARGIN) left = view.width - MARGIN - size.width;
  left = Math.max(MARGIN, left);
  let top = anchor.bottom + GAP;
  if (top + size.height > view.height - MARGIN) top = anchor.top - GAP - size.height;
  top = Math.max(MARGIN, top);
  return { left, top };
}
