import { beforeEach, describe, expect, it } from 'vitest';
import { fixed, span } from './sweepRange';
import { readSweepForm, sweepFormDefaults, sweepFormKey, writeSweepForm } from './talvorSweepStored';

// 2026-03-14 10:30 UTC.
const now = Date.UTC(2026, 2, 14, 10, 30);
const store = (value: unknown) => localStorage.setItem(sweepFormKey, typeof value === 'string' ? value : JSON.stringify(value));
const read = () => readSweepForm('ethusdt', '60', now);
const defaults = () => sweepFormDefaults('ethusdt', '60', now);
const kinds = () => read().req.filters.map((c) => c.kind);

beforeEach(() => localStorage.clear());

describe('the stored Talvor sweep form', () => {
  it('comes back as written, with the coin and interval of the chart', () => {
    const state = sweepFormDefaults('btcusdt', '15', now);
    state.req.margin = 2500;
    state.req.filters[0]!.tfs = [null, '240'];
    state.req.lastAxes.rsi = { period: fixed(7), entry: span(10, 20, 2) };
    state.gapOn = false;
    writeSweepForm(state, now);
    const back = read();
    expect(back.req).toMatchObject({ symbol: 'ETHUSDT', interval: '60', margin: 2500, lastAxes: state.req.lastAxes });
    expect(back.req.filters.map((c) => c.tfs)).toEqual([[null, '240']]);
    expect(back.gapOn).toBe(false);
  });

  it.each([
    ['text that is not JSON', '{"v":3,'],
    ['a version from a later build', { v: 4, req: { margin: 5 } }],
    ['a list', [1, 2]],
    ['values of the wrong kinds', { v: 3, req: { margin: {}, reinvest: 'yes', filters: 'sma', axes: { tp_pct: [1, 2], grid_shape: 'cube' } }, gapOn: 1 }],
  ])('falls back to the defaults for %s', (_, stored) => {
    store(stored);
    const back = read();
    const fresh = defaults();
    expect({ ...back.req, filters: back.req.filters.map((c) => c.kind) }).toEqual({ ...fresh.req, filters: fresh.req.filters.map((c) => c.kind) });
    expect(back.gapOn).toBe(true);
  });

  it('skips unknown filter kinds and intervals of a stored card', () => {
    store({ v: 3, req: { filters: [{ kind: 'vwap' }, { kind: 'dump', tfs: ['5', 'x', null], axes: { drop_pct: { min: 2, max: 4, step: 1 } } }] } });
    const [card] = read().req.filters;
    expect(card).toMatchObject({ kind: 'dump', tfs: [null, '5'], axes: { drop_pct: { min: 2, max: 4, step: 1 } } });
  });

  it('reads the first form: flat ranges, a switch per kind and the plain ADX pair', () => {
    store({
      req: {
        oos_pct: 30,
        adx_period: 14,
        adx_threshold: 20,
        axes: { entry_rsi: true, entry_sma: false, rsi_period: { min: 7, max: 7, step: 1 }, sma_period: { min: 5, max: 9, step: 2 } },
      },
      days: 30,
    });
    const back = read();
    expect(back.req.filters.map((c) => [c.kind, c.axes])).toEqual([
      ['rsi', { period: fixed(7), entry: span(20, 40, 1) }],
      ['adx', { period: fixed(14), threshold: fixed(20) }],
    ]);
    expect(back.req.lastAxes.sma).toEqual({ period: span(5, 9, 2) });
    expect(back.req.oos_pct).toBe(10);
    expect(back.window).toEqual({ from_day: '2026-02-12', to_day: '2026-03-14' });
  });

  it('keeps the stored holdout from the second form on', () => {
    store({ v: 2, req: { oos_pct: 30 } });
    expect(read().req.oos_pct).toBe(30);
    expect(kinds()).toEqual(['sma']);
  });

  it('slides a window that ended on the day it was saved', () => {
    store({ v: 3, req: {}, window: { from_day: '2026-03-01', to_day: '2026-03-10', saved_day: '2026-03-10' } });
    expect(read().window).toEqual({ from_day: '2026-03-05', to_day: '2026-03-14' });
  });

  it('ignores a stored spacing of exactly 0.000001', () => {
    store({ v: 3, req: {}, gapPct: 0.000001 });
    expect(read().gapPct).toBe(0.001);
    store({ v: 3, req: {}, gapPct: 0.05 });
    expect(read().gapPct).toBe(0.05);
  });
});
