// The settings panels' rules that need no screen: durations and sizes, the
// disk and load figures, key formats, the Telegram link, the log's filters and
// copy, the cache grouped by coin, and the serial update queue.
import { describe, expect, it } from 'vitest';
import { setLocale, t } from '../i18n';
import { byCoin, coinMark, COIN_COLOURS, symbolColour } from './cacheSeries';
import { ipHint, keyProblem } from './keyFormat';
import { isTelegramBotLink } from './links';
import { copyTextOf, countAtLevel, visibleLines, type LogLine } from './logLines';
import { groupState, handle } from './notifySettings';
import { cpuRing, diskParts, diskRing, lowDisk, memoryRing, nodeName } from './serverHealth';
import { dataSize, durationText, GIB, MIB, serverSize } from './sizes';
import { serialQueue } from './updateQueue';
import { keyLife, rejectionKey } from './keyLife';

setLocale('en', false);

describe('durations and sizes', () => {
  it.each([
    [1500 * 60_000, '1d 1h'],
    [59 * 60_000, '59 min'],
    [61 * 60_000, '1h 01m'],
    [59_999, '0 min'],
    [-5_000, '0 min'],
  ])('%d ms reads %s', (ms, text) => expect(durationText(ms)).toBe(text));

  it.each([
    [GIB, '1.0 GB'],
    [4.94 * GIB, '4.9 GB'],
    [GIB - 1, '1,023 MB'],
    [5 * MIB + 1, '5 MB'],
  ])('server size of %d bytes is %s', (bytes, text) => expect(serverSize(bytes)).toBe(text));

  it.each([
    [2.25 * GIB, '2.3 GB'],
    [3 * MIB, '3 MB'],
    [MIB - 1, '1,023 KB'],
    [0, '0 KB'],
  ])('data size of %d bytes is %s', (bytes, text) => expect(dataSize(bytes)).toBe(text));
});

describe('server health', () => {
  const disk = (free: number | null, total = 100 * GIB) =>
    diskParts({ disk_total_bytes: total, disk_free_bytes: free, db_bytes: GIB, backtest_bytes: 2 * GIB, logs_bytes: MIB });

  it.each([
    ['4.9 GiB free is low and amber', 4.9 * GIB, true, 'warn'],
    ['0.9 GiB free is red', 0.9 * GIB, true, 'danger'],
    ['5 GiB free is fine', 5 * GIB, false, 'success'],
    ['unknown free space is neither', null, false, 'dim'],
  ])('%s', (_name, free, low, tone) => {
    const parts = disk(free);
    expect(lowDisk(parts)).toBe(low);
    expect(diskRing(parts).tone).toBe(tone);
  });

  it('the system part is what the server program does not own, never below zero', () => {
    expect(disk(90 * GIB).system).toBe(100 * GIB - 90 * GIB - 3 * GIB - MIB);
    expect(disk(99.5 * GIB).system).toBe(0);
  });

  it('memory and processor rings turn amber at 90 % and the processor stops at 100 %', () => {
    expect(memoryRing({ mem_total_bytes: 100, mem_available_bytes: 11 })).toEqual({ pct: 89, tone: 'success' });
    expect(memoryRing({ mem_total_bytes: 100, mem_available_bytes: 10 })).toEqual({ pct: 90, tone: 'warn' });
    expect(cpuRing({ load_avg: [9, 1, 1], cpu_cores: 4 })).toEqual({ pct: 100, tone: 'warn' });
    expect(cpuRing({ load_avg: [1, 1, 1], cpu_cores: null })).toEqual({ pct: null, tone: 'dim' });
  });

  it.each([
    ['', '—'],
    ['exactly14chars', 'exactly14chars'],
    ['fifteen-chars-x', 'fifteen-chars…'],
  ])('node name %j is %j', (name, shown) => expect(nodeName(name)).toBe(shown));
});

describe('key formats', () => {
  const hex = 'ab'.repeat(32);
  it.each([
    ['a Bybit key of 7 characters', 'bybit', { apiKey: 'abcdefg', apiSecret: '' }, 'malformed'],
    ['a Bybit key with a hyphen', 'bybit', { apiKey: 'abcd-efgh', apiSecret: 'abcdefgh' }, 'malformed'],
    ['an empty secret is no problem yet', 'bybit', { apiKey: 'abcdefgh', apiSecret: '' }, ''],
    ['keys with spaces around', 'bybit', { apiKey: '  abcdefgh ', apiSecret: 'Z9z9Z9z9' }, ''],
    ['a Hyperliquid key without 0x', 'hyperliquid', { privateKey: hex }, ''],
    ['a Hyperliquid key with 0x', 'hyperliquid', { privateKey: `0x${hex}` }, ''],
    ['an address pasted instead', 'hyperliquid', { privateKey: `0x${'ab'.repeat(20)}` }, 'hl'],
  ] as const)('%s', (_name, exchange, fields, problem) => {
    const text = keyProblem(exchange, { apiKey: '', apiSecret: '', privateKey: '', ...fields });
    const key = { malformed: 'errors.key_malformed', hl: 'settings.keys.hl_key_format', '': '' }[problem];
    expect(text).toBe(key === '' ? '' : t(key));
  });

  it.each([
    ['203.0.113.10', ' (203.0.113.10)'],
    ['2001:db8::1', ' (2001:db8::1)'],
    ['vps.example.com', ''],
    ['1234.1.1.1', ''],
    [null, ''],
  ])('the IP hint of %j is %j', (host, hint) => expect(ipHint(host)).toBe(hint));
});

describe('the Telegram link', () => {
  it.each([
    ['https://t.me/ostel_bot?start=abc-DEF_1', true],
    ['https://t.me/abcde?start=x', true],
    ['http://t.me/ostel_bot?start=abc', false],
    ['https://t.me/abcd?start=abc', false],
    ['https://t.me/ostel_bot', false],
    ['https://t.me/ostel_bot?start=', false],
    ['https://t.me/ostel_bot?start=a b', false],
    ['https://t.me/ostel_bot?start=abc#x', false],
    ['https://t.me.evil.example/ostel_bot?start=abc', false],
    ['https://evil.example/ostel_bot?start=abc', false],
    ['https://user@t.me/ostel_bot?start=abc', false],
    ['https://t.me:8443/ostel_bot?start=abc', false],
    ['javascript:alert(1)//t.me/ostel_bot?start=abc', false],
    [`https://t.me/${'a'.repeat(33)}?start=abc`, false],
    [`https://t.me/ostel_bot?start=${'a'.repeat(65)}`, false],
  ])('%s → %s', (link, ok) => expect(isTelegramBotLink(link)).toBe(ok));
});

describe('notification rules', () => {
  const group = { key: 'trades', label: 'Trades', items: [{ key: 'a', label: 'A' }, { key: 'b', label: 'B' }] };
  it.each([
    [{}, 'on'],
    [{ a: true, b: false }, 'half'],
    [{ a: false, b: false }, 'off'],
  ] as const)('prefs %j make the group %s', (prefs, state) => expect(groupState(prefs, group)).toBe(state));

  it.each([
    ['ostel_bot', '@ostel_bot'],
    ['@ostel_bot', '@ostel_bot'],
    ['', ''],
    [null, ''],
  ])('handle of %j is %j', (name, text) => expect(handle(name)).toBe(text));
});

describe('the server log', () => {
  const at = new Date(2026, 11, 14, 9, 5, 7).getTime();
  const lines: LogLine[] = [
    { ts_ms: at + 2000, level: 'ERROR', target: 'exchange', message: 'order refused\n\n  by the exchange' },
    { ts_ms: at + 1000, level: 'WARN', target: 'live', message: 'stream lagging' },
    { ts_ms: at, level: 'INFO', target: 'exchange', message: 'connected' },
    { ts_ms: at - 1000, level: 'TRACE', target: 'x', message: 'unknown level' },
  ];

  it('counts lines at or above a level; an unknown level counts as the lowest', () => {
    expect([countAtLevel(lines, 'all'), countAtLevel(lines, 'WARN'), countAtLevel(lines, 'ERROR')]).toEqual([4, 2, 1]);
  });

  it('searches message and target, trimmed and without case', () => {
    expect(visibleLines(lines, 'all', '  EXCHANGE ').map((l) => l.message)).toEqual(['order refused\n\n  by the exchange', 'connected']);
    expect(visibleLines(lines, 'WARN', 'exchange')).toHaveLength(1);
  });

  it('copies the shown lines oldest first, each on one line', () => {
    expect(copyTextOf(visibleLines(lines, 'all', 'exchange'))).toBe(
      '2026-12-14 09:05:07 INFO connected\n2026-12-14 09:05:09 ERROR order refused by the exchange',
    );
  });
});

describe('the candle cache by coin', () => {
  it('groups series by symbol in order of first appearance, summing rows', () => {
    const coins = byCoin([
      { symbol: 'ETHUSDT', interval: '5', rows: 10 },
      { symbol: 'BTCUSDT', interval: '1', rows: 5 },
      { symbol: 'ETHUSDT', interval: '60', rows: 7 },
    ]);
    expect(coins).toEqual([
      { symbol: 'ETHUSDT', rows: 17, intervals: ['5', '60'] },
      { symbol: 'BTCUSDT', rows: 5, intervals: ['1'] },
    ]);
  });

  it('gives a symbol the same colour every time, from the list of eight', () => {
    expect(symbolColour('BTCUSDT')).toBe(symbolColour('BTCUSDT'));
    expect(COIN_COLOURS).toContain(symbolColour('spot:BTCUSDT'));
    // h = 'A' = 65 → 65 mod 8 = 1
    expect(symbolColour('A')).toBe(COIN_COLOURS[1]);
  });

  it('marks the perpetual and the spot symbol of a coin with the same two letters', () => {
    expect(coinMark('BTCUSDT')).toBe('BT');
    expect(coinMark('spot:BTCUSDT')).toBe('BT');
    expect(coinMark('SOLUSDC')).toBe('SO');
  });
});

describe('the serial update queue', () => {
  function deferred<T>() {
    let resolve!: (v: T) => void;
    let reject!: (e: unknown) => void;
    const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
    return { promise, resolve, reject };
  }

  it('sends changes one after another; only the last reply is shown; a failure is reported', async () => {
    const sent: number[] = [];
    const waits = [deferred<string>(), deferred<string>(), deferred<string>()];
    const applied: string[] = [];
    const failed: unknown[] = [];
    const queue = serialQueue<number, string>(
      (n) => {
        sent.push(n);
        return waits[n]!.promise;
      },
      { applied: (r) => applied.push(r), failed: (e) => failed.push(e) },
    );
    void queue.push(0);
    void queue.push(1);
    const last = queue.push(2);
    await Promise.resolve();
    expect(sent).toEqual([0]);
    waits[0]!.resolve('first');
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual([0, 1]);
    waits[1]!.reject('refused');
    await new Promise((r) => setTimeout(r, 0));
    expect(failed).toEqual(['refused']);
    waits[2]!.resolve('third');
    await last;
    expect(sent).toEqual([0, 1, 2]);
    expect(applied).toEqual(['third']);
  });
});

describe('key life', () => {
  const now = Date.UTC(2026, 11, 14);
  const at = (days: number) => now + days * 86_400_000;
  it.each([
    ['14 days left is soon', 'bybit', at(14), { left: 14, soon: true }],
    ['15 days left is not', 'bybit', at(15), { left: 15, soon: false }],
    ['a Hyperliquid key with 90 days left fills half the bar', 'hyperliquid', at(90), { left: 90, barPct: 50 }],
    ['an expired key still shows one day and the smallest bar', 'bybit', at(-3), { left: 1, barPct: 2 }],
    ['a Bybit key of 200 days fills the bar', 'bybit', at(200), { barPct: 100 }],
  ])('%s', (_name, exchange, expiry, expected) => {
    expect(keyLife({ configured: true, exchange, agent_valid_until_ms: expiry }, now)).toMatchObject(expected);
  });

  it.each([
    ['hyperliquid', null, 'settings.keys.agent_rejected'],
    ['bybit', 'ip', 'settings.keys.bybit_rejected_ip'],
    ['bybit', 'permissions', 'settings.keys.bybit_rejected'],
  ])('a rejected %s key (%s) reads %s', (exchange, reason, key) => {
    expect(rejectionKey({ configured: true, exchange, agent_rejected: true, key_rejected_reason: reason })).toBe(key);
  });
});
