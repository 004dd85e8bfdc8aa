// Connections journeys: the wizard end to end with its key checks and
// refusals, the list and the detail with renaming, replacing and
// disconnecting, the restart probes, and the key's life.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { FIXED_TIME, openApp, reject, reply, startEnvironment, type App, type Environment, type Scenario } from './harness';
import { CONNECTIONS, KEYS_OK } from './terminalWorld';
import { settingsWorld } from './settingsWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

const DAY = 86_400_000;
const HEX = 'a1'.repeat(32);
const text = async (app: App, selector: string) => (await app.page.locator(selector).innerText()).replace(/\s+/g, ' ').trim();

async function openKeys(extra: Scenario = {}, tab = 'keys'): Promise<App> {
  const app = await openApp(env, { locale: 'en', scenario: settingsWorld({ daemon_connections: reply({ connections: CONNECTIONS }), ...extra }) });
  await app.waitForScreen('terminal');
  await app.page.locator('.terminal__gear').click();
  await app.page.locator(`[data-test="settings-tab-${tab}"]`).click();
  return app;
}

const sent = (app: App) =>
  app.calls
    .filter((c) => /push_exchange_keys|connection_add|replace_(agent|bybit)_key/.test(c.cmd))
    .map((c) => JSON.stringify(c.args));

describe('connection wizard', () => {
  it('blocks malformed keys, adds a named connection, clears the fields and switches to it', async () => {
    const added = [...CONNECTIONS, { id: 2, exchange: 'hyperliquid', mode: 'testnet', primary: false, quote_asset: 'USDC', account: '0xabc', label: 'HL test' }];
    const app = await openKeys({ daemon_connection_add: reply({ connections: added }) });
    await app.page.locator('[data-test="add-connection"]').click();
    const next = app.page.locator('[data-test="wizard-next"]');
    await app.page.locator('[data-test="exchange-hyperliquid"]').click();
    await next.click();
    await app.page.locator('[data-test="mode-testnet"]').click();
    await next.click();
    await app.page.locator('[data-test="account-address"]').fill('0xabc');
    await app.page.locator('[data-test="private-key"]').fill(`0x${'ab'.repeat(20)}`);
    expect(await text(app, '[data-test="key-problem"]')).toContain('0x followed by 64 hex characters');
    expect(await next.isDisabled()).toBe(true);
    await app.page.locator('[data-test="private-key"]').fill(HEX);
    expect(await next.isDisabled()).toBe(false);
    await next.click();
    await app.page.locator('[data-test="name"]').fill('  HL test ');
    const preview = await text(app, '[data-test="preview"]');
    for (const part of ['HL test', 'demo', 'HyperLiquid · Testnet']) expect(preview).toContain(part);
    app.answer('daemon_connections', reply({ connections: added }));
    await next.click();
    await app.page.locator('[data-test="wizard-done"]').waitFor();
    expect(JSON.parse(sent(app)[0]!)).toEqual({
      keys: { api_key: '', api_secret: '', private_key: HEX, account_address: '0xabc', mode: 'testnet', exchange: 'hyperliquid' },
      label: 'HL test',
    });
    expect(await app.page.evaluate(() => JSON.stringify(localStorage)).then((s) => s.includes(HEX))).toBe(false);
    await app.page.locator('[data-test="wizard-switch"]').click();
    await expect.poll(() => app.page.locator('.settings').count()).toBe(0);
    await expect.poll(() => app.callsOf('daemon_watchlist').at(-1)?.args.connection).toBe(2);
    await app.close();
  });

  it('a refusal about the keys returns to the keys step with its text and empty fields; a limit stays on the name', async () => {
    const app = await openKeys({
      daemon_connection_add: [
        reject({ code: 'bybit_key_read_only', message: 'The key is read-only' }),
        reject({ code: 'connection_limit', message: 'At most three connections' }),
      ],
    });
    await app.page.locator('[data-test="add-connection"]').click();
    const next = app.page.locator('[data-test="wizard-next"]');
    await next.click();
    await next.click();
    await app.page.locator('[data-test="api-key"]').fill('abc-defgh');
    expect(await text(app, '[data-test="key-problem"]')).not.toBe('');
    await app.page.locator('[data-test="api-key"]').fill('ABCDEFGH1234');
    expect(await next.isDisabled()).toBe(true); // the secret is still empty, without a message
    expect(await app.page.locator('[data-test="key-problem"]').count()).toBe(0);
    await app.page.locator('[data-test="api-secret"]').fill('SECRETsecret99');
    await next.click();
    await next.click();
    await expect.poll(() => app.page.locator('.wizard').getAttribute('data-step')).toBe('keys');
    expect(await text(app, '[data-test="wizard-error"]')).not.toBe('');
    expect(await app.page.locator('[data-test="api-key"]').inputValue()).toBe('');
    expect(await app.page.locator('[data-test="api-secret"]').inputValue()).toBe('');
    await app.page.locator('[data-test="api-key"]').fill('ABCDEFGH1234');
    await app.page.locator('[data-test="api-secret"]').fill('SECRETsecret99');
    await next.click();
    await next.click();
    await expect.poll(() => text(app, '[data-test="wizard-error"]')).not.toBe('');
    expect(await app.page.locator('.wizard').getAttribute('data-step')).toBe('name');
    expect(await app.page.content()).not.toContain('SECRETsecret99');
    await app.close();
  });

  it('fills an empty primary connection, waits for the restart with probes, then names it', async () => {
    const app = await openKeys({
      daemon_connections: reply({ connections: [CONNECTIONS[0]] }),
      daemon_exchange_keys_status: (args) =>
        args.connection === undefined ? reply(KEYS_OK) : reply({ configured: false, exchange: 'bybit', mode: 'demo', keys_unreadable: false }),
      daemon_push_exchange_keys: reply({ ...KEYS_OK, restarting: true }),
      daemon_connection_rename: reply(null),
    });
    const next = app.page.locator('[data-test="wizard-next"]');
    await next.waitFor();
    expect(await app.page.locator('[data-test="wizard-back"]').count()).toBe(0);
    await next.click();
    await next.click();
    await app.page.locator('[data-test="api-key"]').fill('ABCDEFGH1234');
    await app.page.locator('[data-test="api-secret"]').fill('SECRETsecret99');
    await next.click();
    await app.page.locator('[data-test="name"]').fill('Main');
    await next.click();
    await app.page.locator('[data-test="wizard-done"]').waitFor({ timeout: 10_000 });
    const probes = app.callsOf('daemon_exchange_keys_status').filter((c) => c.args.connection === undefined);
    expect(probes).toHaveLength(1);
    expect(app.callsOf('daemon_connection_rename').map((c) => c.args)).toEqual([{ id: 0, label: 'Main' }]);
    expect(JSON.parse(sent(app)[0]!)).toMatchObject({ apiKey: 'ABCDEFGH1234', apiSecret: 'SECRETsecret99', mode: 'mainnet', exchange: 'bybit' });
    await app.close();
  });
});

describe('connections list and detail', () => {
  it('lists the connections, renames one and disconnects a secondary after the positions check', async () => {
    const app = await openKeys({
      daemon_connection_rename: reply(null),
      daemon_connection_delete: reply(null),
      daemon_coins: reply({ coins: [{ symbol: 'ETHUSDT', connection: 1, state: 'running', in_position: true }], not_resumed: [] }),
    });
    const card = app.page.locator('[data-test="connection-1"]');
    await card.waitFor();
    expect(await text(app, '[data-test="connection-0"]')).toContain('Основной current Bybit · Live account · UID 1001 connected');
    await card.click();
    await app.page.locator('[data-test="tile-rename"]').click();
    await app.page.locator('[data-test="name"]').fill('  Play <b>money</b> ');
    await app.page.locator('[data-test="save-name"]').click();
    await expect.poll(() => app.callsOf('daemon_connection_rename').map((c) => c.args)).toEqual([{ id: 1, label: 'Play <b>money</b>' }]);
    await app.page.locator('[data-test="tile-disconnect"]').click();
    const ask = app.page.locator('.confirm-card');
    await ask.waitFor();
    expect((await ask.innerText()).replace(/\s+/g, ' ')).toContain('Open positions: 1 — ETH');
    await ask.locator('.danger-solid').click();
    await expect.poll(() => app.callsOf('daemon_connection_delete').map((c) => c.args)).toEqual([{ id: 1 }]);
    await expect.poll(() => text(app, '.conns .msg--ok, .keys .msg--ok')).toBe('The connection is removed. Coins stopped: 1. Positions left on the exchange: 1.');
    await app.close();
  });

  it('with three connections the add button says why it is off; an old server offers no renaming', async () => {
    const three = [...CONNECTIONS, { id: 2, exchange: 'hyperliquid', mode: 'mainnet', primary: false, quote_asset: 'USDC', account: '0x1234567890abcdef1234', label: null }];
    const app = await openKeys({ daemon_connections: reply({ connections: three }) });
    await app.page.locator('[data-test="add-connection"]').waitFor();
    expect(await app.page.locator('[data-test="add-connection"]').isDisabled()).toBe(true);
    expect(await text(app, '.conns__add')).toContain('The server runs at most 3 connections');
    expect(await text(app, '[data-test="connection-2"]')).toContain('0x1234…1234');
    await app.close();

    const old = await openKeys({
      daemon_sync: reply({ version: '1.3.2', protocol_ok: true, daemon_protocol: 57, client_protocol: 57, exchange: 'bybit', quote_asset: 'USDT', connections: [CONNECTIONS[0]] }),
      daemon_connections: reply({ connections: [CONNECTIONS[0]] }),
    });
    await old.page.locator('[data-test="tile-add"]').waitFor();
    expect(await old.page.locator('[data-test="tile-rename"]').count()).toBe(0);
    expect(await text(old, '[data-test="tile-add"]')).toContain('Several connections need server 1.4.0 or newer');
    await old.close();
  });

  it.each([
    ['14 days left: the amber strip and the soon text', 14, true],
    ['15 days left: the plain until text', 15, false],
  ])('%s', async (_name, days, soon) => {
    const status = { ...KEYS_OK, exchange: 'hyperliquid', mode: 'mainnet', api_key_masked: '0xab…cd', agent_valid_until_ms: FIXED_TIME + days * DAY };
    const app = await openKeys({ daemon_connections: reply({ connections: [CONNECTIONS[0]] }), daemon_exchange_keys_status: reply(status) });
    await app.page.locator('[data-test="key-life"]').waitFor();
    expect(await app.page.locator('[data-test="soon-strip"]').count()).toBe(soon ? 1 : 0);
    expect(await text(app, '[data-test="key-life"]')).toContain(`${days} days left`);
    await app.close();
  });

  it('replaces a Hyperliquid agent key: a malformed key blocks, the fields clear, the restart is waited for', async () => {
    const status = { ...KEYS_OK, exchange: 'hyperliquid', mode: 'mainnet', api_key_masked: '0xab…cd', agent_valid_until_ms: FIXED_TIME + 90 * DAY };
    const app = await openKeys({
      daemon_connections: reply({ connections: [CONNECTIONS[0]] }),
      daemon_exchange_keys_status: reply(status),
      daemon_replace_agent_key: reply({ ...status, restarting: true }),
    });
    const bar = app.page.locator('[data-test="life-bar"]');
    await bar.waitFor();
    expect(await bar.evaluate((el) => (el as HTMLElement).style.width)).toBe('50%');
    await app.page.locator('[data-test="tile-replace"]').click();
    await app.page.locator('[data-test="private-key"]').fill('0x1234');
    expect(await app.page.locator('[data-test="replace-confirm"]').isDisabled()).toBe(true);
    await app.page.locator('[data-test="private-key"]').fill(HEX);
    await app.page.locator('[data-test="replace-confirm"]').click();
    await expect.poll(() => text(app, '.keys .msg--ok'), { timeout: 10_000 }).toBe('The key is replaced and the server has restarted.');
    expect(JSON.parse(sent(app)[0]!)).toEqual({ privateKey: HEX, connection: 0 });
    expect(app.callsOf('daemon_exchange_keys_status').some((c) => c.args.connection === undefined)).toBe(true);
    await app.close();
  });

  it.each([
    ['hyperliquid', null, 'HyperLiquid rejected the agent key'],
    ['bybit', 'ip', 'it is bound to another IP. Add the server’s IP (203.0.113.10)'],
    ['bybit', 'other', 'Bybit rejected the API key: check it'],
  ])('a rejected %s key (%s) says why', async (exchange, reason, words) => {
    const status = { ...KEYS_OK, exchange, agent_rejected: true, key_rejected_reason: reason, api_key_masked: 'AB…CD' };
    const app = await openKeys({ daemon_connections: reply({ connections: [CONNECTIONS[0]] }), daemon_exchange_keys_status: reply(status) });
    await app.page.locator('[data-test="rejection"]').waitFor();
    expect(await text(app, '[data-test="rejection"]')).toContain(words);
    await app.close();
  });
});
