// The running coins and the coins that did not resume after a server restart,
// for every exchange connection at once, with the archive of stopped coins;
// the current connection's share is what the terminal shows.
import { defineStore } from 'pinia';
import { ref, shallowRef } from 'vue';
import { invoke } from '../ipc';
import { errorText, type CommandError } from '../lib/errors';
import { useMarketStore } from './market';

export interface CoinStatusView {
  connection: number;
  symbol: string;
  state?: string;
  in_position?: boolean;
  tp_error?: string | null;
  stop_error?: string | null;
  entry_error?: string | null;
  close_unconfirmed?: boolean | null;
  [key: string]: unknown;
}

export interface NotResumedCoin {
  connection: number;
  symbol: string;
  reason?: CommandError | null;
  [key: string]: unknown;
}

export interface ArchivedCoinView {
  id: number;
  connection: number;
  symbol: string;
  [key: string]: unknown;
}

export interface CoinsResponse {
  coins?: Partial<CoinStatusView>[];
  not_resumed?: Partial<NotResumedCoin>[];
  last_entry_ms?: number | null;
}

export const RESUMING = 'coin_resuming';

// The server leaves `connection` out for the primary connection.
function withConnection<T extends { connection?: number | null }>(list: T[] | undefined): (T & { connection: number })[] {
  return (list ?? []).map((entry) => ({ ...entry, connection: entry.connection ?? 0 }));
}

export function hasAlarm(coin: CoinStatusView): boolean {
  return !!(coin.tp_error || coin.stop_error || coin.entry_error || coin.close_unconfirmed);
}

export const useCoinsStore = defineStore('coins', () => {
  const market = useMarketStore();
  // Each reply replaces the lists whole and nothing edits a coin in place, so
  // the coins stay plain objects: a table of hundreds of them reads their
  // fields without a reactive wrapper each.
  const allCoins = shallowRef<CoinStatusView[]>([]);
  const allNotResumed = shallowRef<NotResumedCoin[]>([]);
  const coins = shallowRef<CoinStatusView[]>([]);
  const notResumed = shallowRef<NotResumedCoin[]>([]);
  const archive = shallowRef<ArchivedCoinView[]>([]);
  const error = ref('');

  function forSymbol(symbol: string): CoinStatusView | undefined {
    return coins.value.find((c) => c.symbol === symbol);
  }

  function alarmsOf(id: number): number {
    const alarms = allCoins.value.filter((c) => c.connection === id && hasAlarm(c)).length;
    const stuck = allNotResumed.value.filter((c) => c.connection === id && c.reason?.code !== RESUMING).length;
    return alarms + stuck;
  }

  function countOf(id: number): number {
    return allCoins.value.filter((c) => c.connection === id).length;
  }

  function select(): void {
    const id = market.connection;
    coins.value = allCoins.value.filter((c) => c.connection === id);
    notResumed.value = allNotResumed.value.filter((c) => c.connection === id);
  }

  function apply(reply: CoinsResponse): void {
    allCoins.value = withConnection(reply.coins) as CoinStatusView[];
    allNotResumed.value = withConnection(reply.not_resumed) as NotResumedCoin[];
    select();
  }

  // A command on one connection answers with that connection's coins only.
  function applyOne(id: number, reply: CoinsResponse): void {
    const mine = (c: { connection?: number | null }) => (c.connection ?? 0) === id;
    apply({
      coins: [...allCoins.value.filter((c) => !mine(c)), ...withConnection(reply.coins).map((c) => ({ ...c, connection: id }))],
      not_resumed: [
        ...allNotResumed.value.filter((c) => !mine(c)),
        ...withConnection(reply.not_resumed).map((c) => ({ ...c, connection: id })),
      ],
    });
  }

  async function refresh(): Promise<void> {
    try {
      apply(await invoke<CoinsResponse>('daemon_coins', { all: market.multi }));
      error.value = '';
    } catch (failure) {
      error.value = errorText(failure);
    }
    await refreshArchive();
  }

  async function refreshArchive(): Promise<void> {
    try {
      const reply = await invoke<{ coins?: ArchivedCoinView[] }>('daemon_archive', { ...market.on });
      archive.value = reply.coins ?? [];
    } catch {
      // the archive on screen stays as it was
    }
  }

  // A failure reaches the caller, which shows it.
  async function forgetArchived(id: number): Promise<void> {
    const entry = archive.value.find((c) => c.id === id);
    const reply = await invoke<{ coins?: ArchivedCoinView[] }>('daemon_archive_delete', {
      id,
      connection: entry?.connection ?? market.connection,
    });
    archive.value = reply.coins ?? [];
  }

  return {
    allCoins,
    allNotResumed,
    coins,
    notResumed,
    archive,
    error,
    forSymbol,
    alarmsOf,
    countOf,
    apply,
    select,
    applyOne,
    refresh,
    refreshArchive,
    forgetArchived,
  };
});
