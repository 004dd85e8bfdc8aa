// Two taps for a destructive row button: the first arms it (the button turns
// into its confirming form), a second tap on the same row within 4 s acts.
// One row is armed at a time.

import { getCurrentScope, onScopeDispose, ref } from 'vue';

export const confirmWindowMs = 4000;

export function tapConfirm(windowMs = confirmWindowMs) {
  const armedKey = ref<string | number | null>(null);
  let timer: ReturnType<typeof setTimeout> | undefined;

  function disarm() {
    clearTimeout(timer);
    timer = undefined;
    armedKey.value = null;
  }

  function armed(key: string | number): boolean {
    return armedKey.value === key;
  }

  function tap(key: string | number, action: () => unknown) {
    if (armedKey.value === key) {
      disarm();
      action();
      return;
    }
    disarm();
    armedKey.value = key;
    timer = setTimeout(disarm, windowMs);
  }

  if (getCurrentScope()) onScopeDispose(disarm);
  return { armed, tap, disarm };
}
