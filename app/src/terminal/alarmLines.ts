// The alarm lines under every tab of the lower panel, in their fixed order:
// what a trader must see whatever tab is open.
import { t } from '../i18n';
import { errorText, isCommandError } from '../lib/errors';
import { symbolLabel } from '../lib/symbols';
import { RESUMING, type CoinStatusView, type NotResumedCoin } from '../stores/coins';
import { refusalOr } from './coinCells';

export interface AlarmLine {
  key: string;
  text: string;
  tone: 'alarm' | 'warn';
}

const POSITION_REFUSALS = new Set(['position_exists', 'position_foreign', 'position_wrong_side']);

function reasonText(reason: unknown): string {
  return isCommandError(reason) ? errorText(reason) : '';
}

export function alarmLines(coins: readonly CoinStatusView[], notResumed: readonly NotResumedCoin[], panelError: string): AlarmLine[] {
  const lines: AlarmLine[] = [];
  for (const c of notResumed) {
    if (c.reason?.code === RESUMING) continue;
    const key = c.retrying ? 'tabs.not_resumed_retrying' : 'tabs.not_resumed_waiting';
    lines.push({ key: `nr-${c.symbol}`, text: t(key, { symbol: symbolLabel(c.symbol), reason: reasonText(c.reason) }), tone: 'alarm' });
  }
  for (const c of coins) {
    const refusal = c.entry_refusal;
    if (!c.in_position && isCommandError(refusal) && POSITION_REFUSALS.has(refusal.code)) {
      lines.push({ key: `entry-${c.symbol}`, text: errorText(refusal), tone: 'alarm' });
    }
  }
  const held = coins.filter((c) => c.in_position);
  const symbol = (c: CoinStatusView) => symbolLabel(c.symbol);
  for (const c of held) {
    if (c.stop_error) {
      lines.push({ key: `stop-${c.symbol}`, text: t('tabs.stop_error', { symbol: symbol(c), reason: refusalOr(c.stop_refusal, c.stop_error) }), tone: 'alarm' });
    }
  }
  for (const c of held) {
    if (c.close_unconfirmed) lines.push({ key: `close-${c.symbol}`, text: t('tabs.close_unconfirmed', { symbol: symbol(c) }), tone: 'warn' });
  }
  for (const c of held) {
    const count = Number(c.grid_unplaced ?? 0);
    if (count > 0) {
      lines.push({
        key: `grid-${c.symbol}`,
        text: t('tabs.grid_unplaced', { symbol: symbol(c), count, reason: reasonText(c.grid_refusal) }),
        tone: 'warn',
      });
    }
  }
  for (const c of held) {
    if (c.tp_error) {
      lines.push({ key: `tp-${c.symbol}`, text: t('tabs.no_exit', { symbol: symbol(c), reason: refusalOr(c.tp_refusal, c.tp_error) }), tone: 'alarm' });
    }
  }
  if (panelError) lines.push({ key: 'panel', text: panelError, tone: 'alarm' });
  return lines;
}
