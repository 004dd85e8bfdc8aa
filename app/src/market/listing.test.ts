import { describe, expect, it } from 'vitest';
import { ref } from 'vue';
import { settle, useBridge } from '../testing/bridge';
import { listingLookup, listingNote } from './listing';

const bridge = useBridge();
const DAY = 86_400_000;
const END = Date.UTC(2026, 0, 30) + DAY;

describe('listing note', () => {
  it.each([
    ['no listing known', null, ''],
    ['listed on the window start', Date.UTC(2026, 0, 1), ''],
    ['listed before the window', Date.UTC(2025, 5, 1), ''],
    ['listed 10 days before the end of a 30-day window', END - 10 * DAY, 'Контракт торгуется с 21 января 2026 г. — подбор посчитает 10 дней из 30.'],
  ])('%s', (_name, listed, text) => {
    expect(listingNote(listed, '2026-01-01', '2026-01-30')).toBe(text);
  });

  it('says nothing for days that do not parse', () => {
    expect(listingNote(END - DAY, '2026-02-31', '2026-03-01')).toBe('');
  });
});

describe('listing lookup', () => {
  it('finds the symbol or its perpetual form, and keeps only the newest reply', async () => {
    const text = ref('btc');
    const { listedMs, known } = listingLookup(text);
    text.value = ' eth ';
    await settle();
    const [old, fresh] = bridge.current.of('daemon_backtest_instruments');
    expect([old!.args, fresh!.args]).toEqual([{ query: 'BTC' }, { query: 'ETH' }]);
    await bridge.current.resolve(fresh!, { symbols: [], items: [{ symbol: 'ETHUSDT', kind: 'crypto', listed_ms: 123 }] });
    await bridge.current.resolve(old!, { symbols: [], items: [{ symbol: 'BTCUSDT', kind: 'crypto', listed_ms: 999 }] });
    expect([listedMs.value, known.value]).toEqual([123, true]);
    text.value = 'zzz';
    await settle();
    await bridge.current.resolve(bridge.current.of('daemon_backtest_instruments')[2]!, { symbols: ['AAA'], items: [] });
    expect([listedMs.value, known.value]).toEqual([null, false]);
  });
});
