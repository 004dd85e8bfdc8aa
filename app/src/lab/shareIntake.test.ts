import { describe, expect, it } from 'vitest';
import { settle, useBridge } from '../testing/bridge';
import { watchShareLinks } from './shareIntake';

const bridge = useBridge();

describe('share-link intake', () => {
  it('takes a code waiting from the start, then one per event, and nothing after it stops', async () => {
    const pending = ['ABCDE12345', null, 'ZZZZZ00000', 'LATE000000'];
    bridge.current.answer('share_link_take', () => pending.shift() ?? null);
    const opened: string[] = [];
    const stop = watchShareLinks((code) => opened.push(code));
    await settle();
    expect(opened).toEqual(['ABCDE12345']);
    bridge.current.emit('share-link', null);
    await settle();
    expect(opened).toEqual(['ABCDE12345']);
    bridge.current.emit('share-link', null);
    await settle();
    expect(opened).toEqual(['ABCDE12345', 'ZZZZZ00000']);
    stop();
    bridge.current.emit('share-link', null);
    await settle();
    expect(opened).toEqual(['ABCDE12345', 'ZZZZZ00000']);
    expect(bridge.current.of('share_link_take')).toHaveLength(3);
  });

  it('opens nothing when a take answers after it stopped', async () => {
    const opened: string[] = [];
    const stop = watchShareLinks((code) => opened.push(code));
    stop();
    await bridge.current.resolve(bridge.current.of('share_link_take')[0]!, 'ABCDE12345');
    expect(opened).toEqual([]);
  });
});
