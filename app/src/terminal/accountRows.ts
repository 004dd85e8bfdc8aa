// The rows of the exchange-connection chip, one per connection of the server
// (or one for the primary when the server lists none), from the keys status,
// the balances and the coins of each.
import { hasKey, t } from '../i18n';
import { connectionModeKey, isDemoConnection } from '../lib/connections';
import { refusalText, type CommandError } from '../lib/errors';
import { compareVersions } from '../i18n/format';
import { exchangeName, type ConnectionView } from '../market/instruments';

export interface KeysStatus {
  configured: boolean;
  exchange?: string;
  mode?: string;
  agent_valid_until_ms?: number | null;
  agent_rejected?: boolean;
  key_rejected_reason?: string | null;
  keys_unreadable?: boolean;
  margin_isolated?: boolean;
}

export interface Balance {
  configured: boolean;
  equity: number | null;
  mode?: string | null;
  refusal?: CommandError | null;
  error?: string | null;
}

export interface AccountRow {
  id: number;
  exchange: string;
  exchangeLabel: string;
  name: string;
  mode: string;
  demo: boolean;
  configured: boolean;
  equity: number | null;
  quote: string;
  coins: number;
  trouble: string;
  failure: string;
  // the balance call failed or the server could not read the balance
  failed: boolean;
}

export interface AccountWorld {
  connections: ConnectionView[];
  exchange: string;
  quote: string;
  keys: Record<number, KeysStatus>;
  balances: Record<number, Balance | null>;
  runningOf: (id: number) => number;
  allRunning: number;
  alarmsOf: (id: number) => number;
}

export const MAX_CONNECTIONS = 3;
export const MULTI_SINCE = '1.4.0';

function modeText(exchange: string, mode: string | null | undefined): string {
  if (!mode) return '';
  const key = connectionModeKey({ exchange, mode });
  return hasKey(key) ? t(key) : mode;
}

function troubleOf(keys: KeysStatus | undefined, alarms: number): string {
  if (keys?.keys_unreadable) return t('terminal.account.keys_unreadable');
  if (keys?.configured && keys.agent_rejected) return t('terminal.account.key_rejected');
  if (alarms > 0) return t('terminal.account.attention', alarms);
  return '';
}

export function accountRows(world: AccountWorld): AccountRow[] {
  const several = world.connections.length > 1;
  const list: ConnectionView[] =
    world.connections.length > 0
      ? world.connections
      : [
          {
            id: 0,
            exchange: world.exchange,
            mode: world.balances[0]?.mode ?? '',
            primary: true,
            quote_asset: world.quote,
          },
        ];
  return list.map((c) => {
    const balance = world.balances[c.id];
    const reason = balance ? refusalText(balance.refusal ?? null, balance.error ?? null) : '';
    const failure = reason ? t('terminal.balance_failed', { reason }) : '';
    return {
      id: c.id,
      exchange: c.exchange,
      exchangeLabel: exchangeName(c.exchange),
      name: several ? (c.label ?? '').trim() : '',
      mode: modeText(c.exchange, c.mode),
      demo: isDemoConnection(c),
      configured: balance?.configured ?? false,
      equity: balance?.equity ?? null,
      quote: c.quote_asset || world.quote,
      coins: several ? world.runningOf(c.id) : world.allRunning,
      trouble: troubleOf(world.keys[c.id], world.alarmsOf(c.id)),
      failure,
      failed: balance === null || failure !== '',
    };
  });
}

// Why no connection can be added, or empty text.
export function addBlock(rows: number, serverVersion: string): string {
  if (rows >= MAX_CONNECTIONS) return t('terminal.account.limit', { max: MAX_CONNECTIONS });
  if (serverVersion && compareVersions(serverVersion, MULTI_SINCE) < 0) return t('terminal.account.update_server');
  return '';
}
