// The recent trades of the charted symbol (the chart's marks) and the trade
// journal with its filters and pages. Journal replies carry the generation
// they were asked in; a reply of an older generation is dropped.
import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { invoke } from '../ipc';
import { errorText } from '../lib/errors';
import { useMarketStore } from './market';

export interface TradeView {
  id: number;
  connection?: number;
  symbol: string;
  ts_ms: number;
  kind: string;
  qty: number;
  price: number;
  fee: number;
  pnl: number | null;
  cycle_id: number;
  side?: string | null;
}

export interface TradesResponse {
  trades?: TradeView[];
  has_more?: boolean;
}

export type Period = 'all' | 'today' | 'week' | 'month';
export const PERIOD_DAYS: Record<Period, number | null> = { all: null, today: 1, week: 7, month: 30 };
export const JOURNAL_PAGE = 200;
const JOURNAL_RELOAD_MAX = 1000;
const EXPORT_PAGE = 1000;
const DAY_MS = 86_400_000;

// Rows come newest first, ordered by time and then id, as the server pages them.
function olderThan(row: TradeView, than: TradeView): boolean {
  return row.ts_ms < than.ts_ms || (row.ts_ms === than.ts_ms && row.id < than.id);
}

function sameRow(a: TradeView, b: TradeView): boolean {
  if (a === b) return true;
  const keys = Object.keys(a) as (keyof TradeView)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}

// The list held when the new one reads the same, row by row: the 5 s refresh
// mostly brings back what is shown, and a new list would draw the chart's
// marks and sum the journal's cycles again for nothing.
function unlessSame(held: TradeView[], next: TradeView[]): TradeView[] {
  return held.length === next.length && next.every((row, i) => sameRow(held[i]!, row)) ? held : next;
}

export const useTradesStore = defineStore('trades', () => {
  const market = useMarketStore();
  // Replies replace the lists whole and nothing edits a trade in place, so the
  // thousands of journal rows stay plain objects.
  const trades = shallowRef<TradeView[]>([]);
  const symbol = ref('');
  const period = ref<Period>('all');
  const journal = shallowRef<TradeView[]>([]);
  const journalHasMore = ref(false);
  const loadingJournal = ref(false);
  const loadingMoreJournal = ref(false);
  const journalOpened = ref(false);
  const journalSymbols = ref<string[]>([]);
  const journalGen = ref(0);
  const error = ref('');

  const symbols = computed(() => {
    const all = new Set([...journalSymbols.value, ...trades.value.map((t) => t.symbol), ...journal.value.map((t) => t.symbol)]);
    return [...all].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  });

  function sinceMs(): number | null {
    const days = PERIOD_DAYS[period.value];
    return days === null ? null : Date.now() - days * DAY_MS;
  }

  function forSymbol(s: string): TradeView[] {
    return trades.value.filter((t) => t.symbol === s);
  }

  function pageQuery(limit: number, row: TradeView | null): Record<string, unknown> {
    return {
      symbol: symbol.value || null,
      limit,
      connection: market.connection,
      sinceMs: sinceMs(),
      beforeTs: row?.ts_ms ?? null,
      beforeId: row?.id ?? null,
    };
  }

  async function refresh(limit = 500): Promise<void> {
    const charted = market.symbol;
    const id = market.connection;
    try {
      const reply = await invoke<TradesResponse>('daemon_trades', { symbol: charted || null, limit, connection: id });
      if (market.symbol === charted && market.connection === id) {
        trades.value = unlessSame(trades.value, reply.trades ?? []);
        error.value = '';
      }
    } catch (failure) {
      error.value = errorText(failure);
    }
    if (journalOpened.value) await loadJournal(true);
  }

  // `keepOlder` (the refresh's reload): the reload reads the newest rows again,
  // up to 1,000, and rows paged in beyond those stay below them, so a journal
  // read far down is not cut back to 1,000 rows and scrolled away every 5 s.
  async function loadJournal(keepOlder = false): Promise<void> {
    journalOpened.value = true;
    const gen = ++journalGen.value;
    loadingJournal.value = true;
    const size = Math.min(Math.max(journal.value.length, JOURNAL_PAGE), JOURNAL_RELOAD_MAX);
    try {
      const reply = await invoke<TradesResponse>('daemon_trades', pageQuery(size, null));
      if (gen !== journalGen.value) return;
      const fresh = reply.trades ?? [];
      const last = fresh[fresh.length - 1];
      const older = keepOlder && reply.has_more && last ? journal.value.filter((r) => olderThan(r, last)) : [];
      journal.value = unlessSame(journal.value, older.length > 0 ? [...fresh, ...older] : fresh);
      if (older.length === 0) journalHasMore.value = reply.has_more ?? false;
      error.value = '';
    } catch (failure) {
      if (gen === journalGen.value) error.value = errorText(failure);
    } finally {
      if (gen === journalGen.value) {
        loadingJournal.value = false;
        loadingMoreJournal.value = false;
      }
    }
  }

  async function loadMoreJournal(): Promise<void> {
    if (loadingJournal.value || loadingMoreJournal.value || !journalHasMore.value || journal.value.length === 0) return;
    const gen = ++journalGen.value;
    loadingMoreJournal.value = true;
    try {
      const reply = await invoke<TradesResponse>('daemon_trades', pageQuery(JOURNAL_PAGE, journal.value[journal.value.length - 1]!));
      if (gen !== journalGen.value) return;
      journal.value = [...journal.value, ...(reply.trades ?? [])];
      journalHasMore.value = reply.has_more ?? false;
      error.value = '';
    } catch (failure) {
      if (gen === journalGen.value) error.value = errorText(failure);
    } finally {
      if (gen === journalGen.value) loadingMoreJournal.value = false;
    }
  }

  async function loadSymbols(): Promise<void> {
    try {
      const reply = await invoke<{ symbols?: string[] }>('daemon_trade_symbols', { connection: market.connection });
      journalSymbols.value = reply.symbols ?? [];
    } catch {
      journalSymbols.value = [];
    }
  }

  async function switchConnection(): Promise<void> {
    trades.value = [];
    journal.value = [];
    journalHasMore.value = false;
    journalSymbols.value = [];
    symbol.value = '';
    journalGen.value++;
    loadingJournal.value = false;
    loadingMoreJournal.value = false;
    await refresh();
    if (journalOpened.value) await loadSymbols();
  }

  // Every journal row that matches the filters, for the export; a failure
  // reaches the caller.
  async function allJournal(): Promise<TradeView[]> {
    const rows: TradeView[] = [];
    let last: TradeView | null = null;
    for (;;) {
      const reply: TradesResponse = await invoke<TradesResponse>('daemon_trades', pageQuery(EXPORT_PAGE, last));
      const page = reply.trades ?? [];
      rows.push(...page);
      if (!reply.has_more || page.length === 0) return rows;
      last = page[page.length - 1]!;
    }
  }

  return {
    trades,
    symbol,
    period,
    journal,
    journalHasMore,
    loadingJournal,
    loadingMoreJournal,
    journalOpened,
    journalSymbols,
    journalGen,
    error,
    symbols,
    sinceMs,
    forSymbol,
    refresh,
    pageQuery,
    loadJournal,
    loadMoreJournal,
    switchConnection,
    loadSymbols,
    allJournal,
  };
});
