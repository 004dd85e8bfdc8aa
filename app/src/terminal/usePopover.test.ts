import { describe, expect, it } from 'vitest';
import { nextTick, ref } from 'vue';
import { withSetup } from '../testing/mount';
import { usePopover } from './usePopover';

// An anchor at a given place in a 1000 px wide window.
function anchorAt(left: number, right: number): HTMLElement {
  const el = document.createElement('button');
  el.getBoundingClientRect = () => ({ left, right, top: 10, bottom: 40, width: right - left, height: 30, x: left, y: 10, toJSON: () => ({}) });
  document.body.appendChild(el);
  return el;
}

describe('chip pop-over', () => {
  it.each([
    ['left-aligned under its anchor', 'left', 100, 180, '100px'],
    ['right-aligned to the anchor’s right edge', 'right', 700, 900, '500px'],
    ['kept 8 px inside the left edge', 'right', 0, 200, '8px'],
    ['kept 8 px inside the right edge', 'left', 800, 880, '592px'],
  ] as const)('%s', async (_name, align, left, right, expected) => {
    window.innerWidth = 1000;
    const { result, unmount } = withSetup(() => usePopover(ref(false), 400, align));
    result.setAnchor(anchorAt(left, right));
    result.toggle();
    await nextTick();
    expect(result.style.value).toMatchObject({ top: '48px', left: expected, width: '400px' });
    unmount();
  });

  it('closes when focus leaves it straight after opening', () => {
    const { result, unmount } = withSetup(() => usePopover(ref(false), 400));
    result.setAnchor(anchorAt(10, 50));
    result.toggle();
    const elsewhere = anchorAt(600, 650);
    elsewhere.dispatchEvent(new FocusEvent('focusin', { bubbles: true }));
    expect(result.open.value).toBe(false);
    unmount();
  });

  it('spans the screen on phones and closes on Escape, a press outside or unmounting', async () => {
    const { result, unmount } = withSetup(() => usePopover(ref(true), 400));
    const anchor = anchorAt(10, 50);
    result.setAnchor(anchor);
    result.toggle();
    expect(result.style.value).toMatchObject({ left: '8px', right: '8px' });
    await new Promise((done) => setTimeout(done, 0));
    anchor.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(result.open.value).toBe(true);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(result.open.value).toBe(false);
    result.toggle();
    await new Promise((done) => setTimeout(done, 0));
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(result.open.value).toBe(false);
    result.toggle();
    unmount();
    expect(result.open.value).toBe(false);
  });
});
