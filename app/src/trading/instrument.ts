// The exchange rules of one instrument as the start dialog reads them, and the
// `grid_preview` reply.
export interface InstrumentView {
  symbol: string;
  qty_step?: number | null;
  min_order_qty?: number | null;
  price_tick?: number | null;
  min_notional?: number | null;
  max_leverage?: number | null;
  last_price?: number | null;
}

export interface PreviewLevel {
  drawdown_pct: number;
  cost: number;
  price?: number | null;
  qty?: number | null;
  placeable: boolean;
}

export interface GridPreview {
  base_cost: number;
  base_qty?: number | null;
  base_placeable: boolean;
  levels: PreviewLevel[];
  total: number;
  reserve?: number | null;
  effective?: number | null;
}

export const hasPrice = (i: InstrumentView | null): i is InstrumentView & { last_price: number } =>
  !!i && typeof i.last_price === 'number' && i.last_price > 0;
