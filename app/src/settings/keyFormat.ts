// Key format checks made before any key leaves the page, so a pasted wallet
// address or a stray character is caught at once.
import { t } from '../i18n';

const BYBIT_PART = /^[A-Za-z0-9]{8,128}$/;
const HL_PRIVATE_KEY = /^(0x)?[0-9a-fA-F]{64}$/;

export type Exchange = 'bybit' | 'hyperliquid';

export interface KeyFields {
  apiKey: string;
  apiSecret: string;
  privateKey: string;
  accountAddress: string;
}

export const emptyKeys = (): KeyFields => ({ apiKey: '', apiSecret: '', privateKey: '', accountAddress: '' });

// The problem text of the fields as typed, or '' when they look right.
export function keyProblem(exchange: Exchange, keys: Pick<KeyFields, 'apiKey' | 'apiSecret' | 'privateKey'>): string {
  if (exchange === 'bybit') {
    const bad = [keys.apiKey, keys.apiSecret].some((v) => v.trim() !== '' && !BYBIT_PART.test(v.trim()));
    return bad ? t('errors.key_malformed') : '';
  }
  const key = keys.privateKey.trim();
  return key !== '' && !HL_PRIVATE_KEY.test(key) ? t('settings.keys.hl_key_format') : '';
}

// Whether the fields the exchange needs are all filled.
export function keysFilled(exchange: Exchange, keys: KeyFields): boolean {
  if (exchange === 'bybit') return keys.apiKey.trim() !== '' && keys.apiSecret.trim() !== '';
  return keys.privateKey.trim() !== '' && keys.accountAddress.trim() !== '';
}

// Empties every field in place: keys never outlive the call they were typed for.
export function clearKeys(keys: KeyFields): void {
  keys.apiKey = '';
  keys.apiSecret = '';
  keys.privateKey = '';
  keys.accountAddress = '';
}

// The server's IP for hints, " (1.2.3.4)", when the paired host is an address.
export function ipHint(host: string | null | undefined): string {
  const h = host ?? '';
  const ipv4 = /^\d{1,3}(\.\d{1,3}){3}$/.test(h);
  return ipv4 || h.includes(':') ? ` (${h})` : '';
}
