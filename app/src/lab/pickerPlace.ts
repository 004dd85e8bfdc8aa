// Where a small menu opens beside the element that opened it: 6 px below it
// and 6 px left of its left edge, above it when there is no room below, and
// always 8 px inside the window.

export interface Box {
  left: number;
  top: number;
  bottom: number;
}
export interface Size {
  width: number;
  height: number;
}

const OFFSET = 6;
const MARGIN = 8;

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

export function pickerPlace(anchor: Box, menu: Size, view: Size): { left: number; top: number } {
  let top = anchor.bottom + OFFSET;
  if (top + menu.height > view.height - MARGIN) top = anchor.top - OFFSET - menu.height;
  return {
    left: clamp(anchor.left - OFFSET, MARGIN, view.width - MARGIN - menu.width),
    top: clamp(top, MARGIN, view.height - MARGIN - menu.height),
  };
}
