// The drawings of the chart in view: levels and trend lines the user adds,
// selects, drags and deletes, filed per chart key and stored on every change;
// also the trend preview and the ruler that the painter shows.
import type { Candle } from './candles';
import { distanceToSegment, timeAtX, xAtTime, type ChartCoords } from './chartCoords';
import { loadDrawings, nextIdAfter, storeDrawings, type Drawing, type NewDrawing } from './drawingsStore';
import type { ChartPoint } from './measure';

export const HIT_PX = 7;

export type DragPart = 'a' | 'b' | 'body';
export interface Hit {
  id: number;
  part: DragPart;
}
export interface Ruler {
  a: ChartPoint;
  b: ChartPoint;
  up: boolean;
  labels: string[];
}

// Horizontal levels are the chart's own price lines; this makes, moves and
// removes them.
export interface LevelLine {
  move(price: number, selected: boolean): void;
  remove(): void;
}
export interface LevelLines {
  add(price: number, selected: boolean): LevelLine;
}

interface Drag {
  id: number;
  part: DragPart;
  start: Drawing;
  price: number;
  logical: number;
}

export class DrawingsLayer {
  drawings: Drawing[] = [];
  visible = true;
  preview: { a: ChartPoint; b: ChartPoint } | null = null;
  ruler: Ruler | null = null;
  selectedId: number | null = null;
  candles: readonly Candle[] = [];
  barMs = 0;
  private map: Map<string, Drawing[]>;
  private key = '';
  private nextId: number;
  private drag: Drag | null = null;
  private levelLines: { line: LevelLine; price: number; selected: boolean }[] = [];

  constructor(
    readonly coords: ChartCoords,
    private readonly levels: LevelLines,
    private readonly repaint: () => void,
    stored: Map<string, Drawing[]> = loadDrawings(),
    private readonly store: (map: Map<string, Drawing[]>) => void = storeDrawings,
  ) {
    this.map = stored;
    this.nextId = nextIdAfter(stored);
  }

  setCandles(candles: readonly Candle[], barMs: number): void {
    this.candles = candles;
    this.barMs = barMs;
    this.redraw();
  }

  switchTo(key: string): void {
    this.file();
    this.key = key;
    this.drawings = [...(this.map.get(key) ?? [])];
    this.selectedId = null;
    this.drag = null;
    this.redraw();
  }

  add(drawing: NewDrawing): Drawing {
    const made = { ...drawing, id: this.nextId++ } as Drawing;
    this.drawings.push(made);
    this.changed();
    return made;
  }

  undo(): boolean {
    const last = this.drawings.pop();
    if (!last) return false;
    if (this.selectedId === last.id) this.selectedId = null;
    this.changed();
    return true;
  }

  remove(id: number): boolean {
    const at = this.drawings.findIndex((d) => d.id === id);
    if (at < 0) return false;
    this.drawings.splice(at, 1);
    if (this.selectedId === id) this.selectedId = null;
    this.changed();
    return true;
  }

  clear(): void {
    this.drawings = [];
    this.selectedId = null;
    this.changed();
  }

  setVisible(visible: boolean): void {
    this.visible = visible;
    if (!visible) this.selectedId = null;
    this.redraw();
  }

  count(): number {
    return this.drawings.length;
  }

  selected(): Drawing | null {
    return this.drawings.find((d) => d.id === this.selectedId) ?? null;
  }

  select(id: number | null): void {
    this.selectedId = id;
    this.redraw();
  }

  pointXY(p: ChartPoint): { x: number; y: number } | null {
    const x = xAtTime(this.coords, this.candles, this.barMs, p.time);
    const y = this.coords.priceToY(p.price);
    return x === null || y === null ? null : { x, y };
  }

  hit(x: number, y: number): Hit | null {
    if (!this.visible) return null;
    const chosen = this.selected();
    if (chosen?.kind === 'trend') {
      for (const part of ['a', 'b'] as const) {
        const p = this.pointXY(chosen[part]);
        if (p && Math.abs(p.x - x) <= HIT_PX && Math.abs(p.y - y) <= HIT_PX) return { id: chosen.id, part };
      }
    }
    for (let i = this.drawings.length - 1; i >= 0; i--) {
      const d = this.drawings[i]!;
      if (d.kind === 'hline') {
        const ly = this.coords.priceToY(d.price);
        if (ly !== null && Math.abs(ly - y) <= HIT_PX) return { id: d.id, part: 'body' };
        continue;
      }
      const a = this.pointXY(d.a);
      const b = this.pointXY(d.b);
      if (a && b && distanceToSegment(x, y, a.x, a.y, b.x, b.y) <= HIT_PX) return { id: d.id, part: 'body' };
    }
    return null;
  }

  dragStart(x: number, y: number): boolean {
    const found = this.hit(x, y);
    const price = this.coords.yToPrice(y);
    if (!found || price === null) return false;
    const start = this.drawings.find((d) => d.id === found.id)!;
    this.selectedId = found.id;
    this.drag = { id: found.id, part: found.part, start: structuredClone(start), price, logical: this.coords.xToLogical(x) ?? 0 };
    this.redraw();
    return true;
  }

  dragging(): boolean {
    return this.drag !== null;
  }

  dragTo(x: number, y: number, snap: ((time: number, price: number) => ChartPoint | null) | null): void {
    const drag = this.drag;
    if (!drag) return;
    const price = this.coords.yToPrice(y);
    if (price === null) return;
    const at = this.drawings.findIndex((d) => d.id === drag.id);
    if (at < 0) return;
    const start = drag.start;
    let moved: Drawing;
    if (start.kind === 'hline') {
      moved = { ...start, price: start.price + (price - drag.price) };
    } else if (drag.part === 'body') {
      const bars = Math.round((this.coords.xToLogical(x) ?? drag.logical) - drag.logical);
      const shift = (p: ChartPoint) => ({ time: this.shiftTime(p.time, bars), price: p.price + (price - drag.price) });
      moved = { ...start, a: shift(start.a), b: shift(start.b) };
    } else {
      const time = timeAtX(this.coords, this.candles, this.barMs, x);
      if (time === null) return;
      const point = snap?.(time, price) ?? { time, price };
      moved = { ...start, [drag.part]: point };
    }
    this.drawings[at] = moved;
    this.redraw();
  }

  dragEnd(): void {
    if (!this.drag) return;
    this.drag = null;
    this.changed();
  }

  showPreview(a: ChartPoint, b: ChartPoint): void {
    this.preview = { a, b };
    this.repaint();
  }

  hidePreview(): void {
    this.preview = null;
    this.repaint();
  }

  showRuler(ruler: Ruler): void {
    this.ruler = ruler;
    this.repaint();
  }

  hideRuler(): void {
    this.ruler = null;
    this.repaint();
  }

  // The level lines take their colours when made, so they are made again.
  retheme(): void {
    this.removeLevels();
    this.redraw();
  }

  destroy(): void {
    this.removeLevels();
  }

  // Along the candles when the time is a candle's start and the target lies
  // within them; otherwise whole bar lengths in time.
  private shiftTime(time: number, bars: number): number {
    if (bars === 0) return time;
    const index = this.candles.findIndex((c) => c.time === time);
    const target = this.candles[index + bars];
    if (index >= 0 && target) return target.time;
    return this.barMs > 0 ? time + bars * (this.barMs / 1000) : time;
  }

  private file(): void {
    if (this.key) this.map.set(this.key, [...this.drawings]);
  }

  private changed(): void {
    this.file();
    this.store(this.map);
    this.redraw();
  }

  private removeLevels(): void {
    this.levelLines.forEach(({ line }) => line.remove());
    this.levelLines = [];
  }

  // The level lines drawn are kept and only those that changed are moved: a
  // level dragged moves one line, where taking every line away and adding it
  // again has the chart work out its scale and labels for each. A change of
  // lines repaints the chart, drawings with it; otherwise the painter asks.
  private redraw(): void {
    const wanted = this.visible ? this.drawings.flatMap((d) => (d.kind === 'hline' ? [{ price: d.price, selected: d.id === this.selectedId }] : [])) : [];
    let linesChanged = wanted.length !== this.levelLines.length;
    wanted.forEach((want, i) => {
      const drawn = this.levelLines[i];
      if (!drawn) this.levelLines.push({ line: this.levels.add(want.price, want.selected), ...want });
      else if (drawn.price !== want.price || drawn.selected !== want.selected) {
        drawn.line.move(want.price, want.selected);
        Object.assign(drawn, want);
        linesChanged = true;
      }
    });
    for (const { line } of this.levelLines.splice(wanted.length)) line.remove();
    if (!linesChanged) this.repaint();
  }
}
