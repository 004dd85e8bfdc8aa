// How wide a text is drawn in one of the interface's fonts, measured on a
// canvas (no layout) and kept, so a table can size its columns to a whole
// list it draws only part of.

export type TextFont = 'body' | 'bodyBold' | 'mono' | 'monoSmall' | 'small' | 'badge' | 'button';

// Sizes and weights as the tables' styles give them; the families are the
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

let context: CanvasRenderingContext2D | null | undefined;
let families: { text: string; mono: string } | null = null;
const measured = new Map<string, number>();

function canvas(): CanvasRenderingContext2D | null {
  if (context !== undefined) return context;
  context = null;
  if (typeof document === 'undefined' || typeof navigator === 'undefined' || /jsdom/i.test(navigator.userAgent)) return context;
  context = document.createElement('canvas').getContext('2d') ?? null;
  const style = getComputedStyle(document.documentElement);
  families = { text: style.getPropertyValue('--font').trim() || 'sans-serif', mono: style.getPropertyValue('--mono').trim() || 'monospace' };
  return context;
}

// Where there is no canvas (unit tests), a generous width per character.
export function textWidth(text: string, font: TextFont): number {
  const [size, weight, mono] = FONTS[font];
  const key = `${font}|${text}`;
  let width = measured.get(key);
  if (width !== undefined) return width;
  const drawn = canvas();
  if (drawn && families) {
    drawn.font = `${weight} ${size}px ${mono ? families.mono : families.text}`;
    width = drawn.measureText(text).width;
  } else {
    width = text.length * size * 0.62;
  }
  if (measured.size > 20_000) measured.clear();
  measured.set(key, width);
  return width;
}
