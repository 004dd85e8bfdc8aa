// Decimal fields take what people type: group separators of Russian number
// formatting (spaces, U+00A0, U+202F) go, and a comma becomes a point.
const SEPARATORS = /[\s\u00a0\u202f]/g;

export function normalizeDecimal(text: string): string {
  return text.replace(SEPARATORS, '').replace(/,/g, '.');
}

function onInput(event: Event): void {
  const input = event.target;
  if (!(input instanceof HTMLInputElement) || input.inputMode !== 'decimal') return;
  const before = input.value;
  const after = normalizeDecimal(before);
  if (after === before) return;
  const caret = input.selectionStart;
  input.value = after;
  if (caret !== null) {
    // The caret keeps its place among the characters that stay: it moves left
    // by the characters removed before it.
    const removed = before.slice(0, caret).length - normalizeDecimal(before.slice(0, caret)).length;
    const at = Math.max(0, caret - removed);
    input.setSelectionRange(at, at);
  }
}

export function installDecimalInput(target: Window = window): () => void {
  target.addEventListener('input', onInput, true);
  return () => target.removeEventListener('input', onInput, true);
}
