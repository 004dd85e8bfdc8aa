// The drop-down panel of a header chip: placed under its anchor, kept inside
// the window, and closed by a press outside, Escape, focus moving elsewhere or
// a window resize. The panel stands right after its chip in the page, so Tab
// goes from the chip into the panel's items.
import { computed, nextTick, onBeforeUnmount, ref, type CSSProperties, type Ref } from 'vue';

const GAP = 8;

export function usePopover(phone: Ref<boolean>, width: number, align: 'left' | 'right' = 'left') {
  const open = ref(false);
  const anchor = ref<HTMLElement | null>(null);
  const panel = ref<HTMLElement | null>(null);
  const top = ref(0);
  const left = ref(0);

  const style = computed<CSSProperties>(() =>
    phone.value
      ? { position: 'fixed', top: `${top.value}px`, left: `${GAP}px`, right: `${GAP}px` }
      : { position: 'fixed', top: `${top.value}px`, left: `${left.value}px`, width: `${width}px` },
  );

  function place(): void {
    const box = anchor.value?.getBoundingClientRect();
    if (!box) return;
    top.value = box.bottom + GAP;
    const wanted = align === 'left' ? box.left : box.right - width;
    left.value = Math.max(GAP, Math.min(wanted, window.innerWidth - width - GAP));
  }

  function outside(event: Event): void {
    const target = event.target as Node;
    if (anchor.value?.contains(target) || panel.value?.contains(target)) return;
    close();
  }
  function escape(event: KeyboardEvent): void {
    if (event.key === 'Escape') close();
  }

  function listen(on: boolean): void {
    const change = on ? document.addEventListener.bind(document) : document.removeEventListener.bind(document);
    change('mousedown', outside);
    change('touchstart', outside);
    change('focusin', outside);
    change('keydown', escape as EventListener);
    if (on) window.addEventListener('resize', close);
    else window.removeEventListener('resize', close);
  }

  function show(): void {
    open.value = true;
    place();
    void nextTick(place);
    // At once: the press or key that opened it has already been dispatched, and
    // a Tab straight after opening must still find the panel listening.
    listen(true);
  }

  function close(): void {
    if (!open.value) return;
    open.value = false;
    listen(false);
  }

  function toggle(): void {
    if (open.value) close();
    else show();
  }

  // Element refs for the template, which may hand over a component instance.
  const setAnchor = (el: unknown) => (anchor.value = el instanceof HTMLElement ? el : null);
  const setPanel = (el: unknown) => (panel.value = el instanceof HTMLElement ? el : null);

  onBeforeUnmount(close);
  return { open, toggle, close, style, anchor, panel, setAnchor, setPanel };
}
