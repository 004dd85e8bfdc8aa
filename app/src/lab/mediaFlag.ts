// A reactive flag that follows a media query, such as the narrow layout's
// "(max-width: 600px)", until the view that made it goes.

import { getCurrentScope, onScopeDispose, ref, type Ref } from 'vue';

export function mediaFlag(query: string): Ref<boolean> {
  const flag = ref(false);
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return flag;
  const list = window.matchMedia(query);
  flag.value = list.matches;
  const follow = (event: MediaQueryListEvent) => {
    flag.value = event.matches;
  };
  list.addEventListener('change', follow);
  if (getCurrentScope()) onScopeDispose(() => list.removeEventListener('change', follow));
  return flag;
}
