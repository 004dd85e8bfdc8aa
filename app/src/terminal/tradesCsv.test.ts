import { describe, expect, it } from 'vitest';
import type { TradeView } from '../stores/trades';
import { csvField, csvNumber, tradesCsv } from './tradesCsv';

const row = (over: Partial<TradeView>): TradeView => ({
  id: 1,
  symbol: 'BTCUSDT',
  ts_ms: Date.UTC(2024, 2, 1, 12),
  kind: 'entry',
  qty: 0.5,
  price: 64000,
  fee: 0.0176,
  pnl: null,
  cycle_id: 1709294400000,
  ...over,
});

describe('tradesCsv', () => {
  it('writes the header and ordinary rows bare, newest first, with no newline after the last', () => {
    const text = tradesCsv([
      row({ kind: 'tp_close', pnl: 12.5, ts_ms: Date.UTC(2024, 2, 1, 13, 5, 7, 9) }),
      row({}),
    ]);
    expect(text).toBe(
      'time,symbol,kind,qty,price,fee,pnl,cycle_id\n' +
        '2024-03-01T13:05:07.009Z,BTCUSDT,tp_close,0.5,64000,0.0176,12.5,1709294400000\n' +
        '2024-03-01T12:00:00.000Z,BTCUSDT,entry,0.5,64000,0.0176,,1709294400000',
    );
  });

  it('gives only the header for no rows', () => {
    expect(tradesCsv([])).toBe('time,symbol,kind,qty,price,fee,pnl,cycle_id');
  });

  it.each([
    ['a comma', 'spot:A,B', '"spot:A,B"'],
    ['a double quote', 'X"Y', '"X""Y"'],
    ['a line feed', 'line\nbreak', '"line\nbreak"'],
    ['a carriage return', 'cr\rhere', '"cr\rhere"'],
    ['nothing special', 'spot:ETHUSDT', 'spot:ETHUSDT'],
  ])('quotes a field with %s as RFC 4180 does', (_, text, written) => {
    expect(csvField(text)).toBe(written);
    const line = tradesCsv([row({ symbol: text })]).split('\n').slice(1).join('\n');
    expect(line).toBe(`2024-03-01T12:00:00.000Z,${written},entry,0.5,64000,0.0176,,1709294400000`);
  });

  it.each([
    [1e-7, '1e-7'],
    [0.000001, '0.000001'],
    [-0.0000025, '-0.0000025'],
    [42, '42'],
    [-0, '0'],
    [0.1 + 0.2, '0.30000000000000004'],
    [123456.789, '123456.789'],
  ])('writes %s as %s', (n, text) => {
    expect(csvNumber(n)).toBe(text);
  });
});
