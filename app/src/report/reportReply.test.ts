import { describe, expect, it, vi } from 'vitest';
import { EquityColumns, equityColumnsOf } from './equityColumns';
import type { EquityPoint } from './payload';
import { readReportReply } from './reportReply';

// What the reader must give: JSON.parse's value, the report's equity points
// (when they are an array) turned into columns.
function parsed(text: string): unknown {
  const value = JSON.parse(text);
  const report = value?.report;
  if (report && typeof report === 'object' && Array.isArray(report.equity)) report.equity = equityColumnsOf(report.equity);
  return value;
}

// Column by column with Object.is, so that -0 and 0 or two NaNs are told apart
// as JSON.parse tells them.
function sameColumns(a: EquityColumns, b: EquityColumns): boolean {
  const same = (x: Float64Array, y: Float64Array) => x.length === y.length && x.every((v, i) => Object.is(v, y[i]));
  return same(a.ts_ms, b.ts_ms) && same(a.equity, b.equity) && same(a.drawdown_pct, b.drawdown_pct);
}

// The reader's value against JSON.parse's, and whether it read the points
// itself (JSON.parse never saw the whole text) or left them to JSON.parse.
function expectReadAsJsonParse(text: string, way: 'quick' | 'whole' | 'either'): void {
  const parse = vi.spyOn(JSON, 'parse');
  const read = readReportReply(text) as { report?: { equity?: unknown } };
  const whole = parse.mock.calls.some(([argument]) => argument === text);
  parse.mockRestore();
  const expected = parsed(text) as { report?: { equity?: unknown } };
  if (way !== 'either') expect(whole ? 'whole' : 'quick').toBe(way);
  if (expected.report?.equity instanceof EquityColumns) {
    expect(read.report?.equity).toBeInstanceOf(EquityColumns);
    expect(sameColumns(read.report!.equity as EquityColumns, expected.report.equity)).toBe(true);
    read.report!.equity = expected.report.equity = 'columns';
  }
  expect(read).toEqual(expected);
}

const point = (ts: string, equity: string, drawdown = '0') => `{"ts_ms":${ts},"equity":${equity},"drawdown_pct":${drawdown}}`;
const done = (equity: string, before = '', after = '') =>
  `{"state":"done","report":{"symbol":"BTCUSDT",${before}"trades":[{"idx":1,"exit_reason":"tp"}],"equity":${equity},"open_at_end":null${after}}}`;

describe('reading the report reply', () => {
  it.each([
    ['integers, negatives and minus zero', 'quick', done(`[${point('1764547200000', '10000')},${point('1764547260000', '-3', '-0')},${point('0', '-0')}]`)],
    ['decimals short and long', 'quick', done(`[${point('1', '10003.123456789012', '0.1')},${point('2', '0.30000000000000004', '12.345')},${point('3', '123456789012345.6', '99.99999999999999')}]`)],
    ['exponents and numbers past a double', 'quick', done(`[${point('1e3', '2.5E+3', '1e-7')},${point('2', '1e400', '-1e-400')},${point('9007199254740993', '4.9e-324', '1.7976931348623157e308')}]`)],
    [
      'halfway between two doubles, and just off it',
      'quick',
      done(
        `[${point('9007199254740993', '4503599627370496.5', '4503599627370497.5')},${point('9007199254740995', '9007199254740993.0', '1.0000000000000001')},` +
          `${point('1', '1.00000000000000011', '0.99999999999999994')},${point('2', '0.999999999999999944', '0.9999999999999999445')},` +
          `${point('3', '-9999999999999999.5', '1234567890123456789')},${point('4', '0.0000000000000001234567890123456789', '72057594037927945')}]`,
      ),
    ],
    ['more decimals than a power of ten holds exactly', 'quick', done(`[${point('1', '0.00000000000000000000000123', '1.0000000000000000000000000001')},${point('2', '0.0000000000000000000001', '0.00000000000000000000001')}]`)],
    ['trailing zeros and a leading zero', 'quick', done(`[${point('1', '1.50000000000000000000', '0.000')},${point('2', '0.5', '100.0')}]`)],
    ['white space everywhere', 'quick', JSON.stringify(JSON.parse(done(`[${point('1', '2.5', '3')},${point('4', '5.25', '-6')}]`)), null, 2)],
    ['white space of every kind', 'quick', done(`[ \n\t{ "ts_ms" :\r1 , "equity" : 2 ,\n"drawdown_pct":3 } ,{"ts_ms":4,"equity":5,"drawdown_pct":6}\n]`)],
    ['escapes and brackets in the strings around the array', 'quick', done(`[${point('1', '2')}]`, '"note":"a \\"equity\\":[1] } ] \\\\","name":"\\u0065quity\\\\",', ',"tail":"\\"}]\\\\"')],
    ['an equity member deeper down', 'quick', done(`[${point('1', '2')}]`, '"summary":{"row":{"final_equity":5,"equity":[1,2]}},"korrivane":{"equity":[{"ts_ms":1}]},')],
    // With no points the text JSON.parse reads is the same either way.
    ['no points', 'either', done('[]')],
    ['no points, with white space', 'quick', done('[ \n ]')],
    ['no equity member', 'whole', '{"state":"done","report":{"symbol":"BTCUSDT","trades":[]}}'],
    ['a null equity', 'whole', done('null')],
    ['points in another order', 'whole', done('[{"equity":2,"ts_ms":1,"drawdown_pct":0}]')],
    ['a point with another member', 'whole', done(`[{"ts_ms":1,"equity":2,"drawdown_pct":0,"x":1},${point('2', '3')}]`)],
    ['a point short of a member', 'whole', done(`[${point('1', '2')},{"ts_ms":2,"equity":3}]`)],
    ['a null and a text among the numbers', 'whole', done(`[${point('1', 'null')},${point('2', '"3"')}]`)],
    ['a member name spelled with an escape', 'whole', done(`[${point('1', '2')}]`, '', `,"equ\\u0069ty":[${point('7', '8')}]`)],
    ['two equity members: the later one counts', 'quick', done(`[${point('1', '2')}]`, `"equity":[${point('5', '6')}],`)],
    ['two reports: the later one counts', 'quick', `{"report":{"equity":[${point('1', '2')}]},"state":"done","report":{"equity":[${point('3', '4')}]}}`],
    ['a later report without points', 'whole', `{"report":{"equity":[${point('1', '2')}]},"report":{"bars":1}}`],
    ['a later report that is no object', 'whole', `{"report":{"equity":[${point('1', '2')}]},"report":[]}`],
    ['a run still going', 'whole', '{"state":"running","pct":42.5,"stage":"sim","stage_code":null}'],
    ['a failed run', 'whole', '{"state":"failed","error":"no candles","refusal":{"code":"x","params":{"a":[1,{}]}}}'],
    ['a top value that is no object', 'whole', '[{"report":{"equity":[]}}]'],
    ['text outside the basic plane', 'quick', done(`[${point('1', '2')}]`, '"symbol2":"\u{1F4C8} ₽ \u2028",')],
  ] as const)('%s: as JSON.parse reads it, %s', (_, way, text) => {
    expectReadAsJsonParse(text, way);
  });

  it('reads every double as JSON.parse does', () => {
    // Doubles of every size written shortest, and decimals of 1 to 20 digits
    // as another writer could put them.
    let seed = 7;
    const random = () => ((seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648) / 2_147_483_648);
    const bits = new DataView(new ArrayBuffer(8));
    const numbers: string[] = [];
    for (let i = 0; i < 4_000; i++) {
      bits.setUint32(0, Math.floor(random() * 2 ** 32));
      bits.setUint32(4, Math.floor(random() * 2 ** 32));
      const double = bits.getFloat64(0);
      if (Number.isFinite(double)) numbers.push(JSON.stringify(double));
      numbers.push(JSON.stringify((random() - 0.5) * 10 ** Math.floor(random() * 12)));
      const digits = Array.from({ length: 1 + Math.floor(random() * 20) }, () => Math.floor(random() * 10)).join('');
      const cut = Math.floor(random() * digits.length);
      numbers.push(`${random() < 0.5 ? '-' : ''}${digits.slice(0, cut).replace(/^0+/, '') || '0'}.${digits.slice(cut) || '0'}`);
    }
    const points = Array.from({ length: numbers.length }, (_, i) => point(String(i), numbers[i]!, numbers[numbers.length - 1 - i]!));
    expectReadAsJsonParse(done(`[${points.join(',')}]`), 'quick');
  });

  it.each([
    ['cut short in the points', done(`[${point('1', '2')},${point('3', '4')}]`).slice(0, 70)],
    ['cut short after the points', done(`[${point('1', '2')}]`).slice(0, -3)],
    ['something after the top value', `${done(`[${point('1', '2')}]`)} x`],
    ['a number with a leading zero', done(`[${point('01', '2')}]`)],
    ['a number without decimals after its point', done(`[${point('1', '2.')}]`)],
    ['a sign alone', done(`[${point('1', '-')}]`)],
    ['a plus sign', done(`[${point('1', '+2')}]`)],
    ['an exponent without digits', done(`[${point('1', '2e+')}]`)],
    ['a comma after the last point', done(`[${point('1', '2')},]`)],
    ['two points without a comma', done(`[${point('1', '2')}${point('3', '4')}]`)],
    ['NaN for a number', done(`[${point('1', 'NaN')}]`)],
    ['a broken string before the points', done(`[${point('1', '2')}]`, '"note":"\\x",')],
    ['a broken string after the points', done(`[${point('1', '2')}]`, '', ',"note":"\\x"')],
    ['a bracket out of place after the points', done(`[${point('1', '2')}]`, '', ',"x":[}')],
    ['nothing at all', ''],
  ])('refuses %s as JSON.parse does', (_, text) => {
    let expected = '';
    try {
      JSON.parse(text);
    } catch (error) {
      expected = (error as Error).message;
    }
    expect(expected).not.toBe('');
    expect(() => readReportReply(text)).toThrow(new SyntaxError(expected));
  });

  it('writes the columns out again as the points the server sent', () => {
    const points: EquityPoint[] = [
      { ts_ms: 1, equity: 2.5, drawdown_pct: 0 },
      { ts_ms: 2, equity: -1, drawdown_pct: 3.25 },
    ];
    expect(JSON.parse(JSON.stringify({ equity: equityColumnsOf(points) }))).toEqual({ equity: points });
  });
});
