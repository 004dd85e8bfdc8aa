// What a Lab row's buttons hand on and when they refuse: the start-trading
// preset, the report's source, and the first reason each is muted.

import { compareVersions } from '../i18n/format';
import { marketOf, SPOT_LAB_MINIMUM, spotNeedsServerUpdate } from '../lib/symbols';
import { korrivaneFromSavedParams } from '../strategy/korrivaneForm';
import { fromSavedParams } from '../strategy/talvorForm';
import { parseTf } from '../strategy/timeframes';
import type { LabRow } from './labRows';

export interface ServerFacts {
  connected: boolean;
  version: string;
  exchange: string;
}

// The start-trading dialog's preset for a row, under the symbol the exchange
// connection knows it by.
export function tradePreset(row: LabRow, symbol: string): Record<string, unknown> {
  const interval = parseTf(row.timeframe);
  const base: Record<string, unknown> = interval === null ? { symbol } : { symbol, interval };
  if (row.strategy === 'korrivane') return { ...base, strategy: 'korrivane', ...korrivaneFromSavedParams(row.params, row.candles) };
  return { ...base, ...fromSavedParams(row.params) };
}

// Spot trading needs a newer server on some exchanges.
export function tradeBlock(row: LabRow, server: ServerFacts): string | null {
  return spotNeedsServerUpdate(row.symbol, server.version, server.exchange) ? 'lab.update_server' : null;
}

// The report needs the live stream, a timeframe it can chart, and for spot
// symbols a server that runs spot backtests.
export function exploreBlock(row: LabRow, server: ServerFacts): string | null {
  if (!server.connected) return 'lab.no_link';
  if (marketOf(row.symbol) === 'spot' && olderThan(server.version, SPOT_LAB_MINIMUM)) return 'lab.update_server';
  if (parseTf(row.timeframe) === null) return 'lab.no_timeframe';
  return null;
}

// A version not yet known holds nothing back.
const olderThan = (version: string, minimum: string) => version !== '' && compareVersions(version, minimum) < 0;

export interface ExploreSource {
  favoriteId: number;
  strategy: LabRow['strategy'];
  candles: LabRow['candles'];
  symbol: string;
  interval: string;
  days: number;
  params: Record<string, unknown>;
}

export function exploreSource(row: LabRow): ExploreSource {
  return {
    favoriteId: row.id,
    strategy: row.strategy,
    candles: row.candles,
    symbol: row.symbol,
    interval: parseTf(row.timeframe) ?? '',
    days: row.days,
    params: row.params,
  };
}
