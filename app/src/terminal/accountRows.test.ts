import { describe, expect, it } from 'vitest';
import { accountRows, addBlock, type AccountWorld } from './accountRows';

const world = (extra: Partial<AccountWorld> = {}): AccountWorld => ({
  connections: [],
  exchange: 'bybit',
  quote: 'USDT',
  keys: {},
  balances: {},
  runningOf: () => 0,
  allRunning: 2,
  alarmsOf: () => 0,
  ...extra,
});
const conn = (id: number, label: string | null, mode = 'mainnet', exchange = 'bybit') => ({ id, exchange, mode, primary: id === 0, quote_asset: 'USDT', label });

describe('connection chip rows', () => {
  it('stands in one primary row when the server lists none', () => {
    const [row, ...rest] = accountRows(world({ balances: { 0: { configured: true, equity: 1234.5, mode: 'demo' } } }));
    expect(rest).toEqual([]);
    expect(row).toMatchObject({ id: 0, exchangeLabel: 'Bybit', name: '', mode: 'Демо-счёт', demo: true, configured: true, equity: 1234.5, coins: 2 });
  });

  it('names connections, counts their own coins and tells their trouble', () => {
    const rows = accountRows(
      world({
        connections: [conn(0, ' Main '), conn(1, null, 'testnet', 'hyperliquid'), conn(2, 'Third')],
        keys: { 0: { configured: true, agent_rejected: true }, 1: { configured: false, keys_unreadable: true } },
        balances: { 0: { configured: true, equity: 10 }, 1: null, 2: { configured: true, equity: null, refusal: { code: 'x_unknown', message: 'биржа молчит' } } },
        runningOf: (id) => id + 1,
        alarmsOf: (id) => (id === 2 ? 3 : 0),
      }),
    );
    expect(rows.map((r) => [r.name, r.coins, r.trouble, r.failed])).toEqual([
      ['Main', 1, 'биржа отклонила ключ', false],
      ['', 2, 'ключи не читаются', true],
      ['Third', 3, '3 монеты требуют внимания', true],
    ]);
    expect(rows[2]!.failure).toBe('Баланс не получен: биржа молчит');
    expect(rows[1]).toMatchObject({ exchangeLabel: 'HyperLiquid', mode: 'Тестовая сеть', demo: true });
  });

  it.each([
    [3, '', 'Сервер ведёт не больше 3 подключений'],
    [1, '1.3.9', 'Несколько подключений — с демоном 1.4.0 и новее'],
    [1, '1.4.0', ''],
    [2, '', ''],
  ])('with %i rows and server %s the add block is %s', (count, version, text) => {
    expect(addBlock(count, version)).toBe(text);
  });
});
