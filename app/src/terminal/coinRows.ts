// The rows of the Active tab as one list of plain models: running coins, the
// coins that did not resume and the archived ones, each with the texts of its
// cells and the actions it offers. The table and the phone's row sheet both
// draw from these.
import { t } from '../i18n';
import { marketOf } from '../lib/symbols';
import { RESUMING, type ArchivedCoinView, type CoinStatusView, type NotResumedCoin } from '../stores/coins';
import {
  archiveKindText,
  avgText,
  budgetText,
  configOf,
  displayState,
  exitView,
  gridView,
  leverageText,
  pnlTone,
  resultHint,
  resultText,
  showsLeverage,
  sizeText,
  stateChips,
  stateWord,
  stopTimeText,
  type Chip,
  type ExitView,
  type GridView,
  type Tone,
  refusalOr,
} from './coinCells';

export type RowAction = 'adopt' | 'settings' | 'pause' | 'resume' | 'stop' | 'retry' | 'remove' | 'restart' | 'forget';

export interface CoinHead {
  symbol: string;
  spot: boolean;
  leverage: string;
  leverageShown: boolean;
  leverageHigh: boolean;
  korrivane: boolean;
  budget: string;
}

export interface RunningRow {
  kind: 'running';
  key: string;
  symbol: string;
  busyKey: string;
  head: CoinHead;
  coin: CoinStatusView;
  state: 'pause' | 'pos' | 'wait';
  result: string;
  resultTone: Tone;
  resultHint: string;
  word: string;
  chips: Chip[];
  size: string;
  side: string;
  avg: string;
  grid: GridView;
  exit: ExitView;
  adopt: boolean;
  paused: boolean;
}

export interface NotResumedRow {
  kind: 'not_resumed';
  key: string;
  symbol: string;
  busyKey: string;
  head: CoinHead;
  coin: NotResumedCoin;
  rising: boolean;
  result: string;
  resultTone: Tone;
  word: string;
  explanation: string;
}

export interface ArchivedRow {
  kind: 'archived';
  key: string;
  symbol: string;
  busyKey: string;
  head: CoinHead;
  entry: ArchivedCoinView;
  result: string;
  resultTone: Tone;
  word: string;
  stoppedAt: string;
}

export type CoinRow = RunningRow | NotResumedRow | ArchivedRow;

function head(symbol: string, config: Record<string, unknown>, reinvested: unknown, quote: string, narrow: boolean): CoinHead {
  const leverage = Number(config.leverage ?? 1);
  return {
    symbol,
    spot: marketOf(symbol) === 'spot',
    leverage: leverageText(leverage),
    leverageShown: showsLeverage(symbol, leverage, narrow),
    leverageHigh: leverage > 1,
    korrivane: config.strategy === 'korrivane',
    budget: budgetText(config, reinvested, quote, narrow),
  };
}

export function runningRow(coin: CoinStatusView, quote: string, narrow: boolean): RunningRow {
  const refusal = coin.entry_refusal as { code?: unknown } | null | undefined;
  return {
    kind: 'running',
    key: coin.symbol,
    symbol: coin.symbol,
    busyKey: coin.symbol,
    head: head(coin.symbol, configOf(coin), coin.reinvested, quote, narrow),
    coin,
    state: displayState(coin),
    result: resultText(coin.realized_pnl),
    resultTone: pnlTone(coin.realized_pnl),
    resultHint: resultHint(coin),
    word: stateWord(coin),
    chips: stateChips(coin),
    size: sizeText(coin.qty),
    side: coin.side === 'long' || coin.side === 'short' ? t(`tabs.side.${coin.side}`) : '',
    avg: avgText(coin.avg_entry),
    grid: gridView(coin),
    exit: exitView(coin),
    adopt: !coin.in_position && refusal?.code === 'position_exists',
    paused: coin.state !== 'running',
  };
}

export function notResumedRow(coin: NotResumedCoin, quote: string, narrow: boolean): NotResumedRow {
  const config = configOf(coin);
  const rising = coin.reason?.code === RESUMING;
  const margin = Number(config.margin ?? 0);
  return {
    kind: 'not_resumed',
    key: `nr-${coin.symbol}`,
    symbol: coin.symbol,
    busyKey: coin.symbol,
    head: { ...head(coin.symbol, config, 0, quote, narrow), budget: margin > 0 ? margin.toFixed(0) : '' },
    coin,
    rising,
    result: resultText(coin.realized_pnl),
    resultTone: pnlTone(coin.realized_pnl),
    word: t(rising ? 'tabs.state.resuming' : 'tabs.state.not_resumed'),
    explanation: refusalOr(coin.reason, ''),
  };
}

export function archivedRow(entry: ArchivedCoinView, quote: string, narrow: boolean): ArchivedRow {
  const config = configOf(entry);
  return {
    kind: 'archived',
    key: `ar-${entry.id}`,
    symbol: entry.symbol,
    busyKey: `arch-${entry.id}`,
    head: head(entry.symbol, config, 0, quote, narrow),
    entry,
    result: resultText(entry.realized_pnl),
    resultTone: pnlTone(entry.realized_pnl),
    word: archiveKindText(entry.stop_kind),
    stoppedAt: stopTimeText(entry.stopped_at_ms),
  };
}
