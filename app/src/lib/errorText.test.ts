import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import { errorText } from './errors';

afterEach(() => {
  i18n.global.locale.value = 'ru';
});

describe('errorText', () => {
  it.each<[string, 'ru' | 'en', unknown, string]>([
    [
      'the catalogue text filled from the params',
      'en',
      { code: 'entry_filters_too_many', params: { count: 9, max: 8 }, message: 'фильтров входа больше 8' },
      '9 entry filters, more than 8. Remove the extra ones',
    ],
    ['the message for a code the catalogue lacks', 'en', { code: 'brand_new_refusal', message: 'задача не найдена' }, 'задача не найдена'],
    ['a plain text', 'ru', 'Command nope not found', 'Command nope not found'],
    ['an exception', 'ru', new Error('no IPC bridge'), 'no IPC bridge'],
  ])('%s', (_, locale, error, text) => {
    i18n.global.locale.value = locale;
    expect(errorText(error)).toBe(text);
  });
});
