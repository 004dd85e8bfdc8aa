// About how wide a text is drawn in one of the Active tab's fonts, from its
// characters alone, so the table can size its columns to a whole list it
// draws only part of without laying anything out. Not a canvas: its first
// measurement (fonts, fallbacks) costs more than the whole table's first
// paint. The figures are tabular digits and monospaced cells, whose advance
// is fixed; words get an average advance that errs on the wide side.

export type TextFont = 'bodyBold' | 'mono' | 'monoSmall' | 'small' | 'badge' | 'button';

// Pixels per character: the font size times its advance in em.
const ADVANCE: Record<TextFont, number> = {
  bodyBold: 13 * 0.76,
  mono: 13 * 0.61,
  monoSmall: 11 * 0.61,
  small: 11 * 0.64,
  badge: 10 * 0.72,
  button: 12 * 0.67,
};

export function textWidth(text: string, font: TextFont): number {
  return [...text].length * ADVANCE[font];
}
