// The trade journal as CSV text: the header, then one line per row in journal
// order, lines joined by "\n" with none after the last.
//
// A field that holds a comma, a double quote or a line break is quoted as RFC
// 4180 says (inner quotes doubled), so a symbol or kind the server sends with
// such a character cannot shift the columns or split a record; every other
// field is written bare, exactly as before.
import type { TradeView } from '../stores/trades';

export const CSV_HEADER = 'time,symbol,kind,qty,price,fee,pnl,cycle_id';
export const CSV_NAME = 'talvor-trades';

export function csvField(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

// The shortest decimal that reads back to the same value; exponent form
// below 1e-6 in magnitude (1e-7); integers without a decimal point.
export function csvNumber(value: number): string {
  return Object.is(value, -0) ? '0' : String(value);
}

function cell(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? csvNumber(value) : '';
  return csvField(String(value));
}

export function tradesCsv(rows: readonly TradeView[]): string {
  const lines = [CSV_HEADER];
  for (const r of rows) {
    const time = new Date(r.ts_ms).toISOString();
    lines.push([time, r.symbol, r.kind, r.qty, r.price, r.fee, r.pnl, r.cycle_id].map(cell).join(','));
  }
  return lines.join('\n');
}
