// The report screen's one store: the setting under investigation and its
// editable form, the date window and deposit, the backtest run on the server
// with its polling, the first run kept for comparison, the candles under the
// price chart, and the Lab's view of the run. Every reply that may come late
// carries the generation it was asked under and is dropped when a newer open,
// run or candle load has begun since.

import { defineStore } from 'pinia';
import { computed, ref, shallowRef, watch } from 'vue';
import { invoke } from '../ipc';
import { t } from '../i18n';
import { daysAgo, dayWindow, today, windowProblem, type MsWindow } from '../lab/dayWindow';
import { errorText, refusalText, stageText } from '../lib/errors';
import { marketOf } from '../lib/symbols';
import {
  barLength,
  covers,
  displayChoices,
  extendedRange,
  firstLoadRange,
  focusRange,
  HEIKIN_ASHI_WARMUP,
  mergeColumns,
  nearLoaded,
  warmupBars,
  type MsRange,
} from '../report/candleWindows';
import { korrivaneProblem, korrivaneUnfinished, talvorProblem, talvorUnfinished, unfinishedText } from '../report/formChecks';
import {
  labIdentity,
  saveCombo,
  shareRecord,
  storedSim,
  storedWindow,
  type RanWith,
  type ReportSource,
  type Strategy,
} from '../report/labRecords';
import type { CandleColumns, ReportPayload, ReportStatus } from '../report/payload';
import { readReportReply } from '../report/reportReply';
import {
  defaultDeposit,
  korrivaneCoinConfig,
  korrivaneDefaults,
  korrivaneFromSavedParams,
  korrivaneSavedParams,
  type CandleType,
  type KorrivaneForm,
} from '../strategy/korrivaneForm';
import { canonicalText, isRecord, numberOf } from '../strategy/numbers';
import {
  adoptPreset,
  formNumbers,
  fromSavedParams,
  talvorDefaults,
  toCoinConfig,
  toSavedParams,
  type TalvorForm,
} from '../strategy/talvorForm';
import { parseTf } from '../strategy/timeframes';
import { useMarketStore } from './market';

export type { ReportSource } from '../report/labRecords';
export type ReportState = 'idle' | 'running' | 'done' | 'failed' | 'cancelled' | 'gone';
export type Lookup =
  | { state: 'idle' }
  | { state: 'checking' }
  | { state: 'present'; favoriteId: number }
  | { state: 'absent' }
  | { state: 'error'; message: string };

export const POLL_MS = 700;
export const BLANK_DAYS = 180;
export const MIN_WINDOW_DAYS = 2;

interface ExactWindow extends MsWindow {
  fromDay: string;
  toDay: string;
}

interface Baseline {
  form: TalvorForm;
  krForm: KorrivaneForm;
  deposit: string;
  fromDay: string;
  toDay: string;
  exactWindow: ExactWindow | null;
}

interface FirstReport {
  report: ReportPayload;
  ran: RanWith;
}

// Forms hold JSON values only; a copy must not share the store's proxies.
const copy = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;
// Two forms are the same when they would run the same: a field the user typed
// back to its number ("1" for 1) is no change.
function asRun(value: unknown): unknown {
  if (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))) return Number(value);
  if (Array.isArray(value)) return value.map(asRun);
  if (isRecord(value)) return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, asRun(v)]));
  return value;
}
const sameValue = (a: unknown, b: unknown) => canonicalText(asRun(a)) === canonicalText(asRun(b));

// A shared setting arrives from outside: it is read as saved settings are.
export interface SharedSetting {
  symbol: unknown;
  timeframe: unknown;
  optimization_period_days?: unknown;
  params?: unknown;
  window?: unknown;
  sim?: unknown;
}

export const useReportStore = defineStore('report', () => {
  const market = useMarketStore();

  const source = ref<ReportSource | null>(null);
  const form = ref<TalvorForm>(talvorDefaults());
  const krForm = ref<KorrivaneForm>(korrivaneDefaults());
  const baselineParams = ref<Record<string, unknown>>({});
  const fromDay = ref(today());
  const toDay = ref(today());
  const exactWindow = ref<ExactWindow | null>(null);
  const deposit = ref<string | number>('');
  const state = ref<ReportState>('idle');
  const stage = ref('');
  const pct = ref(0);
  const error = ref('');
  const report = shallowRef<ReportPayload | null>(null);
  const ranWith = ref<RanWith | null>(null);
  const reportId = ref<string | number | null>(null);
  const candles = shallowRef<CandleColumns | null>(null);
  const displayTf = ref('');
  const candlesError = ref('');
  const candlesLoading = ref(false);
  const candlesExtending = ref(false);
  const candlesEpoch = ref(0);
  const loadedRange = ref<MsRange | null>(null);
  const lookup = ref<Lookup>({ state: 'idle' });
  const saving = ref(false);
  const saveError = ref('');
  const baseline = ref<Baseline | null>(null);
  const first = shallowRef<FirstReport | null>(null);
  const firstShown = ref(false);

  let openGen = 0;
  let runGen = 0;
  let candleGen = 0;
  let pollTimer: ReturnType<typeof setTimeout> | undefined;
  let windowErrorText = '';
  let extendChain: Promise<void> = Promise.resolve();
  let extendFailed = false;

  const strategy = computed<Strategy>(() => (source.value?.strategy === 'korrivane' ? 'korrivane' : 'talvor'));
  const spot = computed(() => !!source.value && marketOf(source.value.symbol) === 'spot');
  const interval = computed(() => source.value?.interval ?? '');
  const activeForm = computed<TalvorForm | KorrivaneForm>(() => (strategy.value === 'korrivane' ? krForm.value : form.value));
  const depositValue = computed<number | null>(() => {
    if (spot.value) return null;
    const n = numberOf(deposit.value);
    return n !== null && n > 0 ? n : null;
  });

  const exactInEffect = computed(
    () => !!exactWindow.value && exactWindow.value.fromDay === fromDay.value && exactWindow.value.toDay === toDay.value,
  );
  const window = computed<MsWindow | null>(() => {
    const exact = exactWindow.value;
    if (exact && exactInEffect.value) return { from_ms: exact.from_ms, to_ms: exact.to_ms };
    return dayWindow(fromDay.value, toDay.value);
  });
  const windowIssue = computed(() =>
    exactInEffect.value ? '' : windowProblem(fromDay.value, toDay.value, MIN_WINDOW_DAYS),
  );
  const unfinished = computed(() =>
    strategy.value === 'korrivane' ? korrivaneUnfinished(krForm.value) : talvorUnfinished(form.value, interval.value || '15'),
  );
  const ranReinvest = computed(
    () => !!report.value && ranWith.value?.strategy === 'talvor' && (ranWith.value.form as TalvorForm).reinvest,
  );
  const dirty = computed(() => {
    const ran = ranWith.value;
    if (!ran) return false;
    if (!window.value) return true;
    return (
      !sameValue(ran.form, activeForm.value) ||
      ran.deposit !== depositValue.value ||
      !sameValue(ran.window, window.value)
    );
  });
  const canReset = computed(() => {
    const b = baseline.value;
    if (!b) return false;
    const changed =
      !sameValue(b.form, form.value) ||
      !sameValue(b.krForm, krForm.value) ||
      String(b.deposit) !== String(deposit.value) ||
      b.fromDay !== fromDay.value ||
      b.toDay !== toDay.value;
    return changed || (!!first.value && !firstShown.value);
  });
  const comparison = computed(() => (first.value && !firstShown.value ? first.value.report : null));
  const reportRange = computed<MsRange | null>(() =>
    report.value ? { from: report.value.from_ms, to: report.value.to_ms + 1 } : null,
  );
  const hasOlder = computed(() => !!loadedRange.value && !!reportRange.value && loadedRange.value.from > reportRange.value.from);
  const hasNewer = computed(() => !!loadedRange.value && !!reportRange.value && loadedRange.value.to < reportRange.value.to);
  const warmBars = computed(() => {
    const ran = ranWith.value;
    if (!ran || ran.strategy !== 'korrivane' || !report.value || displayTf.value !== report.value.interval) return 0;
    const kr = ran.form as KorrivaneForm;
    const period = numberOf(kr.kr_sma_period) ?? 0;
    if (period < 2) return 0;
    return warmupBars(kr.kr_line_type, period) + (kr.kr_candles === 'heikin_ashi' ? HEIKIN_ASHI_WARMUP : 0);
  });
  const canShare = computed(
    () =>
      state.value === 'done' &&
      !!report.value &&
      !dirty.value &&
      !ranReinvest.value &&
      ranWith.value?.strategy === 'talvor' &&
      (report.value.trades.length > 0 || !!report.value.open_at_end),
  );
  const choices = computed(() => (report.value ? displayChoices(report.value.interval, market.daemonVersion) : []));

  // A date problem that stopped a run goes away with the problem.
  watch(windowIssue, (issue) => {
    if (issue === '' && windowErrorText !== '' && error.value === windowErrorText) error.value = '';
    if (issue === '') windowErrorText = '';
  });

  function savedParamsOf(strategyName: Strategy, talvor: TalvorForm, kr: KorrivaneForm): Record<string, unknown> {
    return strategyName === 'korrivane'
      ? korrivaneSavedParams(kr)
      : toSavedParams(talvor, formNumbers(talvor), source.value?.interval);
  }

  function recomputeBaselineParams(): void {
    baselineParams.value = savedParamsOf(strategy.value, form.value, krForm.value);
  }

  // ---- opening ----

  function formsFor(src: ReportSource): void {
    if (src.strategy === 'korrivane') {
      const candlesKind: CandleType = src.candles === 'heikin_ashi' ? 'heikin_ashi' : 'japanese';
      const kr: KorrivaneForm = { ...korrivaneDefaults(), ...(src.blank ? {} : korrivaneFromSavedParams(src.params, candlesKind)) };
      if ((numberOf(kr.margin) ?? 0) <= 0) kr.margin = 100;
      if ((numberOf(kr.leverage) ?? 0) <= 0) kr.leverage = 1;
      krForm.value = kr;
      form.value = talvorDefaults();
      return;
    }
    let f = talvorDefaults();
    if (!src.blank) {
      f = { ...f, ...fromSavedParams(src.params) };
      // The form read from the saved keys is the preset here, so the choices
      // it made (shape, exit base) stand and only legacy pairs are merged.
      f = adoptPreset(f, { ...src.params, ...f });
    }
    if ((numberOf(f.margin) ?? 0) <= 0) f.margin = 1000;
    form.value = f;
    krForm.value = korrivaneDefaults();
  }

  function applyStored(windowValue: unknown, candleRange: unknown, simValue: unknown): void {
    const exact = storedWindow(windowValue, candleRange);
    if (exact) {
      exactWindow.value = exact;
      fromDay.value = exact.fromDay;
      toDay.value = exact.toDay;
    }
    const sim = storedSim(simValue);
    const params = source.value?.params ?? {};
    if (strategy.value === 'korrivane') {
      const ownLeverage = numberOf(params.kr_leverage) !== null;
      const ownMargin = (numberOf(params.kr_margin) ?? 0) > 0;
      if (sim.leverage !== null && !ownLeverage) krForm.value.leverage = sim.leverage;
      if (sim.margin !== null && !ownMargin) krForm.value.margin = sim.margin;
    } else {
      if (sim.leverage !== null) form.value.leverage = sim.leverage;
      if (sim.margin !== null && !((numberOf(params.dca_budget_usdt) ?? 0) > 0)) form.value.margin = sim.margin;
      if (sim.reinvest) form.value.reinvest = true;
      if (sim.deposit !== null) deposit.value = sim.deposit;
    }
    recomputeBaselineParams();
  }

  async function openFromLab(src: ReportSource): Promise<void> {
    close();
    const gen = ++openGen;
    source.value = { ...src, params: isRecord(src.params) ? src.params : {} };
    deposit.value = '';
    formsFor(source.value);
    recomputeBaselineParams();
    fromDay.value = daysAgo(src.days);
    toDay.value = today();
    exactWindow.value = null;

    if (src.shared) {
      applyStored(src.shared.window, null, src.shared.sim);
      const sharedDeposit = storedSim(src.shared.sim).deposit;
      if (sharedDeposit !== null) deposit.value = sharedDeposit;
    } else if (src.favoriteId !== undefined) {
      try {
        const stored = await invoke<unknown>('lab_report_get', { favoriteId: src.favoriteId });
        if (gen !== openGen) return;
        if (isRecord(stored)) {
          const inner = isRecord(stored.report) ? stored.report : {};
          applyStored(inner.window, stored.candle_range, inner.sim);
        }
      } catch {
        // Without its stored report the setting opens on its own days.
        if (gen !== openGen) return;
      }
    }
    if (strategy.value === 'korrivane') deposit.value = defaultDeposit(numberOf(krForm.value.margin) ?? 100);
    baseline.value = {
      form: copy(form.value),
      krForm: copy(krForm.value),
      deposit: String(deposit.value),
      fromDay: fromDay.value,
      toDay: toDay.value,
      exactWindow: copy(exactWindow.value as ExactWindow | null),
    };
    await run();
  }

  // A setting shared by another user. Its timeframe must be one this build
  // knows; the caller shows the refusal.
  async function openFromShare(shared: SharedSetting): Promise<void> {
    const tf = parseTf(shared.timeframe);
    if (tf === null) throw new Error(t('report.share_unknown_tf'));
    const days = numberOf(shared.optimization_period_days);
    await openFromLab({
      strategy: 'talvor',
      symbol: typeof shared.symbol === 'string' ? shared.symbol : '',
      interval: tf,
      days: days !== null && days > 0 ? days : BLANK_DAYS,
      params: isRecord(shared.params) ? shared.params : {},
      shared: { window: shared.window, sim: shared.sim },
    });
  }

  async function openNew(src: Omit<ReportSource, 'params' | 'days'>): Promise<void> {
    await openFromLab({ ...src, params: {}, days: BLANK_DAYS, blank: true });
  }

  // ---- running ----

  function problemBeforeRun(): string {
    const missing = unfinishedText(unfinished.value);
    if (missing) return missing;
    if (strategy.value === 'talvor' && spot.value) form.value.leverage = 1;
    const budget = numberOf(activeForm.value.margin) ?? 0;
    if (budget <= 0) return t('report.run.budget_zero');
    const problem = strategy.value === 'korrivane' ? korrivaneProblem(krForm.value) : talvorProblem(form.value, interval.value || '15');
    if (problem) return problem;
    if (depositValue.value !== null && depositValue.value < budget) return t('report.run.deposit_below');
    return '';
  }

  function stopPolling(): void {
    clearTimeout(pollTimer);
    pollTimer = undefined;
  }

  function cancelOnServer(): void {
    if (state.value === 'running' && reportId.value !== null) {
      invoke('daemon_report_cancel', { id: reportId.value }).catch(() => {
        // The run is abandoned either way; the server drops it in time.
      });
    }
  }

  async function run(): Promise<void> {
    const src = source.value;
    if (!src) return;
    error.value = '';
    const problem = problemBeforeRun();
    if (problem) {
      error.value = problem;
      return;
    }
    const win = window.value;
    if (!win || windowIssue.value) {
      error.value = windowIssue.value || t('report.run.check_dates');
      windowErrorText = error.value;
      return;
    }
    stopPolling();
    cancelOnServer();
    const gen = ++runGen;

    const strategyName = strategy.value;
    const ranForm = copy(activeForm.value);
    const config =
      strategyName === 'korrivane'
        ? { ...korrivaneCoinConfig(ranForm as KorrivaneForm, src.symbol), interval: src.interval }
        : { ...toCoinConfig(ranForm as TalvorForm, formNumbers(ranForm as TalvorForm), src.symbol), interval: src.interval };
    const ran: RanWith = {
      strategy: strategyName,
      form: ranForm,
      deposit: depositValue.value,
      window: { ...win },
      cabinet: savedParamsOf(strategyName, form.value, krForm.value),
    };

    state.value = 'running';
    stage.value = t('report.queueing');
    pct.value = 0;
    reportId.value = null;
    try {
      const ticket = await invoke<{ report_id: string | number }>('daemon_report_start', {
        request: { config, from_ms: win.from_ms, to_ms: win.to_ms, deposit: depositValue.value },
      });
      if (gen !== runGen) return;
      reportId.value = ticket.report_id;
      await poll(gen, ran);
    } catch (e) {
      if (gen !== runGen) return;
      state.value = 'failed';
      error.value = errorText(e);
    }
  }

  async function poll(gen: number, ran: RanWith): Promise<void> {
    let status: ReportStatus;
    try {
      status = await invoke<ReportStatus>('daemon_report_get', { id: reportId.value }, readReportReply);
    } catch (e) {
      if (gen !== runGen) return;
      state.value = 'failed';
      error.value = errorText(e);
      return;
    }
    if (gen !== runGen) return;
    switch (status.state) {
      case 'running':
        stage.value = stageText(status.stage_code, null, status.stage);
        pct.value = status.pct;
        pollTimer = setTimeout(() => void poll(gen, ran), POLL_MS);
        return;
      case 'done':
        finish(status.report, ran);
        return;
      case 'failed':
        state.value = 'failed';
        error.value = refusalText(status.refusal, status.error) || t('report.run.failed');
        return;
      case 'cancelled':
        state.value = 'cancelled';
        return;
      case 'gone':
        state.value = 'gone';
        error.value = t('report.run.gone');
        return;
      default:
        // A state this build does not know: the run is over without a result.
        state.value = 'failed';
        error.value = t('report.run.failed');
    }
  }

  function matchesBaseline(ran: RanWith): boolean {
    const b = baseline.value;
    if (!b) return false;
    const baseForm = ran.strategy === 'korrivane' ? b.krForm : b.form;
    const baseWindow =
      b.exactWindow ? { from_ms: b.exactWindow.from_ms, to_ms: b.exactWindow.to_ms } : dayWindow(b.fromDay, b.toDay);
    const baseDeposit = spot.value ? null : numberOf(b.deposit);
    return (
      sameValue(ran.form, baseForm) &&
      ran.deposit === (baseDeposit !== null && baseDeposit > 0 ? baseDeposit : null) &&
      sameValue(ran.window, baseWindow)
    );
  }

  function finish(payload: ReportPayload, ran: RanWith): void {
    report.value = payload;
    ranWith.value = ran;
    state.value = 'done';
    if (!first.value && matchesBaseline(ran)) first.value = { report: payload, ran };
    firstShown.value = first.value?.report === payload;
    candles.value = null;
    void loadCandles(payload.interval);
    void lookUp();
  }

  function cancel(): void {
    stopPolling();
    cancelOnServer();
    runGen++;
    if (state.value === 'running') state.value = report.value ? 'done' : 'cancelled';
  }

  function clearResults(): void {
    report.value = null;
    ranWith.value = null;
    candles.value = null;
    candleGen++;
    loadedRange.value = null;
    candlesError.value = '';
    candlesLoading.value = false;
    candlesExtending.value = false;
    displayTf.value = '';
    lookup.value = { state: 'idle' };
    saving.value = false;
    saveError.value = '';
  }

  function close(): void {
    cancel();
    openGen++;
    source.value = null;
    state.value = 'idle';
    error.value = '';
    reportId.value = null;
    exactWindow.value = null;
    baseline.value = null;
    first.value = null;
    firstShown.value = false;
    windowErrorText = '';
    clearResults();
  }

  function reset(): void {
    const b = baseline.value;
    if (!b || !source.value) return;
    cancel();
    form.value = copy(b.form);
    krForm.value = copy(b.krForm);
    deposit.value = b.deposit;
    fromDay.value = b.fromDay;
    toDay.value = b.toDay;
    exactWindow.value = copy(b.exactWindow);
    error.value = '';
    saveError.value = '';
    const kept = first.value;
    if (!kept) return;
    const tf = displayChoices(kept.report.interval, market.daemonVersion).includes(displayTf.value as never)
      ? displayTf.value
      : kept.report.interval;
    report.value = kept.report;
    ranWith.value = kept.ran;
    firstShown.value = true;
    state.value = 'done';
    void loadCandles(tf);
    void lookUp();
  }

  // ---- candles ----

  async function fetchCandles(tf: string, range: MsRange): Promise<CandleColumns> {
    const r = report.value!;
    return invoke<CandleColumns>('daemon_backtest_candles', {
      symbol: r.symbol,
      interval: r.interval,
      fromMs: range.from,
      toMs: range.to - 1,
      display: tf,
    });
  }

  async function loadRange(tf: string, range: MsRange): Promise<void> {
    const gen = ++candleGen;
    displayTf.value = tf;
    candlesError.value = '';
    candlesLoading.value = true;
    candlesExtending.value = false;
    extendFailed = false;
    extendChain = Promise.resolve();
    try {
      const columns = await fetchCandles(tf, range);
      if (gen !== candleGen) return;
      candles.value = columns;
      loadedRange.value = range;
      candlesEpoch.value++;
    } catch (e) {
      if (gen !== candleGen) return;
      candlesError.value = errorText(e);
    } finally {
      if (gen === candleGen) candlesLoading.value = false;
    }
  }

  async function loadCandles(tf: string): Promise<void> {
    const range = reportRange.value;
    if (!range) return;
    displayTf.value = tf;
    await loadRange(tf, firstLoadRange(range, barLength(tf), warmBars.value));
  }

  // Brings the loaded candles out to `wanted`, asking only for what is missing
  // on either side. Extends run one after another.
  function extendTo(wanted: MsRange): Promise<void> {
    const gen = candleGen;
    const step = async () => {
      const loaded = loadedRange.value;
      if (gen !== candleGen || extendFailed || !loaded || !candles.value) return;
      const tf = displayTf.value;
      candlesExtending.value = true;
      try {
        let columns = candles.value;
        if (wanted.from < loaded.from) {
          const older = await fetchCandles(tf, { from: wanted.from, to: loaded.from });
          if (gen !== candleGen) return;
          columns = mergeColumns(older, columns);
        }
        if (wanted.to > loaded.to) {
          const newer = await fetchCandles(tf, { from: loaded.to, to: wanted.to });
          if (gen !== candleGen) return;
          columns = mergeColumns(columns, newer);
        }
        candles.value = columns;
        loadedRange.value = { from: Math.min(wanted.from, loaded.from), to: Math.max(wanted.to, loaded.to) };
      } catch (e) {
        if (gen !== candleGen) return;
        extendFailed = true;
        candlesError.value = errorText(e);
      } finally {
        if (gen === candleGen) candlesExtending.value = false;
      }
    };
    extendChain = extendChain.then(step);
    return extendChain;
  }

  function extendCandles(side: 'older' | 'newer'): Promise<void> {
    const range = reportRange.value;
    const loaded = loadedRange.value;
    if (!range || !loaded || candlesLoading.value || candlesExtending.value || extendFailed) return Promise.resolve();
    const next = extendedRange(range, loaded, barLength(displayTf.value), side);
    return next ? extendTo(next) : Promise.resolve();
  }

  // The candles around a trade the user picked in the table.
  function showCandles(from: number, to: number): Promise<void> {
    const range = reportRange.value;
    if (!range) return Promise.resolve();
    const bar = barLength(displayTf.value);
    const wanted = focusRange(range, from, to, bar, warmBars.value);
    const loaded = loadedRange.value;
    if (loaded && covers(loaded, wanted)) return Promise.resolve();
    if (loaded && nearLoaded(loaded, wanted, bar)) return extendTo(wanted);
    return loadRange(displayTf.value, wanted);
  }

  // ---- the Lab ----

  async function lookUp(): Promise<void> {
    const ran = ranWith.value;
    const shown = report.value;
    const src = source.value;
    if (!ran || !shown || !src) return;
    const gen = runGen;
    lookup.value = { state: 'checking' };
    try {
      const found = await invoke<{ favorite_id: number | null }>('lab_lookup', {
        identity: labIdentity(ran, shown, baselineParams.value, src),
      });
      if (gen !== runGen) return;
      lookup.value = typeof found?.favorite_id === 'number' ? { state: 'present', favoriteId: found.favorite_id } : { state: 'absent' };
    } catch (e) {
      if (gen !== runGen) return;
      lookup.value = { state: 'error', message: errorText(e) };
    }
  }

  async function save(): Promise<boolean> {
    const ran = ranWith.value;
    const shown = report.value;
    const src = source.value;
    if (!ran || !shown || !src || dirty.value || ranReinvest.value) return false;
    saving.value = true;
    saveError.value = '';
    try {
      const identity = labIdentity(ran, shown, baselineParams.value, src);
      const saved = await invoke<{ favorite_id: number }>('lab_save', { combo: saveCombo(identity, ran, shown, src) });
      lookup.value = { state: 'present', favoriteId: saved.favorite_id };
      return true;
    } catch (e) {
      saveError.value = errorText(e);
      return false;
    } finally {
      saving.value = false;
    }
  }

  function shareSetting() {
    const ran = ranWith.value;
    const shown = report.value;
    const src = source.value;
    if (!canShare.value || !ran || !shown || !src) return null;
    return shareRecord(labIdentity(ran, shown, baselineParams.value, src), ran);
  }

  return {
    source,
    strategy,
    form,
    krForm,
    activeForm,
    baselineParams,
    fromDay,
    toDay,
    exactWindow,
    exactInEffect,
    deposit,
    depositValue,
    spot,
    state,
    stage,
    pct,
    error,
    report,
    ranWith,
    reportId,
    candles,
    displayTf,
    candlesError,
    candlesLoading,
    candlesExtending,
    candlesEpoch,
    loadedRange,
    lookup,
    saving,
    saveError,
    window,
    windowIssue,
    unfinished,
    ranReinvest,
    dirty,
    canReset,
    comparison,
    hasOlder,
    hasNewer,
    warmBars,
    canShare,
    choices,
    openFromLab,
    openFromShare,
    openNew,
    run,
    cancel,
    close,
    reset,
    loadCandles,
    extendCandles,
    showCandles,
    save,
    shareSetting,
  };
});
