import { describe, expect, it, beforeEach } from 'vitest';
import { invoke, listen } from './ipc';

// A stand-in for the webview's message handler that records what the page posts.
const posted: { id: number; cmd: string; args: Record<string, unknown> }[] = [];
const idOf = (i: number): number => posted[i]!.id;
beforeEach(() => {
  posted.length = 0;
  window.__TALVOR_TEST_BRIDGE__ = { postMessage: (text: string) => posted.push(JSON.parse(text)) };
});

describe('invoke', () => {
  it('posts {id, cmd, args} and resolves with the settled value', async () => {
    const call = invoke<string>('app_version', { a: 1 });
    expect(posted).toHaveLength(1);
    expect(posted[0]!).toMatchObject({ cmd: 'app_version', args: { a: 1 } });
    window.__TALVOR__!.settle(idOf(0), true, '1.6.1');
    await expect(call).resolves.toBe('1.6.1');
  });

  it('rejects with the plain text or the CommandError object', async () => {
    const plain = invoke('nope');
    const failed = invoke('daemon_coins');
    window.__TALVOR__!.settle(idOf(0), false, 'Command nope not found');
    window.__TALVOR__!.settle(idOf(1), false, { code: 'client_internal', message: 'm' });
    await expect(plain).rejects.toBe('Command nope not found');
    await expect(failed).rejects.toEqual({ code: 'client_internal', message: 'm' });
  });

  it('settles each call once, by its own id', async () => {
    const first = invoke('a');
    const second = invoke('b');
    window.__TALVOR__!.settle(idOf(1), true, 2);
    window.__TALVOR__!.settle(idOf(1), true, 'again');
    window.__TALVOR__!.settle(idOf(0), true, 1);
    await expect(first).resolves.toBe(1);
    await expect(second).resolves.toBe(2);
  });

  it('reads an answer from its JSON text, with the reader the call names', async () => {
    const plain = invoke('daemon_coins');
    const read = invoke('daemon_report_get', {}, (text) => ({ length: text.length }));
    const refused = invoke('daemon_report_get', {}, () => 'not used for a rejection');
    window.__TALVOR__!.answer(idOf(0), true, '{"coins":[1,-0.5]}');
    window.__TALVOR__!.answer(idOf(1), true, '[1, 2]');
    window.__TALVOR__!.answer(idOf(2), false, '{"code":"daemon_unreachable","message":"m"}');
    await expect(plain).resolves.toEqual({ coins: [1, -0.5] });
    await expect(read).resolves.toEqual({ length: 6 });
    await expect(refused).rejects.toEqual({ code: 'daemon_unreachable', message: 'm' });
  });

  it('fails a call whose answer is not JSON, instead of leaving it waiting', async () => {
    const call = invoke('daemon_coins');
    window.__TALVOR__!.answer(idOf(0), true, '{"coins":');
    await expect(call).rejects.toMatch(/^unreadable answer: /);
  });

  it('cannot have its receiver replaced by another script', () => {
    const before = window.__TALVOR__;
    expect(() => {
      (window as unknown as Record<string, unknown>).__TALVOR__ = { settle() {}, emit() {} };
    }).toThrow();
    expect(window.__TALVOR__).toBe(before);
  });
});

describe('listen', () => {
  it('delivers events until unsubscribed', () => {
    const seen: unknown[] = [];
    const stop = listen<{ n: number }>('live://status', (p) => seen.push(p));
    window.__TALVOR__!.emit('live://status', { n: 1 });
    window.__TALVOR__!.emit('live://other', { n: 9 });
    stop();
    window.__TALVOR__!.emit('live://status', { n: 2 });
    expect(seen).toEqual([{ n: 1 }]);
  });
});
