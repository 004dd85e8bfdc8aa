import { afterAll, describe, expect, it } from 'vitest';
import { installDecimalInput, normalizeDecimal } from './decimalInput';

describe('normalizeDecimal', () => {
  it.each([
    ['1 234,5', '1234.5'],
    ['1\u00a0234\u202f567,25', '1234567.25'],
    ['\t12 ', '12'],
    ['0.5', '0.5'],
    ['1,2,3', '1.2.3'],
  ])('%j becomes %j', (typed, kept) => {
    expect(normalizeDecimal(typed)).toBe(kept);
  });
});

describe('the input listener', () => {
  const remove = installDecimalInput(window);
  afterAll(remove);

  function type(mode: string, value: string, caret: number) {
    const input = document.createElement('input');
    input.inputMode = mode;
    document.body.appendChild(input);
    input.value = value;
    input.setSelectionRange(caret, caret);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.remove();
    return { value: input.value, caret: input.selectionStart };
  }

  it.each([
    ['a space typed in a number', '1 234,5', 7, '1234.5', 6],
    ['the caret stays among the kept characters', '1 234 567', 5, '1234567', 4],
    ['a comma alone keeps the caret', '3,', 2, '3.', 2],
    ['removals only right of the caret leave it', '12 ', 1, '12', 1],
  ])('%s', (_, value, caret, kept, at) => {
    expect(type('decimal', value, caret)).toEqual({ value: kept, caret: at });
  });

  it('leaves fields of other input modes alone', () => {
    expect(type('text', '1 234,5', 7).value).toBe('1 234,5');
  });
});
