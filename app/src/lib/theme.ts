// The colour theme: the user's choice (kept in local storage), the theme in
// force on the root element's data-theme, and the window told to match.
import { ref } from 'vue';
import { invoke } from '../ipc';
import { readStored, writeStored } from './storage';

export type ThemeChoice = 'dark' | 'light' | 'system';
export const THEME_CHOICES: readonly ThemeChoice[] = ['dark', 'light', 'system'];
const STORAGE_KEY = 'ostel.theme';
const LIGHT_QUERY = '(prefers-color-scheme: light)';

export const themeChoice = ref<ThemeChoice>('system');
export const appliedTheme = ref<'dark' | 'light'>('dark');
const variables = new Map<string, string>();

function systemTheme(): 'dark' | 'light' {
  return window.matchMedia?.(LIGHT_QUERY).matches ? 'light' : 'dark';
}

function apply(): void {
  appliedTheme.value = themeChoice.value === 'system' ? systemTheme() : themeChoice.value;
  document.documentElement.dataset.theme = appliedTheme.value;
  variables.clear();
}

// The window follows the system when told null; any failure is of no concern.
function tellWindow(): void {
  const value = themeChoice.value === 'system' ? null : themeChoice.value;
  invoke('plugin:window|set_theme', { label: 'main', value }).catch(() => {});
}

export function initTheme(): void {
  const stored = readStored(STORAGE_KEY);
  themeChoice.value = stored === 'dark' || stored === 'light' ? stored : 'system';
  apply();
  tellWindow();
  window.matchMedia?.(LIGHT_QUERY).addEventListener?.('change', () => {
    if (themeChoice.value === 'system') apply();
  });
}

export function setTheme(choice: ThemeChoice): void {
  themeChoice.value = choice;
  writeStored(STORAGE_KEY, choice);
  apply();
  tellWindow();
}

// A colour variable of the theme in force, e.g. cssVar('accent').
export function cssVar(name: string): string {
  let value = variables.get(name);
  if (value === undefined) {
    value = getComputedStyle(document.documentElement).getPropertyValue(`--${name}`).trim();
    variables.set(name, value);
  }
  return value;
}

// rgba(r, g, b, alpha) from the variable's "-rgb" twin.
export function cssRgba(name: string, alpha: number): string {
  return `rgba(${cssVar(`${name}-rgb`)}, ${alpha})`;
}
