import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { settle, useBridge } from '../testing/bridge';
import { useMarketStore } from './market';
import type { WireKline } from '../market/series';
import type { ConnectionView } from '../market/instruments';

const bridge = useBridge();
let market: ReturnType<typeof useMarketStore>;
beforeEach(() => {
  setActivePinia(createPinia());
  market = useMarketStore();
  localStorage.clear();
});
afterEach(() => market.$dispose());

const BAR = 300_000;
const T0 = 1_700_000_100_000 - (1_700_000_100_000 % BAR);
const k = (i: number, close = 100): WireKline => ({ start_ts_ms: T0 + i * BAR, open: 100, high: 101, low: 99, close });
const run = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => k(from + i));
const starts = () => market.candles.map((c) => (c.start_ts_ms - T0) / BAR);
const conn = (id: number, extra: Partial<ConnectionView> = {}): ConnectionView => ({
  id,
  exchange: 'bybit',
  mode: 'mainnet',
  primary: id === 0,
  quote_asset: 'USDT',
  ...extra,
});
const failure = { code: 'daemon_unreachable', message: 'сервер недоступен' };

function answerKlines(pages: (args: Record<string, unknown>) => WireKline[]) {
  bridge.current.answer('daemon_klines', (args) => ({ symbol: args.symbol, interval: args.interval, klines: pages(args) }));
  bridge.current.answer('daemon_instrument', () => ({ price_tick: 0.1 }));
  bridge.current.answer('live_watch_chart', () => null);
}

describe('live events', () => {
  beforeEach(async () => {
    answerKlines(() => run(0, 9));
    bridge.current.answer('live_connect', () => null);
    await market.bind();
    await market.loadChart('btcusdt', '5');
  });

  it('reloads the chart on every reconnection but not on the first connect', async () => {
    const loads = () => bridge.current.of('daemon_klines').length;
    const before = loads();
    bridge.current.emit('live://status', { connected: true });
    await settle();
    expect([market.connected, loads()]).toEqual([true, before]);
    bridge.current.emit('live://status', { connected: false, reason: 'timeout' });
    expect([market.connected, market.connectionNote]).toEqual([false, 'timeout']);
    bridge.current.emit('live://status', { connected: true });
    await settle();
    expect(loads()).toBe(before + 1);
    expect(market.connectionNote).toBe('');
  });

  it('applies a kline of the charted symbol and interval only', () => {
    const revision = market.revision;
    bridge.current.emit('live://kline', { symbol: 'ETHUSDT', interval: '5', candle: k(10), confirm: false });
    bridge.current.emit('live://kline', { symbol: 'BTCUSDT', interval: '15', candle: k(10), confirm: false });
    expect([starts().length, market.revision]).toEqual([10, revision]);
    bridge.current.emit('live://kline', { symbol: 'BTCUSDT', interval: '5', candle: k(10, 120), confirm: false });
    expect([starts().length, market.revision, market.candles[10]!.close]).toEqual([11, revision + 1, 120]);
    bridge.current.emit('live://kline', { symbol: 'BTCUSDT', interval: '5', candle: k(3, 1), confirm: true });
    expect(market.revision).toBe(revision + 1);
  });

  it('keeps a quote per symbol with the change in percent', () => {
    bridge.current.emit('live://ticker', { symbol: 'ETHUSDT', last_price: 3000, price_24h_pcnt: 0.0125 });
    bridge.current.emit('live://ticker', { symbol: 'SOLUSDT', last_price: 150, price_24h_pcnt: null });
    expect(market.quotes.ETHUSDT).toEqual({ symbol: 'ETHUSDT', last: 3000, changePct: 1.25 });
    expect(market.quotes.SOLUSDT!.changePct).toBeNull();
  });

  it('follows the market feed and reloads after a backfill of the charted series', async () => {
    bridge.current.emit('live://market', { connected: false });
    expect(market.upstream).toBe(false);
    const before = bridge.current.of('daemon_klines').length;
    bridge.current.emit('live://backfilled', { symbol: 'ETHUSDT', interval: '5' });
    bridge.current.emit('live://backfilled', { symbol: 'BTCUSDT', interval: '5' });
    await settle();
    expect(bridge.current.of('daemon_klines').length).toBe(before + 1);
  });

  it('subscribes once however often the terminal binds', async () => {
    await market.bind();
    const revision = market.revision;
    bridge.current.emit('live://kline', { symbol: 'BTCUSDT', interval: '5', candle: k(10), confirm: false });
    expect(market.revision).toBe(revision + 1);
    expect(bridge.current.of('live_connect')).toHaveLength(2);
  });
});

describe('chart loads', () => {
  it('asks for 600 candles, then watches the series', async () => {
    answerKlines(() => run(0, 5));
    await market.loadChart('ethusdt', '15');
    expect(bridge.current.of('daemon_klines')[0]!.args).toEqual({ symbol: 'ETHUSDT', interval: '15', limit: 600, refresh: false, connection: 0 });
    expect(bridge.current.of('live_watch_chart')[0]!.args).toEqual({ symbol: 'ETHUSDT', interval: '15', connection: 0 });
    expect([market.epoch, market.loading, market.priceTick]).toEqual([1, false, 0.1]);
  });

  it('refreshes a head page with a hole from the exchange once per page load', async () => {
    answerKlines((args) => (args.refresh ? run(0, 5) : [k(0), k(1), k(4)]));
    await market.loadChart('HOLEUSDT', '5');
    expect(bridge.current.of('daemon_klines').map((c) => c.args.refresh)).toEqual([false, true]);
    expect(starts()).toEqual([0, 1, 2, 3, 4, 5]);
    await market.loadChart();
    expect(bridge.current.of('daemon_klines').map((c) => c.args.refresh)).toEqual([false, true, false]);
    expect(starts()).toEqual([0, 1, 4]);
  });

  it('drops the reply of a load that a newer one replaced', async () => {
    bridge.current.answer('daemon_instrument', () => ({ price_tick: 0.1 }));
    bridge.current.answer('live_watch_chart', () => null);
    const first = market.loadChart('AAAUSDT', '5');
    const second = market.loadChart('BBBUSDT', '5');
    const [a, b] = bridge.current.of('daemon_klines');
    await bridge.current.resolve(b!, { klines: run(0, 2) });
    await bridge.current.resolve(a!, { klines: run(0, 8) });
    await Promise.all([first, second]);
    expect([market.symbol, starts().length, market.epoch]).toEqual(['BBBUSDT', 3, 1]);
  });

  it('keeps the candles and shows the failure', async () => {
    answerKlines(() => run(0, 3));
    await market.loadChart('XUSDT', '5');
    bridge.current.answer('daemon_klines', () => {
      throw failure;
    });
    await market.loadChart();
    expect([starts().length, market.error, market.loading]).toEqual([4, 'сервер недоступен', false]);
  });
});

describe('older history', () => {
  beforeEach(async () => {
    answerKlines(() => run(100, 109));
    await market.loadChart('OLDUSDT', '5');
  });

  it('adds the page at the front and counts it', async () => {
    answerKlines(() => run(90, 100));
    expect(await market.loadOlder()).toBe(10);
    expect(bridge.current.of('daemon_klines').at(-1)!.args).toMatchObject({ limit: 500, endMs: T0 + 100 * BAR - 1 });
    expect([starts()[0], market.prepended]).toEqual([90, 10]);
  });

  it('marks the history exhausted when nothing older comes', async () => {
    answerKlines(() => run(100, 105));
    expect(await market.loadOlder()).toBe(0);
    expect(market.historyExhausted).toBe(true);
  });

  it('drops a page that arrives after the symbol changed', async () => {
    const older = market.loadOlder();
    const call = bridge.current.of('daemon_klines').at(-1)!;
    answerKlines(() => run(200, 205));
    await market.loadChart('NEWUSDT');
    await bridge.current.resolve(call, { klines: run(50, 99) });
    expect(await older).toBe(0);
    expect(starts()[0]).toBe(200);
  });

  it('fills history in pages of 1,000 until it has enough', async () => {
    let end = 100;
    bridge.current.answer('daemon_klines', () => {
      end -= 10;
      return { klines: run(end, end + 9) };
    });
    await market.ensureHistory(35);
    expect(starts().length).toBe(40);
    expect(bridge.current.of('daemon_klines').slice(-3).map((c) => c.args.limit)).toEqual([1000, 1000, 1000]);
    expect(market.fillingHistory).toBe(false);
  });
});

describe('connections', () => {
  it('chooses the connection remembered for a new host, else the primary', () => {
    localStorage.setItem('talvor.connection:203.0.113.10', '2');
    market.setConnections([conn(0), conn(2, { exchange: 'hyperliquid', mode: 'testnet' })], '203.0.113.10', { exchange: 'bybit', quote: 'USDT' });
    expect([market.connection, market.venue, market.exchangeLabel]).toEqual([2, 'hyperliquid:testnet', 'HyperLiquid']);
    market.setConnections([conn(0), conn(1)], 'other.host', { exchange: 'bybit', quote: 'USDT' });
    expect(market.connection).toBe(0);
    localStorage.setItem('talvor.connection:third', '7');
    market.setConnections([conn(4, { primary: false }), conn(5, { primary: false })], 'third', { exchange: 'bybit', quote: 'USDT' });
    expect(market.connection).toBe(4);
  });

  it('falls back to the reply exchange without connections', () => {
    market.setConnections([], '', { exchange: 'bybit', quote: 'USDC' });
    expect([market.connection, market.exchange, market.quoteAsset, market.venue]).toEqual([0, 'bybit', 'USDC', 'bybit']);
  });

  it('switching to another venue clears the market and picks a new symbol', async () => {
    market.setConnections([conn(0), conn(1, { exchange: 'hyperliquid', mode: 'mainnet' })], 'h', { exchange: 'bybit', quote: 'USDT' });
    answerKlines(() => run(0, 3));
    await market.loadChart('ETHUSDT');
    market.watchlist = ['ETHUSDT'];
    bridge.current.emit('live://ticker', { symbol: 'ETHUSDT', last_price: 1, price_24h_pcnt: 0 });
    bridge.current.answer('daemon_watchlist', () => ({ symbols: [] }));
    bridge.current.answer('daemon_instruments', () => ({ symbols: ['ETH', 'BTC'], items: [] }));
    await market.selectConnection(1);
    expect(market.symbol).toBe('BTC');
    expect([market.watchlist, market.quotes, localStorage.getItem('talvor.connection:h')]).toEqual([[], {}, '1']);
    expect(bridge.current.of('daemon_watchlist')[0]!.args).toEqual({ connection: 1 });
  });
});

describe('watch list', () => {
  it('adds a normalised symbol and takes the returned list; refusals show', async () => {
    bridge.current.answer('daemon_watchlist_add', (args) => ({ symbols: ['BTCUSDT', args.symbol] }));
    await market.addSymbol('  spot:ethusdt ');
    expect(bridge.current.of('daemon_watchlist_add')[0]!.args).toEqual({ symbol: 'spot:ETHUSDT', connection: 0 });
    expect(market.watchlist).toEqual(['BTCUSDT', 'spot:ETHUSDT']);
    await market.addSymbol('   ');
    expect(bridge.current.of('daemon_watchlist_add')).toHaveLength(1);
    bridge.current.answer('daemon_watchlist_remove', () => {
      throw failure;
    });
    await market.removeSymbol('BTCUSDT');
    expect([market.watchlist.length, market.error]).toEqual([2, 'сервер недоступен']);
  });
});
