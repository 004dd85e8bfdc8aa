// Whether the report header's ways out (trade, sweep, share, save) are open,
// and the line that says why or why not.

import { t } from '../i18n';
import type { KorrivaneForm } from '../strategy/korrivaneForm';
import { numberOf } from '../strategy/numbers';
import type { Lookup, ReportState } from '../stores/report';

export interface Action {
  enabled: boolean;
  reason: string;
}

export interface HeaderFacts {
  state: ReportState;
  dirty: boolean;
  hasSource: boolean;
  strategy: 'talvor' | 'korrivane';
  unfinished: readonly string[];
  krForm: KorrivaneForm;
  canShare: boolean;
  ranReinvest: boolean;
  hasTrades: boolean;
  serverTooOld: boolean;
  lookup: Lookup;
}

export function tradeAction(f: HeaderFacts): Action {
  const enabled = f.state === 'done' && !f.dirty && !f.serverTooOld;
  let reason = t('report.view.trade_wait');
  if (f.serverTooOld) reason = t('report.view.trade_server_old');
  else if (f.dirty) reason = t('report.view.trade_dirty');
  else if (enabled) reason = t('report.view.trade_ready');
  return { enabled, reason };
}

export function sweepAction(f: HeaderFacts): Action {
  if (!f.hasSource) return { enabled: false, reason: t('report.view.no_config') };
  if (f.unfinished.length > 0) return { enabled: false, reason: t('report.run.fill_numbers', { list: f.unfinished.join(', ') }) };
  if (f.strategy === 'korrivane' && !((numberOf(f.krForm.kr_stop_pct) ?? 0) > 0)) {
    return { enabled: false, reason: t('report.view.sweep_stop') };
  }
  return { enabled: true, reason: t('report.view.to_sweep_hint') };
}

export function shareAction(f: HeaderFacts): Action {
  if (f.canShare) return { enabled: true, reason: t('report.view.share_hint') };
  let reason = t('report.view.share_no_trades');
  if (f.strategy === 'korrivane') reason = t('report.view.share_korrivane');
  else if (f.state !== 'done') reason = t('report.view.share_wait');
  else if (f.dirty) reason = t('report.view.save_dirty');
  else if (f.ranReinvest) reason = t('report.view.share_reinvest');
  return { enabled: false, reason };
}

export function saveAction(f: HeaderFacts): Action {
  const enabled = f.lookup.state === 'absent' && f.state === 'done' && !f.dirty && !f.ranReinvest;
  let reason = t('report.view.save_hint');
  if (f.lookup.state === 'error') reason = t('report.view.lookup_failed', { message: f.lookup.message });
  else if (f.dirty) reason = t('report.view.save_dirty');
  else if (f.ranReinvest) reason = t('report.view.reinvest_no_lab');
  return { enabled, reason };
}
