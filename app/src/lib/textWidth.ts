// How wide a text is drawn in one of the Active tab's fonts, measured on a
// canvas (no layout) and kept, so the table can size its columns to a whole
// list it draws only part of.
import { measureTexts } from '../lab/textRuler';

export type TextFont = 'body' | 'bodyBold' | 'mono' | 'monoSmall' | 'small' | 'badge' | 'button';

// Sizes and weights as the table's styles give them; the families are the
// page's own --font and --mono.
const FONTS: Record<TextFont, [size: number, weight: number, mono: boolean]> = {
  body: [13, 400, false],
  bodyBold: [13, 600, false],
  mono: [13, 400, true],
  monoSmall: [11, 400, true],
  small: [11, 400, false],
  badge: [10, 400, false],
  button: [12, 400, false],
};

let families: { text: string; mono: string } | null = null;
const measured = new Map<string, number>();

function fontOf(font: TextFont): string {
  if (!families) {
    const style = getComputedStyle(document.documentElement);
    families = { text: style.getPropertyValue('--font').trim() || 'sans-serif', mono: style.getPropertyValue('--mono').trim() || 'monospace' };
  }
  const [size, weight, mono] = FONTS[font];
  return `${weight} ${size}px ${mono ? families.mono : families.text}`;
}

export function textWidth(text: string, font: TextFont): number {
  const key = `${font}|${text}`;
  let width = measured.get(key);
  if (width === undefined) {
    width = measureTexts(fontOf(font), [text])[0]!;
    if (measured.size > 20_000) measured.clear();
    measured.set(key, width);
  }
  return width;
}
