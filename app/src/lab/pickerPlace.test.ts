import { describe, expect, it } from 'vitest';
import { pickerPlace } from './pickerPlace';

const view = { width: 800, height: 600 };
const menu = { width: 200, height: 150 };

describe('pickerPlace', () => {
  it.each([
    ['below and left of the anchor', { left: 100, top: 100, bottom: 120 }, { left: 94, top: 126 }],
    ['above when there is no room below', { left: 100, top: 500, bottom: 520 }, { left: 94, top: 344 }],
    ['kept inside on the left', { left: 4, top: 100, bottom: 120 }, { left: 8, top: 126 }],
    ['kept inside on the right', { left: 760, top: 100, bottom: 120 }, { left: 592, top: 126 }],
    ['kept inside at the top when neither side has room', { left: 100, top: 20, bottom: 560 }, { left: 94, top: 8 }],
  ])('%s', (_, anchor, place) => {
    expect(pickerPlace(anchor, menu, view)).toEqual(place);
  });
});
