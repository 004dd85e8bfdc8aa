// Small facts about an exchange connection that several screens show: the
// catalogue key of its mode, whether it trades play money, and how many days
// are left of a key.
import type { ConnectionView } from '../market/instruments';

type Mode = Pick<ConnectionView, 'exchange' | 'mode'>;

export function connectionModeKey(connection: Mode): string {
  return `settings.keys.mode.${connection.exchange}.${connection.mode}.label`;
}

export function isDemoConnection(connection: Pick<ConnectionView, 'mode'>): boolean {
  return connection.mode === 'demo' || connection.mode === 'testnet';
}

export const DAY_MS = 86_400_000;
export const EXPIRING_DAYS = 14;

export function daysLeft(time: number, now: number): number {
  return Math.max(1, Math.ceil((time - now) / DAY_MS));
}
