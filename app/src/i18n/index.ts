// The message catalogues and the current locale. Created when this module
// loads, before the application mounts, so the first frame already has the
// right document language.
import { createI18n } from 'vue-i18n';
import ru from './ru';
import en from './en';
import { readStored, writeStored } from '../lib/storage';
import { pluralRules } from './plural';

export const LOCALES = [
  { code: 'ru', name: 'Русский', tag: 'ru-RU' },
  { code: 'en', name: 'English', tag: 'en-US' },
] as const;
export type Locale = (typeof LOCALES)[number]['code'];
export const DEFAULT_LOCALE: Locale = 'ru';
const STORAGE_KEY = 'ostel.locale';

export const messages = { ru, en };

function supported(code: string): Locale | null {
  return LOCALES.some((l) => l.code === code) ? (code as Locale) : null;
}

// The language part of a tag such as "en-GB" or "pt_BR", lower-cased.
function languageOf(tag: string): string {
  return tag.split(/[-_]/)[0]!.toLowerCase();
}

// The stored choice, else the first browser language we have, else Russian.
export function initialLocale(stored: string | null, languages: readonly string[]): Locale {
  const fromStore = stored === null ? null : supported(stored);
  if (fromStore) return fromStore;
  for (const tag of languages) {
    const code = supported(languageOf(tag));
    if (code) return code;
  }
  return DEFAULT_LOCALE;
}

// (Pure helpers that use the catalogue also run in tests without a browser.)
function browserLanguages(): readonly string[] {
  if (typeof navigator === 'undefined') return [];
  if (navigator.languages?.length) return navigator.languages;
  return navigator.language ? [navigator.language] : [];
}

function setDocumentLanguage(code: string): void {
  if (typeof document !== 'undefined') document.documentElement.lang = code;
}

const first = initialLocale(readStored(STORAGE_KEY), browserLanguages());
setDocumentLanguage(first);

export const i18n = createI18n({
  legacy: false,
  locale: first,
  fallbackLocale: DEFAULT_LOCALE,
  messages,
  pluralRules,
  missingWarn: false,
  fallbackWarn: false,
});

const global = i18n.global;

export function currentLocale(): Locale {
  return global.locale.value as Locale;
}

// The tag of a locale ("ru-RU"); the code itself for one we do not have.
export function localeTag(code: string = currentLocale()): string {
  return LOCALES.find((l) => l.code === code)?.tag ?? code;
}

// The catalogue text of a key, filled from named params, or put in the plural
// by a count (which also fills {n} and {count}).
export function t(key: string, params?: Record<string, unknown> | number): string {
  if (typeof params === 'number') return global.t(key, params);
  return global.t(key, params ?? {});
}

// A key's text without parameters, looked up once per language: for the
// labels a long list repeats on every row it draws as it scrolls (the
// catalogues never change while the application runs).
const fixedTexts = new Map<string, string>();
export function fixedText(key: string): string {
  const id = `${currentLocale()}|${key}`;
  let text = fixedTexts.get(id);
  if (text === undefined) fixedTexts.set(id, (text = t(key)));
  return text;
}

// Whether the current locale's catalogue, or the fallback, has the key.
export function hasKey(key: string): boolean {
  return global.te(key, currentLocale()) || global.te(key, DEFAULT_LOCALE);
}

export function setLocale(code: Locale, persist = true): void {
  global.locale.value = code;
  setDocumentLanguage(code);
  if (persist) writeStored(STORAGE_KEY, code);
}

// The account's language is taken over once, on an installation where the
// user never chose one; it never overrides a choice.
export function adoptBackendLocale(text: string | null | undefined): void {
  if (!text || readStored(STORAGE_KEY) !== null) return;
  const code = supported(languageOf(text));
  if (code) setLocale(code);
}
