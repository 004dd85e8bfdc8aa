import { describe, expect, it } from 'vitest';
import { parseLines, parseLiq } from './chartToggles';

describe('the report chart’s stored lines', () => {
  const all = { grid: true, avg: true, take: true };
  it.each([
    ['nothing stored', null, all],
    ['one line off', '{"avg":false}', { ...all, avg: false }],
    ['only false turns a line off', '{"grid":0,"take":"false"}', all],
    ['a damaged value', '{"grid":fal', all],
    ['a list', '[false,false]', all],
    ['a number', '7', all],
  ])('%s', (_name, text, lines) => expect(parseLines(text)).toEqual(lines));

  it.each([
    [null, false],
    ['on', true],
    ['off', false],
    ['true', false],
    ['{"on":1}', false],
  ])('liquidation lines stored as %s are %s', (text, on) => expect(parseLiq(text)).toBe(on));
});
