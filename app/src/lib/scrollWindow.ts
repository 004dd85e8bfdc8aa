// Which items of a long list to draw: the ones in view and a few beyond each
// edge, from the items' heights, which the list knows without measuring (each
// kind of item has its fixed height), so a scroll never forces a layout.

// Where each item starts and, last, where the list ends: `heights.length + 1` numbers.
export function itemOffsets(heights: readonly number[]): number[] {
  const offsets = new Array<number>(heights.length + 1);
  let at = 0;
  for (let i = 0; i < heights.length; i++) {
    offsets[i] = at;
    at += heights[i]!;
  }
  offsets[heights.length] = at;
  return offsets;
}

// The first item that ends below `y`, or the last one.
function itemAt(offsets: readonly number[], y: number): number {
  let low = 0;
  let high = offsets.length - 2;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (offsets[mid + 1]! <= y) low = mid + 1;
    else high = mid;
  }
  return low;
}

export interface ItemRange {
  items: number[]; // the items drawn, in the order they are drawn
  before: number; // the room above the drawn items
  after: number; // and below them
}

// The items that cross [top, bottom] in the list's own coordinates, `overscan`
// more on each side, and the item at `keep` (the one holding the keyboard
// focus, which must stay in the page however far it scrolled). A kept item
// away from the others is drawn next to them, out of its place (it is out of
// view anyway), and takes its height off the room on that side, so the items
// in view stay where they belong.
export function itemRange(offsets: readonly number[], top: number, bottom: number, overscan: number, keep: number | null = null): ItemRange {
  const count = offsets.length - 1;
  if (count <= 0) return { items: [], before: 0, after: 0 };
  const first = Math.max(0, itemAt(offsets, Math.max(0, top)) - overscan);
  const end = Math.min(count, itemAt(offsets, Math.max(0, bottom)) + 1 + overscan);
  const items: number[] = [];
  for (let i = first; i < end; i++) items.push(i);
  let before = offsets[first]!;
  let after = offsets[count]! - offsets[end]!;
  if (keep !== null && keep >= 0 && keep < count && (keep < first || keep >= end)) {
    const height = offsets[keep + 1]! - offsets[keep]!;
    if (keep < first) {
      items.unshift(keep);
      before -= height;
    } else {
      items.push(keep);
      after -= height;
    }
  }
  return { items, before, after };
}
