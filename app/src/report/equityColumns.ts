// A report's equity points as three columns of numbers. A year of minute
// points is half a million of them: as objects they cost the page more to make
// and to collect than everything else it does to open the report, as columns
// they are three blocks of memory.

import type { EquityPoint } from './payload';

export class EquityColumns {
  constructor(
    readonly ts_ms: Float64Array,
    readonly equity: Float64Array,
    readonly drawdown_pct: Float64Array,
  ) {}

  get length(): number {
    return this.ts_ms.length;
  }

  at(i: number): EquityPoint {
    return { ts_ms: this.ts_ms[i]!, equity: this.equity[i]!, drawdown_pct: this.drawdown_pct[i]! };
  }

  // Written out again as the points the server sent.
  toJSON(): EquityPoint[] {
    return Array.from({ length: this.length }, (_, i) => this.at(i));
  }
}

// The columns of points already read as objects (a member a point lacks reads
// as NaN, as it would in any other column of numbers).
export function equityColumnsOf(points: readonly EquityPoint[]): EquityColumns {
  const column = (key: keyof EquityPoint) => Float64Array.from(points, (p) => p[key]);
  return new EquityColumns(column('ts_ms'), column('equity'), column('drawdown_pct'));
}
