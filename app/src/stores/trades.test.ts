import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useBridge } from '../testing/bridge';
import { useMarketStore } from './market';
import { useTradesStore, type TradeView } from './trades';

const bridge = useBridge();
let trades: ReturnType<typeof useTradesStore>;
let market: ReturnType<typeof useMarketStore>;
beforeEach(() => {
  setActivePinia(createPinia());
  market = useMarketStore();
  trades = useTradesStore();
});
afterEach(() => vi.useRealTimers());

const row = (id: number, symbol = 'BTCUSDT'): TradeView => ({
  id,
  symbol,
  ts_ms: 1_000_000 + id,
  kind: 'entry',
  qty: 1,
  price: 1,
  fee: 0,
  pnl: null,
  cycle_id: 1,
});
const rows = (from: number, count: number) => Array.from({ length: count }, (_, i) => row(from - i));
const calls = () => bridge.current.of('daemon_trades');

describe('recent trades', () => {
  it('asks for the charted symbol and drops a reply after the symbol changed', async () => {
    market.symbol = 'BTCUSDT';
    const refreshing = trades.refresh();
    expect(calls()[0]!.args).toEqual({ symbol: 'BTCUSDT', limit: 500, connection: 0 });
    market.symbol = 'ETHUSDT';
    await bridge.current.resolve(calls()[0]!, { trades: [row(1)] });
    await refreshing;
    expect(trades.trades).toEqual([]);
  });

  it('asks for every symbol when none is charted and reloads an opened journal', async () => {
    trades.journalOpened = true;
    bridge.current.answer('daemon_trades', () => ({ trades: [row(1)], has_more: false }));
    await trades.refresh();
    expect(calls().map((c) => c.args.symbol)).toEqual([null, null]);
    expect(calls()[1]!.args).toMatchObject({ limit: 200, beforeTs: null, beforeId: null, sinceMs: null });
    expect([trades.trades.length, trades.journal.length]).toEqual([1, 1]);
  });

  it.each([
    ['the same rows', rows(5, 3), true],
    ['a row whose result changed', [row(5), { ...row(4), pnl: 2 }, row(3)], false],
    ['a row that gained a field', [row(5), { ...row(4), side: 'long' }, row(3)], false],
    ['one row more', rows(6, 4), false],
  ])('keeps the lists it holds only when a refresh brings back the same rows: %s', async (_, reply, kept) => {
    trades.journalOpened = true;
    bridge.current.answer('daemon_trades', () => ({ trades: rows(5, 3), has_more: false }));
    await trades.refresh();
    const [recent, journal] = [trades.trades, trades.journal];
    bridge.current.answer('daemon_trades', () => ({ trades: reply, has_more: false }));
    await trades.refresh();
    expect([trades.trades === recent, trades.journal === journal]).toEqual([kept, kept]);
    expect(trades.journal).toEqual(reply);
  });
});

describe('journal', () => {
  it.each([
    [0, 200],
    [350, 350],
    [1500, 1000],
  ])('with %i rows loaded a reload asks for %i', async (loaded, limit) => {
    trades.journal = rows(5000, loaded);
    bridge.current.answer('daemon_trades', () => ({ trades: rows(9000, 3), has_more: true }));
    await trades.loadJournal();
    expect(calls()[0]!.args.limit).toBe(limit);
    expect([trades.journal.length, trades.journalHasMore, trades.loadingJournal]).toEqual([3, true, false]);
  });

  it('keeps the rows paged in beyond a refresh reload below it, and cuts back on a load of its own', async () => {
    // 1,400 rows loaded by paging; the reload reads the newest 1,000 again,
    // two of them new.
    trades.journalOpened = true;
    trades.journal = rows(5000, 1400);
    trades.journalHasMore = true;
    bridge.current.answer('daemon_trades', (args) =>
      args.beforeTs === undefined ? { trades: [], has_more: false } : { trades: rows(5002, 1000), has_more: true },
    );
    await trades.refresh();
    expect(trades.journal).toHaveLength(1402);
    expect(trades.journal.map((r) => r.id).slice(998, 1001)).toEqual([4004, 4003, 4002]);
    expect(trades.journalHasMore).toBe(true);
    // A load of its own (a filter changed) starts from the newest rows alone.
    await trades.loadJournal();
    expect(trades.journal).toHaveLength(1000);
  });

  it('builds the page query from the filters and the last row', () => {
    vi.useFakeTimers({ now: 10 * 86_400_000 });
    trades.symbol = 'ETHUSDT';
    trades.period = 'week';
    market.connection = 2;
    expect(trades.pageQuery(200, row(5))).toEqual({
      symbol: 'ETHUSDT',
      limit: 200,
      connection: 2,
      sinceMs: 3 * 86_400_000,
      beforeTs: 1_000_005,
      beforeId: 5,
    });
  });

  it('appends the next page before the last row, once at a time', async () => {
    trades.journal = rows(100, 2);
    trades.journalHasMore = true;
    const more = trades.loadMoreJournal();
    void trades.loadMoreJournal();
    expect(calls()).toHaveLength(1);
    expect(calls()[0]!.args).toMatchObject({ limit: 200, beforeId: 99 });
    await bridge.current.resolve(calls()[0]!, { trades: rows(98, 2), has_more: false });
    await more;
    expect(trades.journal.map((r) => r.id)).toEqual([100, 99, 98, 97]);
    expect(trades.journalHasMore).toBe(false);
  });

  it('drops a journal page that was asked before a connection switch, and can load again after it', async () => {
    trades.journalOpened = true;
    const loading = trades.loadJournal();
    const late = calls()[0]!;
    bridge.current.answer('daemon_trades', () => ({ trades: [], has_more: false }));
    bridge.current.answer('daemon_trade_symbols', () => ({ symbols: ['ETHUSDT'] }));
    market.connection = 1;
    await trades.switchConnection();
    await bridge.current.resolve(late, { trades: rows(10, 5), has_more: true });
    await loading;
    expect([trades.journal, trades.journalSymbols, trades.loadingJournal]).toEqual([[], ['ETHUSDT'], false]);
    expect(calls().slice(1).every((c) => c.args.connection === 1)).toBe(true);
  });

  it('reads the whole journal in pages of 1,000 and stops on an empty page', async () => {
    let page = 0;
    bridge.current.answer('daemon_trades', () => (page++ === 0 ? { trades: rows(2000, 1000), has_more: true } : { trades: [], has_more: true }));
    const all = await trades.allJournal();
    expect(all).toHaveLength(1000);
    expect(calls().map((c) => [c.args.limit, c.args.beforeId])).toEqual([
      [1000, null],
      [1000, 1001],
    ]);
  });

  it('offers the sorted union of the known symbols', () => {
    trades.journalSymbols = ['SOLUSDT', 'BTCUSDT'];
    trades.trades = [row(1, 'ADAUSDT')];
    trades.journal = [row(2, 'BTCUSDT')];
    expect(trades.symbols).toEqual(['ADAUSDT', 'BTCUSDT', 'SOLUSDT']);
  });
});
