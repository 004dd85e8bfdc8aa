import { createApp, watch } from 'vue';
import { createPinia } from 'pinia';
import App from './App.vue';
import { i18n, localeTag } from './i18n';
import { invoke } from './ipc';
import { initTheme } from './lib/theme';
import { installDecimalInput } from './lib/decimalInput';
import './style.css';

// Theme first, so the first frame has its colours; the catalogue module has
// chosen the locale and the document language on import.
initTheme();
installDecimalInput();
createApp(App).use(createPinia()).use(i18n).mount('#app');

// The backend sends the interface's language to the account site.
watch(
  i18n.global.locale,
  () => {
    invoke('set_locale', { tag: localeTag() }).catch(() => {});
  },
  { immediate: true },
);
