// The written forms of a trading symbol: "BTCUSDT" for a perpetual,
// "spot:BTCUSDT" for spot, "xyz:GOLD" for a prefixed (builder) market.

// Builder markets' names of the usual tickers, for their perpetual form.
const ALIASES: Record<string, string> = { GOLD: 'XAU', SILVER: 'XAG', BRENTOIL: 'BZ', SP500: 'SPY', XYZ100: 'QQQ' };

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
  if (marketOf(text) !== 'spot') return text;
  const s = text.trim();
  return s.slice(s.indexOf(':') + 1);
}

const withUsdt = (s: string): string => (s.endsWith('USDT') ? s : s + 'USDT');

// The symbol's USDT form, to look one instrument up under both spellings.
export function perpSymbol(text: string): string {
  const s = normalizeSymbol(text);
  if (s === '') return s;
  const colon = s.indexOf(':');
  if (colon < 0) return withUsdt(s);
  const name = s.slice(colon + 1);
  if (marketOf(s) === 'spot') return 'spot:' + withUsdt(name);
  return (ALIASES[name] ?? name) + 'USDT';
}
