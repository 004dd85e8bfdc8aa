// The commands the lower panel sends for one coin. Each carries the coin's own
// connection and runs under the symbol's busy key, so a second click while one
// runs is ignored; failures land in the panel's error line.
import { ref } from 'vue';
import { invoke } from '../ipc';
import { errorText } from '../lib/errors';
import { busyKeys } from '../lib/busyKeys';
import { useCoinsStore, type CoinsResponse } from '../stores/coins';
import { useMarketStore } from '../stores/market';

export type StopKind = 'after_cycle' | 'close_and_continue' | 'close_and_stop' | 'keep_position';

export function useCoinCommands(refresh: () => Promise<void>) {
  const coins = useCoinsStore();
  const market = useMarketStore();
  const busy = busyKeys();
  const error = ref('');
  const partBusy = ref(false);

  // The connection of the running or not-resumed coin of that symbol, else the current one.
  function connectionOf(symbol: string): number {
    const running = coins.coins.find((c) => c.symbol === symbol) ?? coins.notResumed.find((c) => c.symbol === symbol);
    return running?.connection ?? market.connection;
  }

  async function coinCommand(cmd: string, symbol: string, extra: Record<string, unknown> = {}): Promise<void> {
    const connection = connectionOf(symbol);
    const reply = await invoke<CoinsResponse>(cmd, { symbol, ...extra, connection });
    coins.applyOne(connection, reply);
  }

  // Runs under the symbol's key; a failure becomes the panel error and is also
  // handed back, for the callers that do more on failure.
  async function guarded(key: string, task: () => Promise<void>): Promise<boolean> {
    const done = await busy.run(key, async () => {
      try {
        await task();
        return true;
      } catch (failure) {
        error.value = errorText(failure);
        return false;
      }
    });
    return done === true;
  }

  const pause = (symbol: string) => guarded(symbol, () => coinCommand('daemon_coin_pause', symbol));
  const resume = (symbol: string) => guarded(symbol, () => coinCommand('daemon_coin_resume', symbol));

  async function retry(symbol: string): Promise<void> {
    error.value = '';
    const ok = await guarded(symbol, () => coinCommand('daemon_coin_retry', symbol));
    if (!ok) await coins.refresh();
  }

  function adopt(symbol: string): Promise<boolean> {
    error.value = '';
    return guarded(symbol, () => coinCommand('daemon_coin_adopt', symbol));
  }

  function stop(symbol: string, kind: StopKind): Promise<boolean> {
    return guarded(symbol, async () => {
      await coinCommand('daemon_coin_stop', symbol, { kind });
      await coins.refreshArchive();
    });
  }

  // A coin that did not resume leaves with its position kept on the exchange.
  const removeNotResumed = (symbol: string) => stop(symbol, 'keep_position');

  async function closePart(symbol: string, percent: number): Promise<boolean> {
    if (partBusy.value) return false;
    partBusy.value = true;
    error.value = '';
    try {
      await invoke('daemon_coin_close_part', { symbol, percent, connection: connectionOf(symbol) });
      await refresh();
      return true;
    } catch (failure) {
      error.value = errorText(failure);
      return false;
    } finally {
      partBusy.value = false;
    }
  }

  // A failure here reaches the caller, which shows it in its own line.
  async function dropPending(symbol: string): Promise<void> {
    let failure: unknown = null;
    await busy.run(symbol, async () => {
      try {
        await coinCommand('daemon_coin_drop_pending', symbol);
      } catch (caught) {
        failure = caught;
      }
    });
    if (failure !== null) throw failure;
  }

  const forgetArchived = (id: number) => guarded(`arch-${id}`, () => coins.forgetArchived(id));

  return { busy, error, partBusy, connectionOf, pause, resume, retry, adopt, stop, removeNotResumed, closePart, dropPending, forgetArchived };
}
