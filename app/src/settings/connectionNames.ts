// How every screen names an exchange connection and marks its exchange.
import { exchangeName, type ConnectionView } from '../market/instruments';

export function connectionName(connection: Pick<ConnectionView, 'exchange' | 'label'>): string {
  const label = connection.label?.trim() ?? '';
  return label !== '' ? label : exchangeName(connection.exchange);
}

export function exchangeMark(exchange: string): string {
  return exchange === 'hyperliquid' ? 'HL' : 'BB';
}
