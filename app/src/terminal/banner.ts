// The one line under the terminal's header: of everything that may be wrong,
// the first that applies wins; trouble that needs the user at once is red.
import { t } from '../i18n';
import { formatDate } from '../i18n/format';
import { EXPIRING_DAYS, daysLeft } from '../lib/connections';

export const DISK_LOW_BYTES = 1_073_741_824;
const MB = 1_048_576;

export interface BannerWorld {
  syncError: string;
  keysUnreadable: boolean;
  notResumed: string[];
  keyRejected: boolean;
  exchange: string;
  rejectedReason: string | null;
  others: { name: string; what: string }[];
  marginIsolated: boolean;
  // unknown until the keys status of the current connection is known
  keysConfigured: boolean | null;
  diskFree: number | null;
  connected: boolean;
  connectionNote: string;
  upstream: boolean;
  keyExpiry: number | null;
  now: number;
}

export type BannerKind = 'sync' | 'keys' | 'resume' | 'rejected' | 'others' | 'margin' | 'plain';

export interface Banner {
  text: string;
  tone: 'danger' | 'warn';
  kind: BannerKind;
}

const danger = (text: string, kind: BannerKind): Banner => ({ text, tone: 'danger', kind });
const warn = (text: string, kind: BannerKind = 'plain'): Banner => ({ text, tone: 'warn', kind });

function rejectedText(w: BannerWorld): string {
  if (w.exchange === 'hyperliquid') return t('terminal.banner.agent_rejected');
  return t(w.rejectedReason === 'ip' ? 'terminal.banner.bybit_key_rejected_ip' : 'terminal.banner.bybit_key_rejected');
}

function othersText(others: BannerWorld['others']): string {
  if (others.length === 1) return t('terminal.banner.other_connection', { name: others[0]!.name, what: others[0]!.what });
  return t('terminal.banner.other_connections', others.length);
}

function expiringText(w: BannerWorld, expiry: number): string {
  const date = formatDate(expiry, { day: 'numeric', month: 'long' });
  return t(w.exchange === 'hyperliquid' ? 'terminal.banner.agent_expiring' : 'terminal.banner.bybit_key_expiring', { date });
}

export function bannerOf(w: BannerWorld): Banner | null {
  if (w.syncError) return danger(w.syncError, 'sync');
  if (w.keysUnreadable) return danger(t('terminal.banner.keys_unreadable'), 'keys');
  if (w.notResumed.length > 0) return danger(t('terminal.banner.not_resumed', { symbols: w.notResumed.join(', ') }), 'resume');
  if (w.keyRejected) return danger(rejectedText(w), 'rejected');
  if (w.others.length > 0) return danger(othersText(w.others), 'others');
  if (w.marginIsolated) return warn(t('terminal.banner.margin_isolated'), 'margin');
  if (w.keysConfigured === false) return warn(t('terminal.banner.no_keys'));
  if (w.diskFree !== null && w.diskFree < DISK_LOW_BYTES) {
    return warn(t('terminal.banner.disk_low', { free: `${Math.round(w.diskFree / MB)} MB` }));
  }
  if (!w.connected && w.connectionNote) return warn(t('terminal.banner.disconnected', { reason: w.connectionNote }));
  if (w.connected && !w.upstream) return warn(t('terminal.banner.exchange_down'));
  if (w.keyExpiry !== null && daysLeft(w.keyExpiry, w.now) <= EXPIRING_DAYS) return warn(expiringText(w, w.keyExpiry));
  return null;
}
