// The account's notification settings as the site sends them, and the rules
// of the matrix: a missing pref counts as on, a group is on, off or half.
export type Channel = 'email' | 'telegram';
export const CHANNELS: readonly Channel[] = ['email', 'telegram'];

export interface NotifyItem {
  key: string;
  label: string;
}

export interface NotifyGroup {
  key: string;
  label: string;
  items: NotifyItem[];
}

export interface PendingLink {
  code: string;
  deep_link: string;
  expires_at: string | number;
}

export interface NotifySettings {
  email: { address: string; enabled: boolean; verified: boolean; digest_hint?: string | null; prefs: Record<string, boolean> };
  telegram: {
    connected: boolean;
    username: string | null;
    bot_username: string;
    available: boolean;
    blocked: boolean;
    pending: PendingLink | null;
    prefs: Record<string, boolean>;
  };
  groups: NotifyGroup[];
}

export type GroupState = 'on' | 'off' | 'half';

export function prefOn(prefs: Record<string, boolean> | undefined, key: string): boolean {
  return prefs?.[key] !== false;
}

export function groupState(prefs: Record<string, boolean> | undefined, group: NotifyGroup): GroupState {
  const on = group.items.filter((i) => prefOn(prefs, i.key)).length;
  if (on === group.items.length) return 'on';
  return on === 0 ? 'off' : 'half';
}

// A handle as people write it: one at sign before the name.
export function handle(name: string | null | undefined): string {
  const bare = (name ?? '').replace(/^@+/, '');
  return bare === '' ? '' : `@${bare}`;
}

export function expiresAtMs(pending: PendingLink): number {
  return typeof pending.expires_at === 'number' ? pending.expires_at : Date.parse(pending.expires_at);
}
