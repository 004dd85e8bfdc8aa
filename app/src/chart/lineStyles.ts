// How each kind of coin price line looks.
import { LineStyle } from 'lightweight-charts';
import type { Tone } from './colours';

export type CoinLineStyle = 'avg' | 'breakeven' | 'tp' | 'trail' | 'grid' | 'stop' | 'liq' | 'intent';

export interface LineLook {
  tone: Tone;
  axis: string;
  width: 1 | 2;
  dash: LineStyle;
}

export const LINE_LOOKS: Record<CoinLineStyle, LineLook> = {
  avg: { tone: { name: 'text-dim', alpha: 0.55 }, axis: '#6f737d', width: 1, dash: LineStyle.Dashed },
  breakeven: { tone: { name: 'violet', alpha: 0.55 }, axis: '#7f57c4', width: 1, dash: LineStyle.Dashed },
  tp: { tone: { name: 'success', alpha: 0.6 }, axis: '#2f8d5d', width: 1, dash: LineStyle.Dashed },
  trail: { tone: { name: 'teal', alpha: 0.65 }, axis: '#2f7d8d', width: 1, dash: LineStyle.Dashed },
  grid: { tone: { name: 'heat', alpha: 0.5 }, axis: '#c26a12', width: 1, dash: LineStyle.Dashed },
  stop: { tone: { name: 'danger', alpha: 0.95 }, axis: '#b93c3c', width: 2, dash: LineStyle.Solid },
  liq: { tone: { name: 'danger', alpha: 0.85 }, axis: '#a83246', width: 1, dash: LineStyle.LargeDashed },
  intent: { tone: { name: 'warn', alpha: 0.95 }, axis: '#b8862c', width: 2, dash: LineStyle.Dashed },
};

export const BAND_TONE: Tone = { name: 'text-dim', alpha: 0.45 };
