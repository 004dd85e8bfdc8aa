import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import type { JobView } from '../stores/sweep';
import { hasResults, jobLabel, settingsSummary, statusText } from './sweepJobs';

afterEach(() => {
  i18n.global.locale.value = 'ru';
});

const job = (fields: Partial<JobView>): JobView => ({ id: 7, kind: 'sweep', status: 'done', progress: 0, stage: '', ...fields });
const DAY = 86_400_000;

describe('sweep job rows', () => {
  it.each<[string, Partial<JobView>, boolean]>([
    ['a done job', {}, true],
    ['a running Talvor sweep without its in-sample rows', { status: 'running', stage_params: { done: 1 } }, false],
    ['a running Talvor sweep with them', { status: 'running', stage_params: { insample_to_ms: 5 } }, true],
    ['a running Korrivane sweep with them', { kind: 'sweep_korrivane', status: 'running', stage_params: { insample_to_ms: 5 } }, false],
    ['a failed job', { status: 'failed' }, false],
  ])('results of %s: %s', (_, fields, shown) => {
    expect(hasResults(job(fields))).toBe(shown);
  });

  it.each<[string, Partial<JobView>, string]>([
    ['its request', { params_json: JSON.stringify({ symbol: 'spot:ETHUSDT', interval: '60', from_ms: 0, to_ms: 30 * DAY }) }, 'ETHUSDT · Spot · 1h · 30d'],
    ['its own bounds', { from_ms: 0, to_ms: 90 * DAY, params_json: JSON.stringify({ symbol: 'BTCUSDT', interval: '15' }) }, 'BTCUSDT · 15m · 90d'],
    ['no length when unknown', { params_json: JSON.stringify({ symbol: 'BTCUSDT', interval: '15' }) }, 'BTCUSDT · 15m'],
    ['a request that does not read', { params_json: '{' }, 'Job #7'],
  ])('labels a job by %s', (_, fields, label) => {
    i18n.global.locale.value = 'en';
    expect(jobLabel(job(fields))).toBe(label);
  });

  it('says how far a running job is', () => {
    i18n.global.locale.value = 'en';
    expect(statusText(job({ status: 'running', progress: 41.6 }))).toBe('running 42%');
    expect(statusText(job({ status: 'interrupted' }))).toBe('interrupted');
  });
});

describe('a sweep settings summary', () => {
  const summary = (request: Record<string, unknown>) => Object.fromEntries(settingsSummary(request).map((i) => [i.label, i.value]));

  it('lists the entry cards, the exit and the account', () => {
    i18n.global.locale.value = 'en';
    const items = summary({
      interval: '15',
      margin: 10000,
      leverage: 3,
      reinvest: false,
      min_gap_pct: 0.001,
      oos_pct: 10,
      axes: {
        entry: [{ kind: 'rsi', period: { min: 14, max: 14, step: 1 }, entry: { min: 20, max: 40, step: 1 }, tfs: ['60'] }],
        exit_mode: 'trailing',
        trail_linked: false,
        trail_activation_pct: { min: 1, max: 2, step: 0.5 },
        trail_distance_pct: { min: 0.5, max: 0.5, step: 1 },
        exit_base: 'breakeven',
        orders: { min: 8, max: 14, step: 1 },
        grid_shape: 'power',
        power_coef: { min: 1, max: 2.5, step: 0.1 },
      },
    });
    expect(items).toMatchObject({
      'RSI period · 1h': '14',
      'Enter when RSI < · 1h': '20 … 40, step 1',
      Exit: 'trailing (arming and callback apart)',
      'Exit measured': 'From break-even',
      'Arming, %': '1 … 2, step 0.5',
      'Callback, %': '0.5',
      Orders: '8 … 14, step 1',
      Power: '1 … 2.5, step 0.1',
      'Coverage, %': '—',
      Account: '10,000 USDT · ×3',
      Reinvest: 'off',
      'Grid spacing': 'no closer than 0.001%',
      Holdout: '10%',
    });
  });

  it('reads a request of the plain RSI entry', () => {
    i18n.global.locale.value = 'en';
    expect(summary({ axes: { rsi_period: { min: 7, max: 7, step: 1 }, rsi_entry: { min: 25, max: 30, step: 5 } } })).toMatchObject({
      'RSI period': '7',
      'Enter when RSI <': '25 … 30, step 5',
    });
    expect(summary({ axes: { entry: {} } })).toMatchObject({ Entry: 'no filters, in cycles' });
  });
});
