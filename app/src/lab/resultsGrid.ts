// What a results table's head and its rows share. The widths of the columns
// are custom properties of the table's grid, which every header and cell reads
// for its own width: a column widened by a longer text scrolled into view is
// one style changed, not every cell drawn written again.

export const columnWidthVar = (index: number) => `--results-col-${index}`;
export const groupWidthVar = (index: number) => `--results-group-${index}`;
export const ACTIONS_WIDTH_VAR = '--results-actions';

// The mark a sorted column's header carries after its name.
export function sortArrow(key: string, sort: string, desc: boolean): string {
  return sort === key ? (desc ? ' ↓' : ' ↑') : '';
}
