// Reads a report's equity array straight out of the reply's text into columns,
// without making an object per point. It takes the points as the backend
// writes them, {"ts_ms":…,"equity":…,"drawdown_pct":…} in that order (white
// space between the parts allowed), with every number read to the same double
// JSON.parse gives; anything else it leaves to JSON.parse by answering null.

import { EquityColumns } from './equityColumns';
import { EXACT_POWERS, nearestDouble } from './nearestDouble';

const TAB = 9;
const LINE_FEED = 10;
const RETURN = 13;
const SPACE = 32;
const PLUS = 43;
const COMMA = 44;
const MINUS = 45;
const DOT = 46;
const ZERO = 48;
const NINE = 57;
const COLON = 58;
const UPPER_E = 69;
const OPEN_BRACKET = 91;
const CLOSE_BRACKET = 93;
const LOWER_E = 101;
const OPEN_BRACE = 123;
const CLOSE_BRACE = 125;

// The shortest point, {"ts_ms":0,"equity":0,"drawdown_pct":0}, and the comma
// after it: no text holds more points than its length over this.
const SHORTEST_POINT = 41;

export interface EquityRead {
  columns: EquityColumns;
  end: number; // just after the array's closing bracket
}

// The array whose "[" is at `at`, or null when it is not an array of such
// points (or not well formed at all).
export function readEquityText(text: string, at: number): EquityRead | null {
  if (text.charCodeAt(at) !== OPEN_BRACKET) return null;
  const capacity = Math.floor((text.length - at) / SHORTEST_POINT) + 1;
  const ts = new Float64Array(capacity);
  const equity = new Float64Array(capacity);
  const drawdown = new Float64Array(capacity);
  let n = 0;
  let i = skipSpace(text, at + 1);
  if (text.charCodeAt(i) !== CLOSE_BRACKET) {
    for (;;) {
      if (text.charCodeAt(i) !== OPEN_BRACE || n === capacity) return null;
      i = member(text, i + 1, '"ts_ms"');
      if (i < 0) return null;
      ts[n] = readNumber(text, i);
      i = separator(text, after, COMMA);
      if (i < 0) return null;
      i = member(text, i, '"equity"');
      if (i < 0) return null;
      equity[n] = readNumber(text, i);
      i = separator(text, after, COMMA);
      if (i < 0) return null;
      i = member(text, i, '"drawdown_pct"');
      if (i < 0) return null;
      drawdown[n] = readNumber(text, i);
      i = separator(text, after, CLOSE_BRACE);
      if (i < 0) return null;
      n++;
      i = skipSpace(text, i);
      const next = text.charCodeAt(i);
      if (next === CLOSE_BRACKET) break;
      if (next !== COMMA) return null;
      i = skipSpace(text, i + 1);
    }
  }
  // Views of the read part, not copies: a copy would write as many megabytes
  // again into fresh memory, which costs the page more than reading them did;
  // the part past them was never written and takes no memory of its own.
  return { columns: new EquityColumns(ts.subarray(0, n), equity.subarray(0, n), drawdown.subarray(0, n)), end: i + 1 };
}

// Past the JSON white space at `i`.
export function skipSpace(text: string, i: number): number {
  for (;;) {
    const c = text.charCodeAt(i);
    if (c !== SPACE && c !== LINE_FEED && c !== RETURN && c !== TAB) return i;
    i++;
  }
}

// Past `key`, its colon and the white space around them, at the start of its
// number; -1 when the text has anything else there.
function member(text: string, i: number, key: string): number {
  i = skipSpace(text, i);
  if (!text.startsWith(key, i)) return -1;
  i = skipSpace(text, i + key.length);
  if (text.charCodeAt(i) !== COLON) return -1;
  return skipSpace(text, i + 1);
}

// Past the character `expected` after a number (and white space before it);
// -1 when the number was malformed or something else follows it.
function separator(text: string, i: number, expected: number): number {
  if (i < 0) return -1;
  i = skipSpace(text, i);
  return text.charCodeAt(i) === expected ? i + 1 : -1;
}

// Where the number readNumber last read ends, or -1 when there was none.
let after = -1;

const isDigit = (c: number) => c >= ZERO && c <= NINE;

// The JSON number at `i`. Up to 15 significant digits and 22 decimals, the
// digits as an integer and the power of ten are both exact doubles, so one
// division rounds the value correctly; up to 19 digits nearestDouble works it
// out; longer numbers, exponents and the rare value nearestDouble cannot be
// sure of go to the engine's own conversion, which is JSON.parse's.
function readNumber(text: string, i: number): number {
  const from = i;
  let c = text.charCodeAt(i);
  const negative = c === MINUS;
  if (negative) c = text.charCodeAt(++i);
  let head = 0; // the first 15 significant digits
  let tail = 0; // the ones after them
  let significant = 0;
  let decimals = 0;
  if (c === ZERO) c = text.charCodeAt(++i);
  else if (isDigit(c)) {
    do {
      if (significant < 15) head = head * 10 + (c - ZERO);
      else tail = tail * 10 + (c - ZERO);
      significant++;
      c = text.charCodeAt(++i);
    } while (isDigit(c));
  } else {
    after = -1;
    return NaN;
  }
  if (c === DOT) {
    c = text.charCodeAt(++i);
    if (!isDigit(c)) {
      after = -1;
      return NaN;
    }
    do {
      if (significant > 0 || c !== ZERO) {
        if (significant < 15) head = head * 10 + (c - ZERO);
        else tail = tail * 10 + (c - ZERO);
        significant++;
      }
      decimals++;
      c = text.charCodeAt(++i);
    } while (isDigit(c));
  }
  let exponent = false;
  if (c === LOWER_E || c === UPPER_E) {
    exponent = true;
    c = text.charCodeAt(++i);
    if (c === PLUS || c === MINUS) c = text.charCodeAt(++i);
    if (!isDigit(c)) {
      after = -1;
      return NaN;
    }
    do c = text.charCodeAt(++i);
    while (isDigit(c));
  }
  after = i;
  const magnitude =
    exponent || significant > 19 || decimals > 22
      ? NaN
      : significant <= 15
        ? decimals === 0
          ? head
          : head / EXACT_POWERS[decimals]!
        : nearestDouble(head, tail, significant - 15, decimals);
  if (Number.isNaN(magnitude)) return Number(text.slice(from, i));
  return negative ? -magnitude : magnitude;
}
