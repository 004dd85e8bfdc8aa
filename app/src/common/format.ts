// Locale-aware formats the strategy texts use.

import { i18n } from '../i18n';

const TAGS: Record<string, string> = { ru: 'ru-RU', en: 'en-US' };

export function localeTag(): string {
  const code = i18n.global.locale.value;
  return TAGS[code] ?? code;
}

export function formatNumber(value: number, options?: Intl.NumberFormatOptions): string {
  return new Intl.NumberFormat(localeTag(), options).format(value);
}
