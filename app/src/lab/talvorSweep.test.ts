import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import { filterRangeProblemText } from './sweepProblemText';
import { fixed, span } from './sweepRange';
import {
  addCard,
  cardCombos,
  effectiveGap,
  fitCardTfs,
  formProblem,
  needsPro,
  removeCard,
  requestAxes,
  startRequest,
  sweepDefaults,
  tfChoices,
  toggleTf,
  type SweepReq,
  type WindowMode,
} from './talvorSweep';

afterEach(() => {
  i18n.global.locale.value = 'ru';
});

const form = (change: (req: SweepReq) => void = () => {}) => {
  const req = sweepDefaults('btcusdt', '15');
  change(req);
  return req;
};
const kinds = (req: SweepReq) => req.filters.map((c) => c.kind);

describe('filter cards', () => {
  it('stay grouped in kind order and stop at six', () => {
    const req = form();
    for (const kind of ['dump', 'rsi', 'adx', 'sma', 'stoch', 'roc', 'turtle'] as const) addCard(req, kind);
    expect(kinds(req)).toEqual(['rsi', 'stoch', 'sma', 'sma', 'dump', 'adx']);
  });

  it('remember the ranges of a removed card for the next of its kind', () => {
    const req = form();
    const sma = req.filters[0]!;
    sma.axes.period = span(20, 40, 5);
    removeCard(req, sma.id);
    expect(req.filters).toEqual([]);
    addCard(req, 'sma');
    expect(req.filters[0]!.axes.period).toEqual(span(20, 40, 5));
    expect(req.filters[0]!.tfs).toEqual([null]);
  });

  it.each([
    ['an indicator: larger whole multiples of the coin interval', 'rsi', '15', [null, '30', '60', '120', '240', 'D']],
    ['DUMP: every other look-back window', 'dump', '15', [null, '1', '3', '5', '30', '60', '120', '240', 'D']],
    ['an indicator on a 3-minute coin', 'sma', '3', [null, '15', '30', '60', '120', '240', 'D']],
  ] as const)('offer interval chips for %s', (_, kind, interval, chips) => {
    const req = form((r) => (r.interval = interval));
    addCard(req, kind);
    expect(tfChoices(req.filters.find((c) => c.kind === kind)!, interval)).toEqual(chips);
  });

  it('toggle intervals, keep them sorted with the coin first, and never drop the last', () => {
    const card = form().filters[0]!;
    toggleTf(card, '240');
    toggleTf(card, '60');
    expect(card.tfs).toEqual([null, '60', '240']);
    toggleTf(card, null);
    toggleTf(card, '60');
    toggleTf(card, '240');
    expect(card.tfs).toEqual(['240']);
  });

  it('keep only intervals that still fit when the coin interval changes', () => {
    const req = form();
    addCard(req, 'dump');
    req.filters[0]!.tfs = ['30', '60'];
    req.filters[1]!.tfs = ['5', '60'];
    fitCardTfs(req.filters, '60');
    expect(req.filters.map((c) => c.tfs)).toEqual([[null], ['5']]);
  });

  it.each([
    ['lite', 10],
    ['pro', 30],
  ] as const)('count a card of three intervals in %s mode', (mode, n) => {
    const card = form().filters[0]!;
    card.tfs = [null, '60', '240'];
    expect(cardCombos(card, mode)).toBe(n);
  });
});

describe('what the form sends', () => {
  it('writes default cards as the slot object with the RSI pair the request requires', () => {
    const axes = requestAxes(form(), 'lite');
    expect(axes.entry).toEqual({ sma: { period: { min: 10, max: 100, step: 10 } } });
    expect(axes.rsi_period).toEqual({ min: 14, max: 14, step: 1 });
    expect(axes.rsi_entry).toEqual({ min: 20, max: 40, step: 1 });
    expect(axes.grid_shape).toBe('power');
  });

  it('takes the RSI pair from the RSI card and its own intervals only in the full window', () => {
    const req = form((r) => {
      addCard(r, 'rsi');
      r.filters[0]!.axes.entry = span(25, 30, 5);
      r.filters[0]!.tfs = [null, '60'];
      r.axes.grid_shape = 'offset';
    });
    expect(requestAxes(req, 'pro')).toMatchObject({
      rsi_entry: { min: 25, max: 30, step: 5 },
      grid_shape: 'offset',
      entry: [
        { kind: 'rsi', period: { min: 14, max: 14, step: 1 }, entry: { min: 25, max: 30, step: 5 }, tfs: [null, '60'] },
        { kind: 'sma', period: { min: 10, max: 100, step: 10 } },
      ],
    });
    expect(requestAxes(req, 'lite')).toMatchObject({ grid_shape: 'power', entry: { rsi: {}, sma: {} } });
  });

  it('sends a half-typed range as a value the backend refuses', () => {
    const req = form((r) => (r.axes.tp_pct = { min: '0.', max: '', step: 0.1 }));
    expect(JSON.parse(JSON.stringify(requestAxes(req, 'lite'))).tp_pct).toEqual({ min: 0, max: null, step: 0.1 });
  });

  it.each<[string, WindowMode, (r: SweepReq) => void, Record<string, unknown>]>([
    ['lite: leverage 1, no reinvestment, no deposit', 'lite', (r) => Object.assign(r, { leverage: 5, reinvest: true, deposit: 50_000 }), { leverage: 1, reinvest: false, deposit: null }],
    ['pro: as set', 'pro', (r) => Object.assign(r, { leverage: 5, reinvest: true, deposit: 50_000, reinvest_pct: 140 }), { leverage: 5, reinvest: true, deposit: 50_000, reinvest_pct: 100 }],
    ['pro spot: leverage 1 and no deposit', 'pro', (r) => Object.assign(r, { symbol: 'spot:BTCUSDT', leverage: 5, deposit: 50_000 }), { leverage: 1, deposit: null }],
    ['a deposit of 0 counts as none', 'pro', (r) => Object.assign(r, { deposit: 0 }), { deposit: null }],
  ])('start request, %s', (_, mode, change, expected) => {
    const request = startRequest(form(change), mode, { from_ms: 1, to_ms: 2, minGapPct: 0.001 });
    expect(request).toMatchObject({ ...expected, adx_period: 0, adx_threshold: 0, from_ms: 1, to_ms: 2, min_gap_pct: 0.001 });
    expect(request.symbol).toBe(form(change).symbol);
  });

  it.each([
    ['lite', true, 5, 0.001],
    ['pro', true, 0.5, 0.5],
    ['pro', false, 0.5, 0],
    ['pro', true, 0, 0],
    ['pro', true, 'x', 0],
  ] as const)('spacing in %s mode, switch %s, value %s → %s', (mode, on, value, gap) => {
    expect(effectiveGap(mode, on, value)).toBe(gap);
  });
});

describe('the form problem', () => {
  it.each<[string, WindowMode, (r: SweepReq) => void, string]>([
    ['no budget', 'lite', (r) => (r.margin = 0), '“Budget” must be from 0.01 to 100,000,000.'],
    ['leverage too high', 'pro', (r) => (r.leverage = 300), '“Leverage” must be from 1 to 200.'],
    ['leverage too high in lite mode counts as 1', 'lite', (r) => (r.leverage = 300), ''],
    ['holdout over 60', 'lite', (r) => (r.oos_pct = 70), 'the holdout share must be from 0 to 60% of the history'],
    ['a negative trade limit', 'lite', (r) => (r.min_trade_days = -1), 'the trade-duration limit cannot be negative'],
    ['orders past 100', 'lite', (r) => (r.axes.orders = span(8, 140, 1)), '“Orders” must be from 1 to 100.'],
    ['a take out of range only while it is swept', 'lite', (r) => Object.assign(r.axes, { tp_pct: span(0, 1, 0.1), exit_mode: 'trailing' }), ''],
    ['an RSI period of 1', 'lite', (r) => (addCard(r, 'rsi'), (r.filters[0]!.axes.period = fixed(1))), '“RSI period” must be from 2 to 500.'],
    ['an RSI period of 1 on an interval of its own', 'pro', (r) => (addCard(r, 'rsi'), Object.assign(r.filters[0]!, { tfs: ['60'], axes: { ...r.filters[0]!.axes, period: fixed(1) } })), 'RSI 1h: “RSI period” must be from 2 to 500.'],
    ['an ADX threshold of 0 below', 'lite', (r) => (addCard(r, 'adx'), (r.filters[1]!.axes.threshold = fixed(0))), '“ADX threshold” must be from 0.01 to 100.'],
    ['an ADX threshold of 0 above', 'lite', (r) => (addCard(r, 'adx'), Object.assign(r.filters[1]!, { above: true, axes: { ...r.filters[1]!.axes, threshold: fixed(0) } })), ''],
    ['an interval that is no multiple of the coin', 'pro', (r) => (r.filters[0]!.tfs = ['5']), 'SMA 5m: the filter timeframe must be no lower than the coin timeframe and a multiple of it'],
  ])('%s', (_, mode, change, text) => {
    i18n.global.locale.value = 'en';
    const req = form(change);
    const problem = formProblem(req, mode);
    expect(problem ? filterRangeProblemText(problem, req.interval) : '').toBe(text);
  });
});

describe('the full window', () => {
  it.each<[string, (r: SweepReq) => void, boolean]>([
    ['defaults', () => {}, false],
    ['leverage on a perpetual', (r) => (r.leverage = 3), true],
    ['leverage on spot', (r) => Object.assign(r, { symbol: 'spot:ETHUSDT', leverage: 3 }), false],
    ['reinvestment', (r) => (r.reinvest = true), true],
    ['the offset shape', (r) => (r.axes.grid_shape = 'offset'), true],
    ['a card on an interval of its own', (r) => (r.filters[0]!.tfs = [null, '60']), true],
  ])('is needed after a seed with %s', (_, change, pro) => {
    expect(needsPro(form(change))).toBe(pro);
  });
});
