import { createI18n } from 'vue-i18n';
import ru from './ru';
import en from './en';
import { pluralRules } from './plural';

export const DEFAULT_LOCALE = 'ru';
export const LOCALES = ['ru', 'en'] as const;
export type Locale = (typeof LOCALES)[number];

export const messages = { ru, en };

function storedLocale(): Locale {
  try {
    const stored = localStorage.getItem('ostel.locale');
    if (stored && (LOCALES as readonly string[]).includes(stored)) return stored as Locale;
  } catch {
    // storage unavailable: the default stands
  }
  return DEFAULT_LOCALE;
}

const locale = storedLocale();
document.documentElement.lang = locale;

export const i18n = createI18n({
  legacy: false,
  locale,
  fallbackLocale: DEFAULT_LOCALE,
  messages,
  pluralRules,
});
