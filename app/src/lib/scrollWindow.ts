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

// A slot for each drawn item, to key its elements by: an item keeps its slot
// while it stays drawn, and one that comes into the window takes a slot that
// an item leaving it gave up, so a scroll reuses the elements of the items it
// takes away for the ones it brings instead of making new ones. `before` is
// the last call's answer.
export function drawSlots(keys: readonly string[], before: ReadonlyMap<string, number> = new Map()): Map<string, number> {
  const slots = new Map<string, number>();
  const taken = new Set<number>();
  for (const key of keys) {
    const slot = before.get(key);
    if (slot !== undefined) {
      slots.set(key, slot);
      taken.add(slot);
    }
  }
  const free = [...before.values()].filter((slot) => !taken.has(slot)).sort((a, b) => a - b);
  let next = Math.max(-1, ...before.values()) + 1;
  for (const key of keys) if (!slots.has(key)) slots.set(key, free.shift() ?? next++);
  return slots;
}
