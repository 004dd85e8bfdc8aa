// The part of a long list to draw in a scrolling area: the items in view and
// a few beyond, plus the item holding the keyboard focus. The list gives its
// items' offsets (see scrollWindow.ts) and the element that holds them (a
// table body, a block), whose offset in its positioned parent, which starts
// at the top of the scrolling area, is where the items start.
import { computed, onBeforeUnmount, onMounted, ref, watch, type ComputedRef, type Ref } from 'vue';
import { afterNextPaint } from './afterPaint';
import { itemRange, type ItemRange } from './scrollWindow';

// Items drawn beyond each edge of the view: enough that a fast scroll never
// shows a blank band, few enough that each frame lays out little.
const OVERSCAN = 6;

export interface ScrollWindow {
  range: ComputedRef<ItemRange>;
  // The scrolling area's inner width, for a list that fits its columns to it.
  viewWidth: Ref<number>;
  // For the list's focusin and focusout: the item with the focus keeps its place in the page.
  onFocusIn(event: FocusEvent): void;
  onFocusOut(event: FocusEvent): void;
}

// `keyOf(index)` names an item for as long as it is in the list, so the focus
// follows it when items above it come or go; items carry it in `data-item`.
export function useScrollWindow(
  scroller: Ref<HTMLElement | null>,
  list: Ref<HTMLElement | null>,
  offsets: ComputedRef<readonly number[]>,
  indexOf: (key: string) => number,
): ScrollWindow {
  const scrollTop = ref(0);
  const viewHeight = ref(0);
  const viewWidth = ref(0);
  // Measured when the area or what holds the list changes size, never while drawing.
  const listTop = ref(0);
  const focused = ref<string | null>(null);
  // A list that comes to hold items draws those in view first and the ones
  // beyond the edges a frame later, so the first frame a user waits for
  // lays out and paints only what shows.
  const overscan = ref(0);
  let widen: (() => void) | null = null;
  watch(
    () => offsets.value.length > 1,
    (holds) => {
      widen?.();
      widen = null;
      if (!holds) overscan.value = 0;
      else if (overscan.value === 0) widen = afterNextPaint(() => (overscan.value = OVERSCAN));
    },
    { immediate: true },
  );

  const range = computed<ItemRange>((before) => {
    const top = scrollTop.value - listTop.value;
    const keep = focused.value === null ? null : indexOf(focused.value);
    const next = itemRange(offsets.value, top, top + (viewHeight.value || 600), overscan.value, keep !== null && keep >= 0 ? keep : null);
    const same =
      before !== undefined &&
      before.before === next.before &&
      before.after === next.after &&
      before.items.length === next.items.length &&
      before.items.every((item, i) => item === next.items[i]);
    return same ? before : next;
  });

  function onScroll(): void {
    scrollTop.value = scroller.value?.scrollTop ?? 0;
  }
  function measure(): void {
    viewHeight.value = scroller.value?.clientHeight ?? 0;
    viewWidth.value = scroller.value?.clientWidth ?? 0;
    listTop.value = list.value?.offsetTop ?? 0;
    onScroll();
  }

  let resize: ResizeObserver | null = null;
  function follow(): void {
    resize?.disconnect();
    resize = null;
    scroller.value?.addEventListener('scroll', onScroll, { passive: true });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    resize = new ResizeObserver(measure);
    for (const el of [scroller.value, list.value?.offsetParent]) if (el) resize.observe(el);
  }
  onMounted(follow);
  watch([scroller, list], (_, [oldScroller]) => {
    oldScroller?.removeEventListener('scroll', onScroll);
    follow();
  });
  onBeforeUnmount(() => {
    widen?.();
    scroller.value?.removeEventListener('scroll', onScroll);
    resize?.disconnect();
  });

  function itemOf(target: EventTarget | null): string | null {
    return target instanceof Element ? (target.closest('[data-item]')?.getAttribute('data-item') ?? null) : null;
  }
  return {
    range,
    viewWidth,
    onFocusIn: (event) => (focused.value = itemOf(event.target)),
    onFocusOut: (event) => {
      if (itemOf(event.relatedTarget) === null) focused.value = null;
    },
  };
}
