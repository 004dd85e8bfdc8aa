// What the keys card says about a key's life: its expiry, the days left, the
// bar of what remains, and whether it ends soon.
import { EXPIRING_DAYS, daysLeft } from '../lib/connections';
import type { KeysStatus } from '../terminal/accountRows';

export interface KeyState extends KeysStatus {
  api_key_masked?: string | null;
  key_replace?: boolean;
  key_ip_bound?: boolean | null;
  restarting?: boolean;
}

// A Hyperliquid agent lives up to 180 days, a Bybit key without an IP 90.
const FULL_DAYS = { hyperliquid: 180, bybit: 90 };

export interface KeyLife {
  expiry: number | null;
  left: number;
  soon: boolean;
  barPct: number;
}

export function keyLife(status: KeyState, now: number): KeyLife {
  const expiry = status.agent_valid_until_ms ?? null;
  if (expiry === null) return { expiry, left: 0, soon: false, barPct: 0 };
  const left = daysLeft(expiry, now);
  const full = status.exchange === 'hyperliquid' ? FULL_DAYS.hyperliquid : FULL_DAYS.bybit;
  return { expiry, left, soon: left <= EXPIRING_DAYS, barPct: Math.min(100, Math.max(2, (left / full) * 100)) };
}


// A Bybit rejection names the IP binding when that is the reason.
export function rejectionKey(status: KeyState): string {
  if (!status.agent_rejected) return '';
  if (status.exchange === 'hyperliquid') return 'settings.keys.agent_rejected';
  return status.key_rejected_reason === 'ip' ? 'settings.keys.bybit_rejected_ip' : 'settings.keys.bybit_rejected';
}

export const MODES = {
  wizard: { bybit: ['mainnet', 'demo'], hyperliquid: ['mainnet', 'testnet'] },
  primary: { bybit: ['demo', 'mainnet'], hyperliquid: ['testnet', 'mainnet'] },
} as const;
