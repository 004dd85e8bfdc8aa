// Names and lists the market screens share: exchange names, the venue of a
// connection, and the instruments of a search reply with their kind labels.
import { t } from '../i18n';

export interface ConnectionView {
  id: number;
  exchange: string;
  mode: string;
  primary: boolean;
  quote_asset: string;
  account?: string | null;
  label?: string | null;
}

export interface InstrumentItem {
  symbol: string;
  kind: string;
  [key: string]: unknown;
}

export interface InstrumentsResponse {
  symbols?: string[];
  items?: InstrumentItem[];
}

export function exchangeName(exchange: string): string {
  if (exchange === 'bybit') return 'Bybit';
  if (exchange === 'hyperliquid') return 'HyperLiquid';
  return '';
}

// Hyperliquid's modes are separate markets with their own symbols and prices.
export function venueOf(connection: Pick<ConnectionView, 'exchange' | 'mode'>): string {
  return connection.exchange === 'hyperliquid' ? `hyperliquid:${connection.mode}` : connection.exchange;
}

export function instrumentItems(reply: InstrumentsResponse): InstrumentItem[] {
  if (reply.items && reply.items.length > 0) return reply.items;
  return (reply.symbols ?? []).map((symbol) => ({ symbol, kind: 'crypto' }));
}

export function instrumentKindLabel(kind: string): string {
  switch (kind) {
    case 'stock':
      return t('instruments.kind.stock');
    case 'etf':
      return 'ETF';
    case 'commodity':
      return t('instruments.kind.commodity');
    case 'index':
      return t('instruments.kind.index');
    default:
      return '';
  }
}
