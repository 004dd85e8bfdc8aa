// Live figures written straight into the page: a live candle changes a few
// numbers, and writing them into their own text nodes touches those nodes
// alone, where rendering the line again builds and compares all of it.

// Sets an element's text, keeping its text node when it has one.
export function setText(el: HTMLElement | null, text: string): void {
  if (!el) return;
  const node = el.firstChild;
  if (node instanceof Text && node === el.lastChild) {
    if (node.data !== text) node.data = text;
  } else {
    el.textContent = text;
  }
}

// Colours a figure as rising or falling (the `up` and `down` classes).
export function setTone(el: HTMLElement | null, rising: boolean): void {
  const tone = rising ? 'up' : 'down';
  if (el && el.className !== tone) el.className = tone;
}
