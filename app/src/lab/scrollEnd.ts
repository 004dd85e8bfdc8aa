// Runs an action when the end of a list (its "loading more" line) comes within
// 240 px below the visible part of a scrolling area, to load the next page.

import { nextTick, onBeforeUnmount, onMounted, watch, type Ref } from 'vue';

export const scrollEndMargin = '0px 0px 240px 0px';

// `root` is the scrolling element; without one the viewport scrolls. A root
// that is given but not yet rendered, a missing target or a platform without
// intersection observers watch nothing.
export function scrollEnd(root: Ref<Element | null> | null, target: Ref<Element | null>, action: () => void) {
  let observer: IntersectionObserver | null = null;

  function stop() {
    observer?.disconnect();
    observer = null;
  }

  function watchTarget() {
    stop();
    if (typeof IntersectionObserver === 'undefined' || !target.value) return;
    if (root && !root.value) return;
    observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) action();
    }, { root: root?.value ?? null, rootMargin: scrollEndMargin });
    observer.observe(target.value);
  }

  onMounted(watchTarget);
  watch([() => root?.value, () => target.value], watchTarget);
  onBeforeUnmount(stop);

  // After a page was appended the target may still be in view; an observer
  // made anew reports it again, so the next page follows.
  async function poke() {
    await nextTick();
    watchTarget();
  }

  return { poke };
}
