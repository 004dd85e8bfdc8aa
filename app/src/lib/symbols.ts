// The written forms of a trading symbol: perpetuals upper-case ("BTCUSDT"),
// prefixed markets as "prefix:NAME" ("spot:BTCUSDT", "xyz:GOLD").
import { compareVersions } from '../i18n/format';
import { t } from '../i18n';

// Builder markets' names back to the usual tickers, for the USDT form only.
const ALIASES: Record<string, string> = {
  GOLD: 'XAU',
  SILVER: 'XAG',
  BRENTOIL: 'BZ',
  SP500: 'SPY',
  XYZ100: 'QQQ',
};

export function normalizeSymbol(text: string): string {
  const s = text.trim();
  const colon = s.indexOf(':');
  if (colon < 0) return s.toUpperCase();
  return s.slice(0, colon).toLowerCase() + ':' + s.slice(colon + 1).toUpperCase();
}

export function marketOf(text: string): 'spot' | 'perp' {
  const s = text.trim();
  const colon = s.indexOf(':');
  return colon >= 0 && s.slice(0, colon).toLowerCase() === 'spot' ? 'spot' : 'perp';
}

export function baseSymbol(text: string): string {
  return marketOf(text) === 'spot' ? text.trim().slice(text.trim().indexOf(':') + 1) : text;
}

export function spotSymbol(text: string): string {
  return `spot:${text}`;
}

const withUsdt = (s: string): string => (s.endsWith('USDT') ? s : `${s}USDT`);

// The USDT form, to look an instrument up under both spellings.
export function perpSymbol(text: string): string {
  const s = normalizeSymbol(text);
  if (!s) return s;
  const colon = s.indexOf(':');
  if (colon < 0) return withUsdt(s);
  const name = s.slice(colon + 1);
  if (marketOf(s) === 'spot') return spotSymbol(withUsdt(name));
  return `${ALIASES[name] ?? name}USDT`;
}

export function symbolLabel(text: string): string {
  if (marketOf(text) !== 'spot') return text;
  return `${baseSymbol(text)} · ${t('instruments.market.spot')}`;
}

// The lowest server versions that trade spot, by exchange.
export const SPOT_LAB_MINIMUM = '0.87.0';
export function spotServerMinimum(exchange: string): string {
  return exchange === 'hyperliquid' ? '0.89.0' : '0.87.3';
}

export function spotNeedsServerUpdate(symbol: string, serverVersion: string, exchange = 'bybit'): boolean {
  return (
    marketOf(symbol) === 'spot' &&
    serverVersion !== '' &&
    compareVersions(serverVersion, spotServerMinimum(exchange)) < 0
  );
}
