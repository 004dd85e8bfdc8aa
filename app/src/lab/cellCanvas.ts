// The texts of the rows in view drawn on one canvas laid over them. Setting
// a thousand cell texts in the page each frame of a fast scroll makes the
// browser lay every one of them out and paint it anew, which takes longer
// than a frame; drawing the same texts on a canvas takes a fraction of it.
// The rows themselves (their tints, lines and buttons) stay in the page.

import type { CellTexts } from './rowCells';

export interface CanvasColumn {
  left: number;
  width: number;
  // Words sit flush left, figures flush right.
  flushLeft: boolean;
  // Space a separator line takes at the column's left edge.
  inset: number;
  // Drawn by the page, not on the canvas (a pinned column).
  skip: boolean;
}

export interface CanvasLook {
  font: string;
  // The text colour for each tone: none, up and down.
  colors: readonly [string, string, string];
  rowHeight: number;
  padding: number;
}

// The distance from a row's top to the texts' baseline, where the page puts
// it: the font's ascent below half the room the line height leaves. A
// browser that cannot tell the font's ascent gets the texts centred instead.
function placeBaseline(ctx: CanvasRenderingContext2D, lineHeight: number): number {
  const m = ctx.measureText('0');
  const ascent = Math.round(m.fontBoundingBoxAscent);
  const descent = Math.round(m.fontBoundingBoxDescent);
  if (!(ascent > 0) || !(descent >= 0)) {
    ctx.textBaseline = 'middle';
    return lineHeight / 2;
  }
  ctx.textBaseline = 'alphabetic';
  return Math.floor((lineHeight - (ascent + descent)) / 2) + ascent;
}

// Draws the rows' texts of the columns within the view, which starts `left`
// pixels into the table and is `width` wide; the canvas is made that wide and
// as tall as `places` rows. It keeps its size while the rows drawn come and
// go: a canvas resized is a new bitmap to allocate and hand over.
export function paintCells(
  canvas: HTMLCanvasElement,
  rows: readonly CellTexts[],
  columns: readonly CanvasColumn[],
  view: { left: number; width: number; places: number },
  look: CanvasLook,
): void {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(0, Math.round(view.width));
  const height = Math.max(rows.length, view.places) * look.rowHeight;
  if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
  }
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, width, height);
  if (rows.length === 0) return;
  ctx.font = look.font;
  // The line box leaves the row's bottom line out.
  const baseline = placeBaseline(ctx, look.rowHeight - 1);
  let tone = -1;
  let flushLeft: boolean | null = null;
  columns.forEach((c, i) => {
    if (c.skip || c.left + c.width <= view.left || c.left >= view.left + width) return;
    if (flushLeft !== c.flushLeft) {
      flushLeft = c.flushLeft;
      ctx.textAlign = c.flushLeft ? 'left' : 'right';
    }
    const x = (c.flushLeft ? c.left + c.inset + look.padding : c.left + c.width - look.padding) - view.left;
    rows.forEach((row, k) => {
      const text = row.texts[i];
      if (!text) return;
      const t = row.tones[i] ?? 0;
      if (t !== tone) {
        tone = t;
        ctx.fillStyle = look.colors[t];
      }
      ctx.fillText(text, x, k * look.rowHeight + baseline);
    });
  });
}
