import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, it } from 'vitest';
import { useBridge } from '../testing/bridge';
import { useCoinsStore } from './coins';
import { useMarketStore } from './market';

const bridge = useBridge();
let coins: ReturnType<typeof useCoinsStore>;
let market: ReturnType<typeof useMarketStore>;
beforeEach(() => {
  setActivePinia(createPinia());
  market = useMarketStore();
  coins = useCoinsStore();
  bridge.current.answer('daemon_archive', () => ({ coins: [] }));
});

const coin = (symbol: string, connection?: number, extra: Record<string, unknown> = {}) => ({ symbol, ...(connection === undefined ? {} : { connection }), ...extra });
const stuck = (symbol: string, connection: number, code: string) => ({ symbol, connection, reason: { code, message: code } });
const symbolsOf = (list: { symbol: string }[]) => list.map((c) => c.symbol);

describe('coins', () => {
  it('puts a coin without connection on the primary and shows the current connection only', () => {
    coins.apply({ coins: [coin('BTC'), coin('ETH', 1)], not_resumed: [stuck('SOL', 1, 'x')] });
    expect(coins.allCoins.map((c) => c.connection)).toEqual([0, 1]);
    expect([symbolsOf(coins.coins), coins.notResumed]).toEqual([['BTC'], []]);
    market.connection = 1;
    coins.select();
    expect([symbolsOf(coins.coins), symbolsOf(coins.notResumed)]).toEqual([['ETH'], ['SOL']]);
  });

  it('applies one connection reply without touching the others', () => {
    coins.apply({ coins: [coin('A', 1), coin('B', 1), coin('C', 2)], not_resumed: [stuck('D', 2, 'x')] });
    coins.applyOne(1, { coins: [coin('A')] });
    expect(coins.allCoins.map((c) => `${c.symbol}${c.connection}`).sort()).toEqual(['A1', 'C2']);
    expect(symbolsOf(coins.allNotResumed)).toEqual(['D']);
  });

  it.each([
    ['a take error', { tp_error: 'x' }, 1],
    ['a stop error', { stop_error: 'x' }, 1],
    ['an entry error', { entry_error: 'x' }, 1],
    ['an unconfirmed close', { close_unconfirmed: true }, 1],
    ['nothing wrong', {}, 0],
  ])('counts %s as an alarm', (_name, extra, count) => {
    coins.apply({ coins: [coin('A', 3, extra)] });
    expect(coins.alarmsOf(3)).toBe(count);
  });

  it('counts not-resumed coins as alarms unless they are still resuming', () => {
    coins.apply({ coins: [coin('A', 1)], not_resumed: [stuck('B', 1, 'coin_resuming'), stuck('C', 1, 'exchange_error')] });
    expect([coins.alarmsOf(1), coins.countOf(1), coins.countOf(0)]).toEqual([1, 1, 0]);
  });

  it('asks for every connection with several, keeps the lists on failure', async () => {
    market.connections = [
      { id: 0, exchange: 'bybit', mode: 'mainnet', primary: true, quote_asset: 'USDT' },
      { id: 1, exchange: 'bybit', mode: 'demo', primary: false, quote_asset: 'USDT' },
    ];
    bridge.current.answer('daemon_coins', () => ({ coins: [coin('A')] }));
    await coins.refresh();
    expect(bridge.current.of('daemon_coins')[0]!.args).toEqual({ all: true });
    expect(bridge.current.of('daemon_archive')[0]!.args).toEqual({ connection: 0 });
    bridge.current.answer('daemon_coins', () => {
      throw { code: 'daemon_unreachable', message: 'сервер недоступен' };
    });
    await coins.refresh();
    expect([symbolsOf(coins.coins), coins.error]).toEqual([['A'], 'сервер недоступен']);
    expect(bridge.current.of('daemon_archive')).toHaveLength(2);
  });

  it('forgets an archived coin on its own connection', async () => {
    coins.archive = [{ id: 7, connection: 2, symbol: 'A' }];
    bridge.current.answer('daemon_archive_delete', () => ({ coins: [] }));
    await coins.forgetArchived(7);
    await coins.forgetArchived(8);
    expect(bridge.current.of('daemon_archive_delete').map((c) => c.args)).toEqual([
      { id: 7, connection: 2 },
      { id: 8, connection: 0 },
    ]);
    expect(coins.archive).toEqual([]);
  });
});
