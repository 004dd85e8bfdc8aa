// How wide texts are drawn, measured on a canvas so that measuring never
// makes the page lay itself out in the middle of a frame. A canvas knows no
// tabular figures, so every digit is measured as a zero: tabular digits all
// take one width, in most fonts the zero's.

let context: CanvasRenderingContext2D | null | undefined;

function canvas(): CanvasRenderingContext2D | null {
  if (context === undefined) {
    try {
      context = document.createElement('canvas').getContext('2d');
    } catch {
      context = null;
    }
  }
  return context;
}

// The canvas font of an element's text, from its computed style, with
// another weight or size where given.
export function fontOf(el: Element, change: { weight?: number; size?: string } = {}): string {
  const style = getComputedStyle(el);
  return `${style.fontStyle} ${change.weight ?? style.fontWeight} ${change.size ?? style.fontSize} ${style.fontFamily}`;
}

// The widths of texts in a font, in whole pixels; zero where the page has no canvas.
export function measureTexts(font: string, texts: readonly string[]): number[] {
  const ctx = canvas();
  if (!ctx) return texts.map(() => 0);
  ctx.font = font;
  return texts.map((text) => Math.ceil(ctx.measureText(text.replace(/[0-9]/g, '0')).width));
}
