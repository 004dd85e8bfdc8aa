import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick, ref } from 'vue';
import { withSetup } from '../testing/mount';
import { mediaFlag } from './mediaFlag';
import { scrollEnd, scrollEndMargin } from './scrollEnd';
import { tapConfirm } from './tapConfirm';

describe('tapConfirm', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('acts on a second tap of the same row within 4 s', () => {
    const { armed, tap } = tapConfirm();
    const acted: string[] = [];
    tap('a', () => acted.push('a'));
    expect(armed('a')).toBe(true);
    vi.advanceTimersByTime(3999);
    tap('a', () => acted.push('a'));
    expect(acted).toEqual(['a']);
    expect(armed('a')).toBe(false);
  });

  it('arms another row instead, disarming the first', () => {
    const { armed, tap } = tapConfirm();
    const acted: string[] = [];
    tap('a', () => acted.push('a'));
    tap('b', () => acted.push('b'));
    expect([armed('a'), armed('b')]).toEqual([false, true]);
    tap('a', () => acted.push('a'));
    expect(acted).toEqual([]);
    tap('a', () => acted.push('a'));
    expect(acted).toEqual(['a']);
  });

  it('arms again after 4 s instead of acting', () => {
    const { armed, tap } = tapConfirm();
    const acted: string[] = [];
    tap(7, () => acted.push('seven'));
    vi.advanceTimersByTime(4000);
    expect(armed(7)).toBe(false);
    tap(7, () => acted.push('seven'));
    expect(acted).toEqual([]);
    expect(armed(7)).toBe(true);
  });

  it('lets a timer of a replaced arming not disarm the new one early', () => {
    const { armed, tap } = tapConfirm();
    tap('a', () => {});
    vi.advanceTimersByTime(3000);
    tap('b', () => {});
    vi.advanceTimersByTime(3000);
    expect(armed('b')).toBe(true);
  });

  it('disarms when its view goes', () => {
    const mounted = withSetup(() => tapConfirm());
    mounted.result.tap('a', () => {});
    mounted.unmount();
    expect(mounted.result.armed('a')).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});

// A stand-in for the platform's IntersectionObserver that the test triggers.
class FakeObserver {
  static made: FakeObserver[] = [];
  observed: Element[] = [];
  disconnected = false;
  constructor(
    readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.made.push(this);
  }
  observe(el: Element) {
    this.observed.push(el);
  }
  disconnect() {
    this.disconnected = true;
  }
  fire(isIntersecting: boolean) {
    this.callback([{ isIntersecting } as IntersectionObserverEntry], this as unknown as IntersectionObserver);
  }
}

describe('scrollEnd', () => {
  beforeEach(() => {
    FakeObserver.made = [];
    vi.stubGlobal('IntersectionObserver', FakeObserver);
  });
  afterEach(() => vi.unstubAllGlobals());

  const live = () => FakeObserver.made.filter((o) => !o.disconnected);

  it('watches the target within the root, 240 px below the visible part', () => {
    const root = ref<Element | null>(document.createElement('div'));
    const target = ref<Element | null>(document.createElement('p'));
    let calls = 0;
    const mounted = withSetup(() => scrollEnd(root, target, () => calls++));
    expect(live()).toHaveLength(1);
    const [observer] = live();
    expect(observer!.options).toEqual({ root: root.value, rootMargin: scrollEndMargin });
    expect(observer!.observed).toEqual([target.value]);
    observer!.fire(false);
    expect(calls).toBe(0);
    observer!.fire(true);
    expect(calls).toBe(1);
    mounted.unmount();
    expect(live()).toHaveLength(0);
  });

  it('watches anew when the target changes, and after a poke', async () => {
    const target = ref<Element | null>(document.createElement('p'));
    const mounted = withSetup(() => scrollEnd(null, target, () => {}));
    expect(live()[0]!.options.root).toBeNull();
    const next = document.createElement('p');
    target.value = next;
    await nextTick();
    expect(live()).toHaveLength(1);
    expect(live()[0]!.observed).toEqual([next]);
    await mounted.result.poke();
    expect(FakeObserver.made).toHaveLength(3);
    expect(live()).toHaveLength(1);
    mounted.unmount();
  });

  it.each([
    ['without a target', () => ({ root: null, target: ref<Element | null>(null) })],
    ['with a root not yet there', () => ({ root: ref<Element | null>(null), target: ref<Element | null>(document.createElement('p')) })],
  ])('watches nothing %s', (_, refs) => {
    const { root, target } = refs();
    const mounted = withSetup(() => scrollEnd(root, target, () => {}));
    expect(FakeObserver.made).toHaveLength(0);
    mounted.unmount();
  });

  it('watches nothing where the platform has no observer', () => {
    vi.stubGlobal('IntersectionObserver', undefined);
    const mounted = withSetup(() => scrollEnd(null, ref(document.createElement('p')), () => {}));
    expect(FakeObserver.made).toHaveLength(0);
    mounted.unmount();
  });
});

describe('mediaFlag', () => {
  afterEach(() => vi.unstubAllGlobals());

  function fakeMedia(matches: boolean) {
    const listeners = new Set<(e: MediaQueryListEvent) => void>();
    const queries: string[] = [];
    vi.stubGlobal('matchMedia', (query: string) => {
      queries.push(query);
      return {
        matches,
        addEventListener: (_: string, f: (e: MediaQueryListEvent) => void) => listeners.add(f),
        removeEventListener: (_: string, f: (e: MediaQueryListEvent) => void) => listeners.delete(f),
      };
    });
    const change = (now: boolean) => listeners.forEach((f) => f({ matches: now } as MediaQueryListEvent));
    return { listeners, queries, change };
  }

  it('holds whether the query matches and follows it until the view goes', () => {
    const media = fakeMedia(true);
    const mounted = withSetup(() => mediaFlag('(max-width: 600px)'));
    expect(media.queries).toEqual(['(max-width: 600px)']);
    expect(mounted.result.value).toBe(true);
    media.change(false);
    expect(mounted.result.value).toBe(false);
    mounted.unmount();
    expect(media.listeners.size).toBe(0);
  });

  it('is false where the platform has no media queries', () => {
    vi.stubGlobal('matchMedia', undefined);
    const mounted = withSetup(() => mediaFlag('(max-width: 600px)'));
    expect(mounted.result.value).toBe(false);
    mounted.unmount();
  });
});
