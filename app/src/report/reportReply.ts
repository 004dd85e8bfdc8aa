// Reads the answer of `daemon_report_get` from its JSON text: what JSON.parse
// reads, except that the finished report's equity points arrive as columns.
// The points are most of a long report's text (32 MB for a year of minute
// bars): they are read straight into the columns, and JSON.parse reads the
// rest with an empty array in their place. Whatever the quick way does not
// take (a member name written with escapes, points of another shape, a text
// that is not well formed) is read by JSON.parse whole, so the result and the
// errors are always JSON.parse's.

import { equityColumnsOf } from './equityColumns';
import { readEquityText, skipSpace, type EquityRead } from './equityText';
import type { EquityPoint, ReportStatus } from './payload';

const QUOTE = 34;
const BACKSLASH = 92;
const COMMA = 44;
const COLON = 58;
const OPEN_BRACKET = 91;
const CLOSE_BRACKET = 93;
const OPEN_BRACE = 123;
const CLOSE_BRACE = 125;

export function readReportReply(text: string): ReportStatus {
  return quickly(text) ?? wholly(text);
}

type Json = Record<string, unknown>;
const isObject = (value: unknown): value is Json => typeof value === 'object' && value !== null && !Array.isArray(value);

function wholly(text: string): ReportStatus {
  const status: unknown = JSON.parse(text);
  if (isObject(status) && isObject(status.report) && Array.isArray(status.report.equity)) {
    status.report.equity = equityColumnsOf(status.report.equity as EquityPoint[]);
  }
  return status as ReportStatus;
}

function quickly(text: string): ReportStatus | null {
  const found = findEquity(text);
  if (!found) return null;
  let status: unknown;
  try {
    status = JSON.parse(text.slice(0, found.at) + '[]' + text.slice(found.read.end));
  } catch {
    return null; // JSON.parse of the whole text tells what is wrong, and where
  }
  if (!isObject(status) || !isObject(status.report)) return null;
  const { equity } = status.report;
  if (!Array.isArray(equity) || equity.length !== 0) return null;
  status.report.equity = found.read.columns;
  return status as ReportStatus;
}

interface Found {
  at: number;
  read: EquityRead;
}

// The equity array of the report, as JSON.parse would take it: the last
// "equity" member of the last "report" member of the top object. Values on the
// way are stepped over by their brackets and strings alone; JSON.parse checks
// them afterwards.
function findEquity(text: string): Found | null {
  let found: Found | null = null;
  const fine = eachMember(text, skipSpace(text, 0), (name, at) => {
    if (name !== 'report' || text.charCodeAt(at) !== OPEN_BRACE) return skipValue(text, at);
    found = null;
    return eachMember(text, at, (inner, valueAt) => {
      if (inner !== 'equity' || text.charCodeAt(valueAt) !== OPEN_BRACKET) return skipValue(text, valueAt);
      const read = readEquityText(text, valueAt);
      if (!read) return -1;
      found = { at: valueAt, read };
      return read.end;
    });
  });
  return fine >= 0 ? found : null;
}

// Walks the members of the object whose "{" is at `at`, handing each name and
// the start of its value to `value`, which answers where the value ends. The
// end of the object, or -1 for what this walk does not take.
function eachMember(text: string, at: number, value: (name: string, at: number) => number): number {
  if (text.charCodeAt(at) !== OPEN_BRACE) return -1;
  let i = skipSpace(text, at + 1);
  if (text.charCodeAt(i) === CLOSE_BRACE) return i + 1;
  for (;;) {
    if (text.charCodeAt(i) !== QUOTE) return -1;
    const nameEnd = skipString(text, i);
    if (nameEnd < 0) return -1;
    const name = text.slice(i + 1, nameEnd - 1);
    if (name.includes('\\')) return -1; // its escapes could spell a name looked for
    i = skipSpace(text, nameEnd);
    if (text.charCodeAt(i) !== COLON) return -1;
    i = value(name, skipSpace(text, i + 1));
    if (i < 0) return -1;
    i = skipSpace(text, i);
    const next = text.charCodeAt(i);
    if (next === CLOSE_BRACE) return i + 1;
    if (next !== COMMA) return -1;
    i = skipSpace(text, i + 1);
  }
}

// Just past the string whose opening quote is at `at`: its closing quote is
// the next one after an even number of backslashes.
function skipString(text: string, at: number): number {
  let from = at + 1;
  for (;;) {
    const quote = text.indexOf('"', from);
    if (quote < 0) return -1;
    let backslashes = 0;
    while (text.charCodeAt(quote - 1 - backslashes) === BACKSLASH) backslashes++;
    if (backslashes % 2 === 0) return quote + 1;
    from = quote + 1;
  }
}

// Just past the value at `at`: a string, an object or array up to its
// matching bracket, or a literal up to the next delimiter.
function skipValue(text: string, at: number): number {
  const c = text.charCodeAt(at);
  if (c === QUOTE) return skipString(text, at);
  if (c !== OPEN_BRACE && c !== OPEN_BRACKET) {
    let i = at;
    while (i < text.length && !isDelimiter(text.charCodeAt(i))) i++;
    return i > at ? i : -1;
  }
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const d = text.charCodeAt(i);
    if (d === QUOTE) {
      i = skipString(text, i) - 1;
      if (i < 0) return -1;
    } else if (d === OPEN_BRACE || d === OPEN_BRACKET) depth++;
    else if ((d === CLOSE_BRACE || d === CLOSE_BRACKET) && --depth === 0) return i + 1;
  }
  return -1;
}

function isDelimiter(c: number): boolean {
  return c === COMMA || c === CLOSE_BRACE || c === CLOSE_BRACKET || c <= 32;
}
