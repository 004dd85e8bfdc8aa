// Every configuration the strategy conversions build, read by the backend's
// own readers the way a command reads its argument: it must be accepted, and
// written back it must say what the interface sent.

import { spawnSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { writeAxesEntry, type SweepFilter } from './axesEntry';
import { writeEntry } from './entry';
import { newFilter, type FormFilter } from './filters';
import { korrivaneCoinConfig, korrivaneDefaults, korrivaneFromSavedParams, type KorrivaneForm } from './korrivaneForm';
import { adoptPreset, formNumbers, fromSavedParams, talvorDefaults, toCoinConfig, toSavedParams, type TalvorForm } from './talvorForm';
import { TF_IDS } from './timeframes';

interface Answer {
  ok: boolean;
  error?: string;
  written?: Record<string, unknown>;
  combinations?: number;
}

// One run of the checker for all requests of a table.
function backendReads(record: string, values: unknown[]): Answer[] {
  const checker = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env
    .TALVOR_RECORD_CHECK;
  if (!checker) throw new Error('TALVOR_RECORD_CHECK names no checker: run this through ctest');
  const input = values.map((value) => JSON.stringify({ record, value })).join('\n') + '\n';
  const run = spawnSync(checker, { input, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the checker failed: ${run.stderr}`);
  return run.stdout.trim().split('\n').map((line) => JSON.parse(line) as Answer);
}

const talvor = (fields: Partial<TalvorForm>): TalvorForm => ({ ...talvorDefaults(), ...fields });
const talvorConfig = (form: TalvorForm, interval = '15') => ({ ...toCoinConfig(form, formNumbers(form), 'BTCUSDT'), interval });
const allKinds = (extra: (k: FormFilter) => Partial<FormFilter> = () => ({})): FormFilter[] =>
  (['rsi', 'macd', 'stoch', 'sma', 'roc', 'atr_pct', 'dump', 'turtle'] as const).map((k) => {
    const f = newFilter(k);
    return { ...f, ...extra(f) };
  });

const talvorForms: [string, TalvorForm][] = [
  ['the defaults', talvorDefaults()],
  ['no filters', talvor({ filters: [] })],
  ['every slot kind', talvor({ filters: allKinds().filter((f) => f.kind !== 'turtle'), margin: 100 })],
  ['every kind in the list form', talvor({ filters: allKinds(), margin: 100 })],
  ['own intervals and directions', talvor({ filters: [{ ...newFilter('rsi'), tf: '60' }, { ...newFilter('atr_pct'), above: true }, { ...newFilter('adx'), tf: 'D', above: true }, { ...newFilter('dump'), tf: '1' }] })],
  ['two RSI filters', talvor({ filters: [newFilter('rsi'), { ...newFilter('rsi'), period: 7, entry_below: 25 }] })],
  ['a trailing exit from the average, offset grid', talvor({ exit_mode: 'trailing', exit_base: 'average', grid_shape: 'offset', log_coef: 1.3, orders: 12 })],
  ['reinvesting a typed share', talvor({ reinvest: true, reinvest_pct: '55.5', margin: '250', leverage: '5' })],
  ['a saved setting adopted', adoptPreset({ ...talvorDefaults(), ...fromSavedParams(toSavedParams(talvor({ filters: allKinds() }), formNumbers(talvor({})), '15')) }, { adx_period: 14, adx_threshold: 20 })],
];

const korrivane = (fields: Partial<KorrivaneForm>): KorrivaneForm => ({ ...korrivaneDefaults(), ...fields });
const korrivaneForms: [string, KorrivaneForm][] = [
  ['the defaults', korrivaneDefaults()],
  ['targets, HMA, long only, any signal', korrivane({ margin: 100, leverage: 3, kr_line_type: 'hma', kr_sides: 'long_only', kr_first_entry: 'any_signal', kr_candles: 'japanese', kr_targets: [{ price_pct: 1.5, size_pct: 30 }, { price_pct: 3, size_pct: '70' }] })],
  ['a saved setting read back', korrivane(korrivaneFromSavedParams({ sma_period: 100, band_pct: 0.4, stop_pct: 2, kr_sides: 'short_only', kr_margin: 50, kr_leverage: 2 }, 'heikin_ashi'))],
];

describe('coin configurations the backend reads as sent', () => {
  it.each(talvorForms)('Talvor: %s', (_, form) => {
    const sent = talvorConfig(form);
    const [answer] = backendReads('CoinConfig', [sent]);
    expect(answer).toEqual({ ok: true, written: sent });
  });

  it('Talvor defaults on every interval', () => {
    const sent = TF_IDS.map((tf) => talvorConfig(talvorDefaults(), tf));
    expect(backendReads('CoinConfig', sent)).toEqual(sent.map((written) => ({ ok: true, written })));
  });

  it.each(korrivaneForms)('Korrivane: %s', (_, form) => {
    const sent = { ...korrivaneCoinConfig(form, 'ETHUSDT'), interval: '60' };
    const [answer] = backendReads('CoinConfig', [sent]);
    // The backend leaves out an empty target list and adds the reinvestment it
    // defaults, which Korrivane coins do not use.
    const { targets, ...block } = sent.korrivane;
    const expected = { ...sent, korrivane: targets.length > 0 ? sent.korrivane : block, reinvest: false, reinvest_pct: 100 };
    expect(answer).toEqual({ ok: true, written: expected });
  });

  it('entry filters alone, in both forms', () => {
    const sent = talvorForms.map(([, form]) => writeEntry(form.filters));
    expect(backendReads('EntryFilters', sent)).toEqual(sent.map((written) => ({ ok: true, written })));
  });
});

describe('sweep entry axes the backend reads as sent', () => {
  const range = (min: number, max: number, step: number) => ({ min, max, step });
  const axes = (entry: unknown) => ({
    rsi_period: range(14, 14, 1),
    rsi_entry: range(30, 30, 1),
    tp_pct: range(1, 1, 1),
    orders: range(5, 5, 1),
    coverage_pct: range(10, 10, 1),
    multiplier_pct: range(0, 0, 1),
    log_coef: range(1, 1, 1),
    entry,
  });
  const sweep = (kind: SweepFilter['kind'], tfs: SweepFilter['tfs'], above?: true): SweepFilter => ({
    kind,
    tfs,
    axes: {},
    ...(above ? { above } : {}),
  });

  it.each<[string, SweepFilter[], number]>([
    ['slots at their defaults', [sweep('rsi', [null]), sweep('sma', [null])], 1],
    ['intervals of their own', [sweep('rsi', [null, '60', 'D']), sweep('dump', ['1', '5'])], 6],
    ['no interval at all is the coin interval', [sweep('rsi', []), sweep('rsi', [])], 1],
    ['list-only kinds above', [sweep('turtle', [null]), sweep('adx', ['240'], true), sweep('atr_pct', [null], true)], 1],
    ['ranges that walk', [{ kind: 'rsi', tfs: [null], axes: { period: range(7, 21, 7), entry: range(20, 30, 5) } }], 9],
  ])('%s', (_, filters, combinations) => {
    const entry = writeAxesEntry(filters);
    const [answer] = backendReads('TalvorAxes', [axes(entry)]);
    expect(answer!.ok).toBe(true);
    expect(answer!.written!.entry).toEqual(entry);
    expect(answer!.combinations).toBe(combinations);
  });
});
