// A menu or editor that floats beside an anchor: placed by placeUnder after it
// renders, and told to close on a press outside it, Escape, or a resize.

import { nextTick, onBeforeUnmount, onMounted, ref, type Ref } from 'vue';
import { placeUnder } from './floatPlacement';

export function useFloating(panel: Ref<HTMLElement | null>, anchor: () => Element | null, handlers: { outside(): void; escape(): void }) {
  const left = ref(0);
  const top = ref(0);

  async function place() {
    await nextTick();
    const box = anchor()?.getBoundingClientRect();
    const own = panel.value?.getBoundingClientRect();
    if (!box || !own) return;
    const at = placeUnder(box, own, { width: window.innerWidth, height: window.innerHeight });
    left.value = at.left;
    top.value = at.top;
  }

  function press(event: Event) {
    const target = event.target as Node;
    if (panel.value?.contains(target) || anchor()?.contains(target)) return;
    handlers.outside();
  }
  function key(event: KeyboardEvent) {
    if (event.key !== 'Escape') return;
    // One Escape closes the panel, not the dialog under it.
    event.stopPropagation();
    event.preventDefault();
    handlers.escape();
  }
  const resize = () => handlers.escape();

  onMounted(() => {
    void place();
    document.addEventListener('mousedown', press, true);
    document.addEventListener('touchstart', press, true);
    document.addEventListener('keydown', key, true);
    window.addEventListener('resize', resize);
  });
  onBeforeUnmount(() => {
    document.removeEventListener('mousedown', press, true);
    document.removeEventListener('touchstart', press, true);
    document.removeEventListener('keydown', key, true);
    window.removeEventListener('resize', resize);
  });

  return { left, top, place };
}
