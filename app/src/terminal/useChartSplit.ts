// Dragging, double-clicking and arrow keys on the split's grip. A press that
// moves less than 3 px is a click; two clicks within 350 ms restore the default.
import { computed, ref, watch, type Ref } from 'vue';
import { fractionFor, readFraction, splitRows, storeFraction, SPLIT_KEYS } from './chartSplit';

const DRAG_PX = 3;
const DOUBLE_MS = 350;
const KEY_STEP_PX = 24;

export function useChartSplit(narrow: Ref<boolean>, column: Ref<HTMLElement | null>, chart: Ref<HTMLElement | null>) {
  const key = computed(() => (narrow.value ? SPLIT_KEYS.phone : SPLIT_KEYS.desktop));
  const fraction = ref<number | null>(readFraction(key.value));
  const resizing = ref(false);
  // From the press on, so the first few pixels of a drag select no text.
  const pressed = ref(false);
  watch(key, (k) => (fraction.value = readFraction(k)));
  const rows = computed(() => splitRows(fraction.value, narrow.value));

  let start: { y: number; height: number; id: number } | null = null;
  let lastClick = Number.NEGATIVE_INFINITY;

  function setHeight(h: number): void {
    const H = column.value?.clientHeight ?? 0;
    if (H > 0) fraction.value = fractionFor(h, H);
  }
  const chartHeight = () => chart.value?.getBoundingClientRect().height ?? 0;
  const store = () => storeFraction(key.value, fraction.value);

  function down(event: PointerEvent): void {
    if (event.button !== 0) return;
    (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
    start = { y: event.clientY, height: chartHeight(), id: event.pointerId };
    pressed.value = true;
  }

  function move(event: PointerEvent): void {
    if (!start || event.pointerId !== start.id) return;
    const dy = event.clientY - start.y;
    if (!resizing.value && Math.abs(dy) < DRAG_PX) return;
    resizing.value = true;
    setHeight(start.height + dy);
  }

  function up(event: PointerEvent): void {
    if (!start || event.pointerId !== start.id) return;
    start = null;
    pressed.value = false;
    if (resizing.value) {
      resizing.value = false;
      store();
      return;
    }
    const now = Date.now();
    if (now - lastClick <= DOUBLE_MS) {
      fraction.value = null;
      store();
      lastClick = Number.NEGATIVE_INFINITY;
    } else lastClick = now;
  }

  function cancel(): void {
    start = null;
    pressed.value = false;
    if (!resizing.value) return;
    resizing.value = false;
    store();
  }

  function key_(event: KeyboardEvent): void {
    const step = event.key === 'ArrowUp' ? -KEY_STEP_PX : event.key === 'ArrowDown' ? KEY_STEP_PX : 0;
    if (!step) return;
    event.preventDefault();
    setHeight(chartHeight() + step);
    store();
  }

  return { fraction, rows, resizing, pressed, down, move, up, cancel, key: key_ };
}
