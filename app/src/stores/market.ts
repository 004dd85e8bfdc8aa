// What the live terminal shows of the market: the connection looked at, the
// charted symbol with its candles, the watch list with its quotes and the state
// of the live stream. Fed by commands and by the live:// events.
import { defineStore } from 'pinia';
import { computed, onScopeDispose, ref, shallowRef, triggerRef } from 'vue';
import { invoke, listen } from '../ipc';
import { errorText } from '../lib/errors';
import { readStored, writeStored } from '../lib/storage';
import { normalizeSymbol } from '../lib/symbols';
import { exchangeName, instrumentItems, venueOf, type ConnectionView, type InstrumentsResponse } from '../market/instruments';
import { barMs } from '../market/timeframes';
import {
  RefreshMemory,
  detached as isDetached,
  holed as isHoled,
  joinLive,
  prependPage,
  refreshKey,
  type WireKline,
} from '../market/series';

export type CandleType = 'japanese' | 'heikin_ashi';

export interface Quote {
  symbol: string;
  last: number;
  changePct: number | null;
}

export interface LiveStatus {
  connected: boolean;
  reason?: string | null;
}
export interface KlineEvent {
  symbol: string;
  interval: string;
  candle: WireKline;
  confirm: boolean;
}
export interface TickerEvent {
  symbol: string;
  last_price: number;
  price_24h_pcnt: number | null;
}

interface KlinesResponse {
  klines?: WireKline[];
}
interface WatchlistResponse {
  symbols?: string[];
}

export const FIRST_PAGE = 600;
export const OLDER_PAGE = 500;
const HISTORY_PAGE = 1000;
const HISTORY_ROUNDS = 8;

// Page-wide, shared with the report's chart: each page of a series is
// refreshed from the exchange at most once while the page lives.
export const refreshMemory = new RefreshMemory(200);

const rememberedKey = (host: string) => `talvor.connection:${host}`;

function rememberedConnection(host: string): number | null {
  const text = readStored(rememberedKey(host));
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  return Number(text.trim());
}

export const useMarketStore = defineStore('market', () => {
  const symbol = ref('');
  const interval = ref('5');
  const candleType = ref<CandleType>('japanese');
  const quoteAsset = ref('');
  const exchange = ref('');
  const venue = ref('');
  const connections = ref<ConnectionView[]>([]);
  const connection = ref(0);
  const connectionHost = ref('');
  const daemonOutdated = ref(false);
  const daemonVersion = ref('');
  // Replaced whole or changed in place with a trigger: hundreds of candles need
  // no deep watching, and a live candle touches only the last one.
  const candles = shallowRef<WireKline[]>([]);
  const quotes = ref<Record<string, Quote>>({});
  const watchlist = ref<string[]>([]);
  // Why the watch list could not be loaded, so the panel does not call it empty.
  const watchlistError = ref('');
  const connected = ref(false);
  const connectionNote = ref('');
  const upstream = ref(true);
  const loading = ref(false);
  const error = ref('');
  const revision = ref(0);
  const epoch = ref(0);
  const priceTick = ref(0);
  const tickSymbol = ref('');
  const loadingOlder = ref(false);
  const fillingHistory = ref(false);
  const historyExhausted = ref(false);
  const prepended = ref(0);

  const online = computed(() => connected.value && upstream.value);
  const exchangeLabel = computed(() => exchangeName(exchange.value));
  const currentConnection = computed(() => connections.value.find((c) => c.id === connection.value));
  const multi = computed(() => connections.value.length > 1);
  const on = computed(() => ({ connection: connection.value }));

  // A chart load's replies count only while it is the newest load; a slow
  // reply for the previous symbol must not draw under the new one.
  let chartGeneration = 0;
  // The store lives as long as the page, so these are the page's memory: the
  // stream was connected before, and the live events are subscribed to.
  let everConnected = false;
  let subscriptions: (() => void)[] = [];
  onScopeDispose(() => subscriptions.forEach((stop) => stop()));

  function seriesKey(): string {
    return [connection.value, symbol.value, interval.value, candleType.value, epoch.value].join('|');
  }

  function mayForceRefresh(endMs: number | null): boolean {
    return refreshMemory.claim(refreshKey(venue.value, symbol.value, interval.value, endMs));
  }

  function holed(list: readonly WireKline[]): boolean {
    return isHoled(list, barMs(interval.value));
  }

  function detached(list: readonly WireKline[], nextStart: number): boolean {
    return isDetached(list, nextStart, barMs(interval.value));
  }

  function applyCandle(candle: WireKline): void {
    if (joinLive(candles.value, candle) === 'ignored') return;
    triggerRef(candles);
    revision.value++;
  }

  function prependBars(page: readonly WireKline[]): void {
    const joined = prependPage(page, candles.value);
    prepended.value = joined.added;
    candles.value = joined.candles;
  }

  function setExchange(ex: string, quote: string, v: string = ex): boolean {
    const changed = venue.value !== '' && v !== '' && venue.value !== v;
    exchange.value = ex;
    quoteAsset.value = quote;
    venue.value = v;
    if (!changed) return false;
    symbol.value = '';
    candles.value = [];
    quotes.value = {};
    watchlist.value = [];
    priceTick.value = 0;
    tickSymbol.value = '';
    error.value = '';
    epoch.value++;
    return true;
  }

  function setConnections(list: ConnectionView[], host: string, fallback: { exchange: string; quote: string }): void {
    const nextHost = host || connectionHost.value;
    const hostChanged = nextHost !== connectionHost.value;
    connections.value = list;
    connectionHost.value = nextHost;
    if (list.length === 0) {
      connection.value = 0;
      setExchange(fallback.exchange, fallback.quote);
      return;
    }
    const wanted = hostChanged ? (rememberedConnection(nextHost) ?? 0) : connection.value;
    const chosen = list.find((c) => c.id === wanted) ?? list.find((c) => c.primary) ?? list[0]!;
    connection.value = chosen.id;
    setExchange(chosen.exchange, chosen.quote_asset, venueOf(chosen));
  }

  async function selectConnection(id: number): Promise<void> {
    const chosen = connections.value.find((c) => c.id === id);
    if (!chosen || id === connection.value) return;
    connection.value = id;
    if (connectionHost.value) writeStored(rememberedKey(connectionHost.value), String(id));
    const venueChanged = setExchange(chosen.exchange, chosen.quote_asset, venueOf(chosen));
    await loadWatchlist();
    if (venueChanged) await pickInitialSymbol();
    else await loadChart();
  }

  async function takeWatchlist(request: Promise<WatchlistResponse>): Promise<boolean> {
    try {
      const reply = await request;
      watchlist.value = reply.symbols ?? [];
      return true;
    } catch (failure) {
      error.value = errorText(failure);
      return false;
    }
  }

  async function loadWatchlist(): Promise<void> {
    const loaded = await takeWatchlist(invoke<WatchlistResponse>('daemon_watchlist', { ...on.value }));
    watchlistError.value = loaded ? '' : error.value;
  }

  async function addSymbol(text: string): Promise<void> {
    const s = normalizeSymbol(text);
    if (!s) return;
    error.value = '';
    await takeWatchlist(invoke<WatchlistResponse>('daemon_watchlist_add', { symbol: s, ...on.value }));
  }

  async function removeSymbol(s: string): Promise<void> {
    error.value = '';
    await takeWatchlist(invoke<WatchlistResponse>('daemon_watchlist_remove', { symbol: s, ...on.value }));
  }

  // Charts a first symbol when none is chosen yet; whether it charted one.
  async function pickInitialSymbol(): Promise<boolean> {
    if (symbol.value) return false;
    let pick = watchlist.value[0];
    if (!pick) {
      let reply: InstrumentsResponse;
      try {
        reply = await invoke<InstrumentsResponse>('daemon_instruments', { query: '', ...on.value });
      } catch (failure) {
        error.value = errorText(failure);
        return false;
      }
      const symbols = instrumentItems(reply).map((i) => i.symbol);
      pick = symbols.find((s) => s.startsWith('BTC')) ?? symbols[0];
    }
    if (!pick) return false;
    await loadChart(pick);
    return true;
  }

  function fetchKlines(args: { limit: number; endMs?: number; refresh?: boolean }): Promise<WireKline[]> {
    return invoke<KlinesResponse>('daemon_klines', {
      symbol: symbol.value,
      interval: interval.value,
      ...args,
      ...on.value,
    }).then((reply) => reply.klines ?? []);
  }

  async function loadChart(
    nextSymbol?: string,
    nextInterval?: string,
    refresh = false,
    nextType?: CandleType,
  ): Promise<void> {
    if (nextSymbol !== undefined) symbol.value = normalizeSymbol(nextSymbol);
    if (nextInterval !== undefined) interval.value = nextInterval;
    if (nextType !== undefined) candleType.value = nextType;
    const generation = ++chartGeneration;
    if (!symbol.value) {
      loading.value = false;
      return;
    }
    if (tickSymbol.value !== symbol.value) void loadTick();
    const current = () => generation === chartGeneration;
    loading.value = true;
    error.value = '';
    try {
      let list = await fetchKlines({ limit: FIRST_PAGE, refresh });
      if (!current()) return;
      if (!refresh && holed(list) && mayForceRefresh(null)) {
        const again = await fetchKlines({ limit: FIRST_PAGE, refresh: true });
        if (!current()) return;
        if (again.length > 0 && !holed(again)) list = again;
      }
      candles.value = list;
      historyExhausted.value = false;
      epoch.value++;
      await invoke('live_watch_chart', { symbol: symbol.value, interval: interval.value, ...on.value });
    } catch (failure) {
      if (current()) error.value = errorText(failure);
    } finally {
      if (current()) loading.value = false;
    }
  }

  // The candles of an older page that lie before the series.
  function before(page: WireKline[]): WireKline[] {
    const first = candles.value[0]!.start_ts_ms;
    return page.filter((c) => c.start_ts_ms < first);
  }

  // Adds an older page at the front; the number of candles added.
  async function loadOlder(limit = OLDER_PAGE): Promise<number> {
    if (loadingOlder.value || historyExhausted.value || candles.value.length === 0) return 0;
    const key = seriesKey();
    const firstStart = candles.value[0]!.start_ts_ms;
    const endMs = firstStart - 1;
    loadingOlder.value = true;
    try {
      let page = before(await fetchKlines({ limit, endMs }));
      if (seriesKey() !== key) return 0;
      if (page.length === 0) {
        historyExhausted.value = true;
        return 0;
      }
      if ((detached(page, firstStart) || holed(page)) && mayForceRefresh(endMs)) {
        const again = before(await fetchKlines({ limit, endMs, refresh: true }));
        if (seriesKey() !== key) return 0;
        if (again.length > 0 && !detached(again, firstStart) && !holed(again)) page = again;
      }
      const count = candles.value.length;
      prependBars(page);
      return candles.value.length - count;
    } catch (failure) {
      if (seriesKey() === key) error.value = errorText(failure);
      return 0;
    } finally {
      loadingOlder.value = false;
    }
  }

  async function ensureHistory(count: number): Promise<void> {
    if (fillingHistory.value) return;
    fillingHistory.value = true;
    const key = seriesKey();
    try {
      for (let round = 0; round < HISTORY_ROUNDS; round++) {
        if (candles.value.length >= count || historyExhausted.value || seriesKey() !== key) return;
        if ((await loadOlder(HISTORY_PAGE)) === 0) return;
      }
    } finally {
      fillingHistory.value = false;
    }
  }

  async function loadTick(): Promise<void> {
    const asked = symbol.value;
    try {
      const reply = await invoke<{ price_tick?: number | null }>('daemon_instrument', { symbol: asked, ...on.value });
      if (symbol.value !== asked) return;
      priceTick.value = reply.price_tick ?? 0;
      tickSymbol.value = asked;
    } catch {
      priceTick.value = 0;
      tickSymbol.value = '';
    }
  }

  function onStatus(status: LiveStatus): void {
    const was = connected.value;
    connected.value = status.connected;
    connectionNote.value = status.reason ?? '';
    if (!status.connected) return;
    const reconnected = !was && everConnected;
    everConnected = true;
    if (reconnected) void loadChart();
  }

  function onKline(event: KlineEvent): void {
    if (event.symbol === symbol.value && event.interval === interval.value) applyCandle(event.candle);
  }

  function onTicker(event: TickerEvent): void {
    const pct = event.price_24h_pcnt;
    quotes.value[event.symbol] = {
      symbol: event.symbol,
      last: event.last_price,
      changePct: pct === null || pct === undefined ? null : pct * 100,
    };
  }

  // The events are subscribed to once for the page: a second terminal start
  // (after signing out and in) only connects the stream again, so no event is
  // handled twice.
  async function bind(): Promise<void> {
    if (subscriptions.length === 0) {
      subscriptions = [
        listen<LiveStatus>('live://status', onStatus),
        listen<{ connected: boolean }>('live://market', (e) => {
          upstream.value = e.connected;
        }),
        listen<{ symbol: string; interval: string }>('live://backfilled', (e) => {
          if (e.symbol === symbol.value && e.interval === interval.value) void loadChart();
        }),
        listen<KlineEvent>('live://kline', onKline),
        listen<TickerEvent>('live://ticker', onTicker),
      ];
    }
    try {
      await invoke('live_connect');
    } catch (failure) {
      connectionNote.value = errorText(failure);
    }
  }

  return {
    symbol,
    interval,
    candleType,
    quoteAsset,
    exchange,
    venue,
    connections,
    connection,
    connectionHost,
    daemonOutdated,
    daemonVersion,
    candles,
    quotes,
    watchlist,
    watchlistError,
    connected,
    connectionNote,
    upstream,
    loading,
    error,
    revision,
    epoch,
    priceTick,
    tickSymbol,
    loadingOlder,
    fillingHistory,
    historyExhausted,
    prepended,
    online,
    exchangeLabel,
    currentConnection,
    multi,
    on,
    bind,
    applyCandle,
    setExchange,
    setConnections,
    selectConnection,
    loadWatchlist,
    pickInitialSymbol,
    addSymbol,
    removeSymbol,
    loadChart,
    loadOlder,
    ensureHistory,
    loadTick,
    mayForceRefresh,
    holed,
    detached,
    seriesKey,
    prependBars,
  };
});
