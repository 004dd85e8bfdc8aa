import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterNextPaint } from './afterPaint';

describe('work put off until the next frame is painted', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] }));
  afterEach(() => vi.useRealTimers());

  it('runs in a task after the frame, not in the frame itself', () => {
    const work = vi.fn();
    let inFrame = -1;
    afterNextPaint(work);
    requestAnimationFrame(() => (inFrame = work.mock.calls.length));
    vi.advanceTimersToNextFrame();
    expect(inFrame).toBe(0);
    expect(work).not.toHaveBeenCalled();
    vi.runOnlyPendingTimers();
    expect(work).toHaveBeenCalledTimes(1);
  });

  // A view closed before its set-up ran must not set up on a detached element.
  it.each([
    ['before the frame', () => {}],
    ['between the frame and its task', () => vi.advanceTimersToNextFrame()],
  ])('is dropped when cancelled %s', (_, before) => {
    const work = vi.fn();
    const drop = afterNextPaint(work);
    before();
    drop();
    vi.advanceTimersToNextFrame();
    vi.runAllTimers();
    expect(work).not.toHaveBeenCalled();
  });
});
