import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import type { TradeView } from '../stores/trades';
import { cycleGroups, durationText, eventLabel, eventStyle, netText, netTone } from './journal';

afterEach(() => {
  i18n.global.locale.value = 'ru';
});

let nextId = 1;
const tr = (kind: string, ts: number, over: Partial<TradeView> = {}): TradeView => ({
  id: nextId++,
  symbol: 'BTCUSDT',
  ts_ms: ts,
  kind,
  qty: 1,
  price: 100,
  fee: 0.1,
  pnl: null,
  cycle_id: 1000,
  ...over,
});

describe('cycleGroups', () => {
  it('groups by symbol and cycle in the order of newest activity', () => {
    const groups = cycleGroups([
      tr('grid_add', 50, { cycle_id: 2000 }),
      tr('tp_close', 40, { pnl: 3 }),
      tr('entry', 30, { cycle_id: 2000 }),
      tr('entry', 10, { symbol: 'ETHUSDT' }),
      tr('entry', 5),
    ]);
    expect(groups.map((g) => g.key)).toEqual(['BTCUSDT#2000', 'BTCUSDT#1000', 'ETHUSDT#1000']);
    expect(groups[1]!.rows.map((r) => r.kind)).toEqual(['tp_close', 'entry']);
  });

  it('keeps a cycle whose newest row is an add open: no close, running, tone run', () => {
    const [g] = cycleGroups([tr('grid_add', 30), tr('entry', 10)]);
    expect(g).toMatchObject({ closeKind: null, endMs: null, tone: 'run', adds: 1, startMs: 10, net: null });
  });

  it('nets pnl against the fees of rows without pnl, and leaves funding out of the fee total', () => {
    const [g] = cycleGroups([
      tr('tp_close', 90, { pnl: 5, fee: 0.2 }),
      tr('funding', 60, { fee: 0.3 }),
      tr('grid_add', 40, { fee: 0.1 }),
      tr('entry', 20, { fee: 0.1, side: 'long' }),
    ]);
    expect(g!.net).toBeCloseTo(5 - 0.3 - 0.1 - 0.1, 12);
    expect(g!.fees).toBeCloseTo(0.4, 12);
    expect(g!.funding).toBeCloseTo(0.3, 12);
    expect(g).toMatchObject({ closeKind: 'tp_close', tone: 'win', endMs: 90, startMs: 20, side: 'long', adds: 1 });
  });

  it.each([
    ['a net of exactly 0 is a win', [tr('manual_close', 20, { pnl: 0.1 }), tr('entry', 10, { fee: 0.1 })], 'win', 0],
    ['a closed cycle without pnl has no net and counts as a win', [tr('stop_close', 20), tr('entry', 10)], 'win', null],
    ['a negative net is a loss', [tr('stop_close', 20, { pnl: -2 }), tr('entry', 10)], 'loss', -2.1],
  ])('%s', (_, rows, tone, net) => {
    const [g] = cycleGroups(rows);
    expect(g!.tone).toBe(tone);
    if (net === null) expect(g!.net).toBeNull();
    else expect(g!.net).toBeCloseTo(net, 12);
  });

  it('starts a cycle without an opening row at the smaller of its id and its oldest row, and has no add count', () => {
    const [g] = cycleGroups([tr('tp_close', 5000, { cycle_id: 3000, pnl: 1 }), tr('funding', 4000, { cycle_id: 3000 })]);
    expect(g).toMatchObject({ startMs: 3000, adds: null });
  });
});

describe('cycleGroups over the groups drawn before', () => {
  it('keeps the group of a cycle whose trades are the same, and takes the new one where they changed', () => {
    const page1 = [tr('tp_close', 90, { cycle_id: 3, pnl: 1 }), tr('entry', 80, { cycle_id: 3 }), tr('grid_add', 70, { cycle_id: 2 })];
    const page2 = [tr('entry', 60, { cycle_id: 2 }), tr('entry', 50, { cycle_id: 1 })];
    const first = cycleGroups(page1);
    // The next page fills in cycle 2 and adds cycle 1; cycle 3 stays as it was drawn.
    const paged = cycleGroups([...page1, ...page2], first);
    expect(paged.map((g) => g.key)).toEqual(['BTCUSDT#3', 'BTCUSDT#2', 'BTCUSDT#1']);
    expect(paged[0]).toBe(first[0]);
    expect(paged[1]).not.toBe(first[1]);
    expect(paged[1]!.rows).toHaveLength(2);
    // A reload brings equal rows as new objects: every group is kept.
    const reloaded = cycleGroups([...page1, ...page2].map((r) => ({ ...r })), paged);
    expect(reloaded.every((g, i) => g === paged[i])).toBe(true);
  });
});

describe('journal texts', () => {
  it.each([
    [0, '0 мин', '0 min'],
    [29_000, '0 мин', '0 min'],
    [45 * 60_000, '45 мин', '45 min'],
    [(2 * 60 + 5) * 60_000, '2 ч 5 мин', '2 h 5 min'],
    [(3 * 1440 + 4 * 60 + 59) * 60_000, '3 д 4 ч', '3 d 4 h'],
    [-5000, '0 мин', '0 min'],
  ])('duration of %s ms', (ms, ru, en) => {
    expect(durationText(ms)).toBe(ru);
    i18n.global.locale.value = 'en';
    expect(durationText(ms)).toBe(en);
  });

  it.each([
    [null, '—', ''],
    [0, '+0.0000', ''],
    [0.00005, '+0.0001', ''],
    [0.00006, '+0.0001', 'up'],
    [-1.5, '\u22121.5000', 'down'],
    [-0.00004, '\u22120.0000', ''],
  ])('net %s reads %s', (net, text, tone) => {
    expect(netText(net)).toBe(text);
    expect(netTone(net)).toBe(tone);
  });

  it.each([
    ['entry', 'open', 'вход'],
    ['flip_open', 'open', 'вход'],
    ['grid_add', 'add', 'усреднение'],
    ['trail_close', 'win', 'трейл'],
    ['adl_close', 'loss', 'ADL'],
    ['flip_close', 'flip', 'переворот'],
    ['funding', 'neu', 'фандинг'],
    ['rebate', 'neu', 'rebate'],
  ])('event %s', (kind, style, label) => {
    expect(eventStyle(kind)).toBe(style);
    expect(eventLabel(kind)).toBe(label);
  });
});
