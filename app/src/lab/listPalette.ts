// The colours a lab list can have, in the order they are offered, and how a
// list's colour is drawn from the style sheet.

export const LIST_COLORS = ['violet', 'blue', 'teal', 'yellow', 'orange', 'red', 'pink', 'gray'] as const;
export type ListColor = (typeof LIST_COLORS)[number];

export const LIST_NAME_MAX = 24;

export function isListColor(value: unknown): value is ListColor {
  return (LIST_COLORS as readonly unknown[]).includes(value);
}

// The style-sheet variable of a colour's red, green and blue; a colour this
// build does not know is drawn as gray.
export function listColorVar(color: unknown): string {
  return `--list-${isListColor(color) ? color : 'gray'}-rgb`;
}

// `rgb(var(--list-…-rgb))`, with an optional alpha.
export function listColor(color: unknown, alpha = 1): string {
  return alpha === 1 ? `rgb(var(${listColorVar(color)}))` : `rgba(var(${listColorVar(color)}), ${alpha})`;
}

// A new list's colour: the first one no list uses yet, else the first.
export function freeListColor(used: readonly unknown[]): ListColor {
  return LIST_COLORS.find((c) => !used.includes(c)) ?? LIST_COLORS[0];
}
