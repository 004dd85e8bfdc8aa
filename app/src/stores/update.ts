// Whether a newer release of the application exists, asked every six hours
// from the first terminal screen on, and which offered version the user
// dismissed or downloaded (remembered across restarts).
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { invoke, openUrl } from '../ipc';
import { readStored, writeStored } from '../lib/storage';

export interface UpdateOffer {
  version: string;
  notes: string;
  download_url: string | null;
}

export const CHECK_INTERVAL_MS = 21_600_000;
const DISMISSED_KEY = 'update:dismissed';

export const useUpdateStore = defineStore('update', () => {
  const available = ref<UpdateOffer | null>(null);
  const dismissed = ref(readStored(DISMISSED_KEY) ?? '');
  const started = ref(false);

  const visible = computed(
    () => !!available.value && !!available.value.download_url && available.value.version !== dismissed.value,
  );

  async function check(): Promise<void> {
    try {
      available.value = await invoke<UpdateOffer | null>('app_update_check');
    } catch {
      // not signed in or the site is away: the last offer stands
    }
  }

  // One timer for the page's life, however often the terminal mounts.
  function start(): void {
    if (started.value) return;
    started.value = true;
    void check();
    setInterval(() => void check(), CHECK_INTERVAL_MS);
  }

  function dismiss(): void {
    if (!available.value) return;
    dismissed.value = available.value.version;
    writeStored(DISMISSED_KEY, dismissed.value);
  }

  // A failure to open the browser reaches the caller: the app panel shows it
  // with the address, the header chip drops it.
  async function download(): Promise<void> {
    const url = available.value?.download_url;
    if (!url) return;
    dismiss();
    await openUrl(url);
  }

  return { available, dismissed, started, visible, check, start, dismiss, download };
});
