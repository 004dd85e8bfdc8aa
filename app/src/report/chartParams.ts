// What the report's price chart draws besides the candles: the Korrivane band
// of the run's form, or the Talvor grid's levels from a grid preview of it.

import { invoke } from '../ipc';
import type { KorrivaneForm } from '../strategy/korrivaneForm';
import { numberOf } from '../strategy/numbers';
import type { TalvorForm } from '../strategy/talvorForm';
import type { RanWith } from './labRecords';

export interface BandParams {
  period: number;
  line: string;
  band_pct: number;
  candles: string;
}

export interface GridParams {
  levels: number[];
  exit_pct: number;
  exit_base: string;
  trailing: boolean;
}

const num = (v: unknown) => numberOf(v) ?? 0;

export function bandParams(ran: RanWith | null): BandParams | null {
  if (!ran || ran.strategy !== 'korrivane') return null;
  const f = ran.form as KorrivaneForm;
  return { period: num(f.kr_sma_period), line: f.kr_line_type, band_pct: num(f.kr_band_pct), candles: f.kr_candles };
}

interface GridPreview {
  levels?: { drawdown_pct: number }[];
}

// The grid as the backend lays it out, without an instrument's lot rules.
export async function gridParams(ran: RanWith | null): Promise<GridParams | null> {
  if (!ran || ran.strategy !== 'talvor') return null;
  const f = ran.form as TalvorForm;
  const preview = await invoke<GridPreview>('grid_preview', {
    margin: num(f.margin),
    leverage: num(f.leverage),
    orders: num(f.orders),
    coveragePct: num(f.coverage_pct),
    multiplierPct: num(f.multiplier_pct),
    logCoef: num(f.log_coef),
    gridShape: f.grid_shape,
    powerCoef: num(f.power_coef),
    rules: null,
  });
  const trailing = f.exit_mode === 'trailing';
  return {
    levels: (preview.levels ?? []).map((l) => l.drawdown_pct / 100),
    exit_pct: trailing ? num(f.trail_activation_pct) : num(f.tp_pct),
    exit_base: f.exit_base,
    trailing,
  };
}
