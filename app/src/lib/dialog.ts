// What every modal dialog does with the keyboard: Escape closes (twice within
// 3 s when there is unsaved input), Tab stays inside, focus comes back where it
// was. Only the dialog opened last reacts to keys.
import { nextTick, onBeforeUnmount, onMounted, ref, type Ref } from 'vue';
import { t } from '../i18n';

export interface DialogOptions {
  dirty?: () => boolean;
  keepFocus?: boolean;
}

const stack: symbol[] = [];
const ARM_MS = 3000;

const FOCUSABLE =
  'input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), ' +
  'button:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

function visible(el: HTMLElement): boolean {
  return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
}

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(visible);
}

function firstField(root: HTMLElement): HTMLElement | null {
  const inputs = [...root.querySelectorAll<HTMLInputElement>('input:not([disabled])')].filter(
    (el) => el.type !== 'hidden' && el.type !== 'checkbox' && visible(el),
  );
  if (inputs[0]) return inputs[0];
  const other = [...root.querySelectorAll<HTMLElement>('select:not([disabled]), textarea:not([disabled])')];
  return other.find(visible) ?? null;
}

function showHint(): HTMLElement {
  const hint = document.createElement('div');
  hint.className = 'esc-hint';
  hint.setAttribute('role', 'status');
  hint.textContent = t('common.esc_again');
  document.body.appendChild(hint);
  return hint;
}

export function useDialog(root: Ref<HTMLElement | null>, close: () => void, options: DialogOptions = {}) {
  const id = Symbol('dialog');
  const escArmed = ref(false);
  let dirty = false;
  let returnTo: Element | null = null;
  let hint: HTMLElement | null = null;
  let disarmTimer: ReturnType<typeof setTimeout> | undefined;

  function disarm() {
    escArmed.value = false;
    clearTimeout(disarmTimer);
    hint?.remove();
    hint = null;
  }

  function isDirty(): boolean {
    return options.dirty ? options.dirty() : dirty;
  }

  function onKey(event: KeyboardEvent) {
    if (stack[stack.length - 1] !== id || event.defaultPrevented || !root.value) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      if (isDirty() && !escArmed.value) {
        escArmed.value = true;
        hint = showHint();
        disarmTimer = setTimeout(disarm, ARM_MS);
        return;
      }
      disarm();
      close();
      return;
    }
    if (event.key !== 'Tab') return;
    const items = focusables(root.value);
    if (items.length === 0) return;
    event.preventDefault();
    const at = items.indexOf(document.activeElement as HTMLElement);
    let next: number;
    if (at < 0) next = event.shiftKey ? items.length - 1 : 0;
    else next = (at + (event.shiftKey ? -1 : 1) + items.length) % items.length;
    items[next]!.focus();
  }

  function onInput() {
    dirty = true;
  }

  onMounted(async () => {
    stack.push(id);
    returnTo = document.activeElement;
    window.addEventListener('keydown', onKey);
    root.value?.addEventListener('input', onInput);
    if (options.keepFocus) return;
    await nextTick();
    const el = root.value;
    if (!el) return;
    const target = firstField(el) ?? focusables(el)[0] ?? el;
    if (target === el && !el.hasAttribute('tabindex')) el.tabIndex = -1;
    target.focus({ preventScroll: true });
  });

  onBeforeUnmount(() => {
    const at = stack.indexOf(id);
    if (at >= 0) stack.splice(at, 1);
    window.removeEventListener('keydown', onKey);
    root.value?.removeEventListener('input', onInput);
    disarm();
    if (returnTo instanceof HTMLElement && returnTo.isConnected) returnTo.focus({ preventScroll: true });
  });

  return { escArmed };
}
