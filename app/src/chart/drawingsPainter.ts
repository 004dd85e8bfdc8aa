// Paints the drawings layer: trend lines and the trend preview with the
// candles, the ruler and the selected drawing's handles on top.
import type { IPrimitivePaneView, IPrimitivePaneRenderer } from 'lightweight-charts';
import { cssRgba, cssVar } from '../lib/theme';
import type { DrawingsLayer } from './drawingsLayer';
import { PanePrimitive, UI_FONT, type PaintArea } from './primitive';

const HANDLE = 7;

export class DrawingsPainter extends PanePrimitive {
  layer: DrawingsLayer | null = null;
  private readonly topViews: readonly IPrimitivePaneView[];

  constructor() {
    super('normal');
    const renderer: IPrimitivePaneRenderer = {
      draw: (target) =>
        target.useMediaCoordinateSpace(({ context, mediaSize }) => {
          if (this.layer) this.paintTop({ context, width: mediaSize.width, height: mediaSize.height });
        }),
    };
    this.topViews = [...super.paneViews(), { zOrder: () => 'top', renderer: () => renderer }];
  }

  override paneViews(): readonly IPrimitivePaneView[] {
    return this.topViews;
  }

  protected paint({ context }: PaintArea): void {
    const layer = this.layer;
    if (!layer) return;
    if (layer.visible) {
      for (const d of layer.drawings) {
        if (d.kind !== 'trend') continue;
        const a = layer.pointXY(d.a);
        const b = layer.pointXY(d.b);
        if (!a || !b) continue;
        const selected = d.id === layer.selectedId;
        context.strokeStyle = cssVar(selected ? 'accent-text' : 'accent');
        context.lineWidth = selected ? 3 : 2;
        context.beginPath();
        context.moveTo(a.x, a.y);
        context.lineTo(b.x, b.y);
        context.stroke();
      }
    }
    const preview = layer.preview;
    if (preview) {
      const a = layer.pointXY(preview.a);
      const b = layer.pointXY(preview.b);
      if (a && b) {
        context.strokeStyle = cssVar('text-dim');
        context.lineWidth = 1;
        context.setLineDash([4, 3]);
        context.beginPath();
        context.moveTo(a.x, a.y);
        context.lineTo(b.x, b.y);
        context.stroke();
        context.setLineDash([]);
      }
    }
  }

  private paintTop({ context, width }: PaintArea): void {
    const layer = this.layer!;
    const ruler = layer.ruler;
    if (ruler) {
      const a = layer.pointXY(ruler.a);
      const b = layer.pointXY(ruler.b);
      if (a && b) {
        const tone = ruler.up ? 'success' : 'danger';
        const left = Math.min(a.x, b.x);
        const top = Math.min(a.y, b.y);
        const w = Math.max(1, Math.abs(b.x - a.x));
        const h = Math.max(1, Math.abs(b.y - a.y));
        context.fillStyle = cssRgba(tone, 0.12);
        context.fillRect(left, top, w, h);
        context.setLineDash([4, 3]);
        context.strokeStyle = cssRgba(tone, 0.9);
        context.lineWidth = 1;
        context.strokeRect(left + 0.5, top + 0.5, w - 1, h - 1);
        context.setLineDash([]);
        const text = ruler.labels.join('   ');
        context.font = `10px ${UI_FONT}`;
        const boxW = context.measureText(text).width + 14;
        const boxH = 18;
        const boxLeft = Math.min(Math.max(2, left + w / 2 - boxW / 2), width - boxW - 2);
        let boxTop = top - 5 - boxH;
        if (boxTop < 2) boxTop = top + h + 5;
        context.fillStyle = cssRgba('surface-sunken', 0.9);
        context.fillRect(boxLeft, boxTop, boxW, boxH);
        context.strokeStyle = cssRgba(tone, 0.9);
        context.strokeRect(boxLeft + 0.5, boxTop + 0.5, boxW - 1, boxH - 1);
        context.fillStyle = cssVar('text');
        context.textAlign = 'center';
        context.textBaseline = 'middle';
        context.fillText(text, boxLeft + boxW / 2, boxTop + boxH / 2);
      }
    }
    const chosen = layer.visible ? layer.selected() : null;
    if (!chosen) return;
    const handle = (x: number, y: number) => {
      context.fillStyle = cssVar('surface-sunken');
      context.strokeStyle = cssVar('text');
      context.lineWidth = 1.5;
      context.fillRect(x - HANDLE / 2, y - HANDLE / 2, HANDLE, HANDLE);
      context.strokeRect(x - HANDLE / 2, y - HANDLE / 2, HANDLE, HANDLE);
    };
    if (chosen.kind === 'trend') {
      for (const p of [chosen.a, chosen.b]) {
        const at = layer.pointXY(p);
        if (at) handle(at.x, at.y);
      }
      return;
    }
    const y = layer.coords.priceToY(chosen.price);
    if (y === null) return;
    context.fillStyle = cssRgba('warn', 0.35);
    context.fillRect(0, y - 0.5, width, 1);
    handle(10, y);
  }
}
