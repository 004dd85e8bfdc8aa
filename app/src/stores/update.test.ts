import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useBridge } from '../testing/bridge';
import { CHECK_INTERVAL_MS, useUpdateStore } from './update';

const bridge = useBridge();
beforeEach(() => {
  localStorage.clear();
  setActivePinia(createPinia());
});
afterEach(() => vi.useRealTimers());

const offer = (version: string, url: string | null = 'https://ostel.test/dl') => ({ version, notes: '', download_url: url });

describe('update offer', () => {
  it.each([
    ['an offer with an address', offer('1.7.0'), '', true],
    ['an offer without an address is never visible', offer('1.7.0', null), '', false],
    ['the dismissed version', offer('1.7.0'), '1.7.0', false],
    ['a newer one than the dismissed', offer('1.8.0'), '1.7.0', true],
    ['no offer', null, '', false],
  ])('%s', async (_name, reply, dismissed, visible) => {
    if (dismissed) localStorage.setItem('update:dismissed', dismissed);
    const update = useUpdateStore();
    bridge.current.answer('app_update_check', () => reply);
    await update.check();
    expect(update.visible).toBe(visible);
  });

  it('downloading hides the offer and remembers it across restarts', async () => {
    const update = useUpdateStore();
    bridge.current.answer('app_update_check', () => offer('1.7.0'));
    bridge.current.answer('plugin:opener|open_url', () => null);
    await update.check();
    await update.download();
    expect(bridge.current.of('plugin:opener|open_url')[0]!.args).toEqual({ url: 'https://ostel.test/dl' });
    expect(update.visible).toBe(false);
    setActivePinia(createPinia());
    const again = useUpdateStore();
    bridge.current.answer('app_update_check', () => offer('1.7.0'));
    await again.check();
    expect(again.visible).toBe(false);
  });

  it('a failed check keeps the previous offer', async () => {
    const update = useUpdateStore();
    bridge.current.answer('app_update_check', () => offer('1.7.0'));
    await update.check();
    bridge.current.answer('app_update_check', () => {
      throw { code: 'login_required', message: 'нужен вход' };
    });
    await update.check();
    expect(update.available?.version).toBe('1.7.0');
  });

  it('starts one six-hour timer however often it is started', async () => {
    vi.useFakeTimers();
    const update = useUpdateStore();
    bridge.current.answer('app_update_check', () => null);
    update.start();
    update.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.current.of('app_update_check')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(CHECK_INTERVAL_MS);
    expect(bridge.current.of('app_update_check')).toHaveLength(2);
  });
});
