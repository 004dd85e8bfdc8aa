import { describe, expect, it } from 'vitest';
import { bannerOf, DISK_LOW_BYTES, type BannerWorld } from './banner';

const NOW = Date.UTC(2026, 11, 14, 9, 30);
const DAY = 86_400_000;
const calm: BannerWorld = {
  syncError: '',
  keysUnreadable: false,
  notResumed: [],
  keyRejected: false,
  exchange: 'bybit',
  rejectedReason: null,
  others: [],
  marginIsolated: false,
  keysConfigured: true,
  diskFree: null,
  connected: true,
  connectionNote: '',
  upstream: true,
  keyExpiry: null,
  now: NOW,
};

// Each world adds its trouble to the calm one; the first rule that applies wins.
const WORLDS: [string, Partial<BannerWorld>, string | null, 'danger' | 'warn' | null][] = [
  ['all well', {}, null, null],
  ['the sync error wins over everything', { syncError: 'сервер недоступен', keysUnreadable: true, marginIsolated: true }, 'сервер недоступен', 'danger'],
  ['unreadable keys win over not-resumed coins', { keysUnreadable: true, notResumed: ['BTCUSDT'] }, 'Демон не может прочитать', 'danger'],
  ['not-resumed coins are listed', { notResumed: ['BTCUSDT', 'ETHUSDT'], keyRejected: true }, 'перезапуска сервера: BTCUSDT, ETHUSDT.', 'danger'],
  ['a Hyperliquid agent rejected', { keyRejected: true, exchange: 'hyperliquid' }, 'HyperLiquid отклонил ключ агента', 'danger'],
  ['a Bybit key bound to another IP', { keyRejected: true, rejectedReason: 'ip' }, 'привязан к другому IP', 'danger'],
  ['a Bybit key rejected', { keyRejected: true, rejectedReason: 'other' }, 'Bybit отклонил API-ключ — проверьте', 'danger'],
  ['one other connection', { others: [{ name: 'Демо', what: 'ключи не читаются' }] }, 'Подключение «Демо»: ключи не читаются', 'danger'],
  ['two other connections, the few form', { others: [{ name: 'a', what: 'x' }, { name: 'b', what: 'y' }] }, '2 подключения требуют внимания', 'danger'],
  ['isolated margin over missing keys', { marginIsolated: true, keysConfigured: false }, 'изолированной марже', 'warn'],
  ['no keys', { keysConfigured: false, diskFree: 0 }, 'Ключи биржи не подключены', 'warn'],
  ['unknown keys status says nothing', { keysConfigured: null }, null, null],
  ['disk one byte short of 1 GiB', { diskFree: DISK_LOW_BYTES - 1 }, 'осталось 1024 MB свободного', 'warn'],
  ['disk exactly 1 GiB', { diskFree: DISK_LOW_BYTES }, null, null],
  ['stream down with a reason', { connected: false, connectionNote: 'timeout', upstream: false }, 'Нет связи с сервером (timeout)', 'warn'],
  ['stream down without a reason', { connected: false, connectionNote: '' }, null, null],
  ['market feed down', { upstream: false }, 'потерял связь с биржей', 'warn'],
  ['a key expiring in 14 days', { keyExpiry: NOW + 14 * DAY }, 'API-ключ Bybit истекает 28 декабря', 'warn'],
  ['an agent expiring in 14 days', { keyExpiry: NOW + 14 * DAY, exchange: 'hyperliquid' }, 'Ключ агента HyperLiquid истекает 28 декабря', 'warn'],
  ['a key expiring in 15 days', { keyExpiry: NOW + 15 * DAY }, null, null],
];

describe('terminal banner', () => {
  it.each(WORLDS)('%s', (_name, trouble, text, tone) => {
    const banner = bannerOf({ ...calm, ...trouble });
    if (text === null) {
      expect(banner).toBeNull();
      return;
    }
    expect(banner?.text).toContain(text);
    expect(banner?.tone).toBe(tone);
  });
});
