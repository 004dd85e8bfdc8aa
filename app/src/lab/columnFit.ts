// Column widths of a table laid out as fixed-width rows, where no cell can
// widen its column by itself: each column is as wide as the widest of its
// texts measured so far. Widths only grow, so a scroll never makes columns
// jump back and forth, and only texts that could be the widest are measured.

// A text this many characters shorter than the longest one measured in its
// column is narrower than it: the cells hold figures in tabular digits and
// short words, where three characters always outweigh the difference.
const SHORTER_BY = 3;

export class ColumnFit {
  private readonly widest: number[];
  private readonly longest: number[];
  private readonly seen: Set<string>[];

  constructor(count: number) {
    this.widest = Array.from({ length: count }, () => 0);
    this.longest = Array.from({ length: count }, () => 0);
    this.seen = Array.from({ length: count }, () => new Set<string>());
  }

  // Whether a text of a column may widen it and has not been measured yet.
  wants(column: number, text: string): boolean {
    return text.length > this.longest[column]! - SHORTER_BY && !this.seen[column]!.has(text);
  }

  // Records a measured text; true when its column grew.
  record(column: number, text: string, width: number): boolean {
    this.seen[column]!.add(text);
    this.longest[column] = Math.max(this.longest[column]!, text.length);
    if (width <= this.widest[column]!) return false;
    this.widest[column] = width;
    return true;
  }

  widths(): number[] {
    return [...this.widest];
  }
}

// Shares out the room a table leaves empty in its view the way a browser's
// table does: in proportion to each column's width, in whole pixels, so the
// table fills the view. Columns marked fixed keep their width.
export function spreadWidths(widths: readonly number[], room: number, fixed: readonly boolean[] = []): number[] {
  const total = widths.reduce((sum, w) => sum + w, 0);
  const spare = Math.floor(room - total);
  const growing = widths.reduce((sum, w, i) => (fixed[i] ? sum : sum + w), 0);
  if (spare <= 0 || growing <= 0) return [...widths];
  const out = widths.map((w, i) => (fixed[i] ? w : w + Math.floor((spare * w) / growing)));
  // What the rounding left over goes to the last growing column.
  let last = out.length - 1;
  while (last >= 0 && fixed[last]) last--;
  if (last >= 0) out[last]! += Math.floor(room) - out.reduce((sum, w) => sum + w, 0);
  return out;
}
