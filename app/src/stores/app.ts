import { defineStore } from 'pinia';
import { ref } from 'vue';
import { invoke } from '../ipc';

// What the backend says about itself; proves the road from the page to it.
export const useAppStore = defineStore('app', () => {
  const version = ref<string | null>(null);
  const platform = ref<string | null>(null);
  const failure = ref<string | null>(null);

  async function load() {
    try {
      [version.value, platform.value] = await Promise.all([
        invoke<string>('app_version'),
        invoke<string>('app_platform'),
      ]);
    } catch (error) {
      failure.value = typeof error === 'string' ? error : JSON.stringify(error);
    }
  }

  return { version, platform, failure, load };
});
