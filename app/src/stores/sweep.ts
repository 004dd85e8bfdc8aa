// The interface's one view of the server's lab jobs: the job list with its
// live progress, the result rows of the job whose results are open, and the
// outcome of the open calculator job. Lab screens call job commands only here.

import { defineStore } from 'pinia';
import { onScopeDispose, ref, shallowReactive, shallowRef } from 'vue';
import { errorText } from '../lib/errors';
import { invoke, listen } from '../ipc';

export const jobsPageSize = 50;
// The share of the window the sweep forms hold back to check a result on.
export const defaultHoldoutPct = 10;

export type JobKind = 'sweep' | 'sweep_korrivane' | 'calc';
export type JobStatus = 'queued' | 'running' | 'done' | 'failed' | 'cancelled' | 'interrupted';

export interface JobView {
  id: number;
  kind: JobKind;
  status: JobStatus;
  progress: number;
  stage: string;
  stage_code?: string | null;
  stage_params?: Record<string, unknown> | null;
  created_ms?: number;
  params_json?: string;
  [key: string]: unknown;
}

interface JobsResponse {
  jobs?: JobView[];
  has_more?: boolean;
}

export interface JobEvent {
  id: number;
  status: JobStatus;
  progress: number;
  stage: string;
  stage_code?: string | null;
  stage_params?: Record<string, unknown> | null;
}

export type RowView = Record<string, unknown>;
export type TargetSet = { price_pct: number; size_pct: number }[];

interface RowsPage {
  rows: RowView[];
  filtered: number;
  total: number;
  target_sets?: TargetSet[];
}

// The page request of a job's rows.
export interface RowsQuery {
  offset: number;
  limit: number;
  sort?: string;
  desc?: boolean;
  only_profitable?: boolean;
  only_passed?: boolean;
  min_trades?: number;
  ranges?: { field: string; min?: number; max?: number }[];
}

export const useSweepStore = defineStore('sweep', () => {
  const jobs = ref<JobView[]>([]);
  const jobsHasMore = ref(false);
  const loadingJobs = ref(false);
  const openedJob = ref<number | null>(null);
  // A query's rows are one list, replaced by its first page and grown in
  // place by the next ones: copying a hundred thousand rows for each page of a
  // hundred would cost more than a frame. The list is watched for its length
  // and places only, never wrapping its rows in reactive proxies.
  const rows = shallowRef<RowView[]>(shallowReactive([]));
  const rowsJob = ref<number | null>(null);
  const filtered = ref(0);
  const total = ref(0);
  const loadingRows = ref(false);
  const loadingMore = ref(false);
  const rowsGen = ref(0);
  const korrivaneRows = shallowRef<RowView[]>(shallowReactive([]));
  const korrivaneSets = ref<TargetSet[]>([]);
  const calcOutcome = ref<Record<string, unknown> | null>(null);
  const calcJob = ref<number | null>(null);
  const loadingCalc = ref(false);
  // Why the open calculator outcome could not be read, so its view shows the
  // failure rather than an outcome that merely has not come yet.
  const calcError = ref('');
  const error = ref('');
  const bound = ref(false);

  // Once per session. A job the list does not hold yet (started elsewhere, or
  // on another device) brings a refresh.
  let unlisten: (() => void) | null = null;
  onScopeDispose(() => unlisten?.());
  function bind() {
    if (bound.value) return;
    bound.value = true;
    unlisten = listen<JobEvent>('live://job', (event) => {
      const job = jobs.value.find((j) => j.id === event.id);
      if (!job) {
        void refresh();
        return;
      }
      job.status = event.status;
      job.progress = event.progress;
      job.stage = event.stage;
      job.stage_code = event.stage_code ?? null;
      job.stage_params = event.stage_params ?? null;
    });
  }

  // The newest jobs, as many as are loaded now, so the pages the user
  // scrolled to stay.
  async function refresh() {
    try {
      const reply = await invoke<JobsResponse>('daemon_jobs', { limit: Math.max(jobsPageSize, jobs.value.length) });
      jobs.value = reply.jobs ?? [];
      jobsHasMore.value = reply.has_more ?? false;
      error.value = '';
    } catch (failure) {
      error.value = errorText(failure);
    }
  }

  async function loadMoreJobs() {
    if (loadingJobs.value || !jobsHasMore.value || jobs.value.length === 0) return;
    const last = jobs.value[jobs.value.length - 1]!.id;
    loadingJobs.value = true;
    try {
      const reply = await invoke<JobsResponse>('daemon_jobs', { before: last, limit: jobsPageSize });
      // A refresh that replaced the list meanwhile makes this page belong elsewhere.
      if (jobs.value[jobs.value.length - 1]?.id !== last) return;
      jobs.value.push(...(reply.jobs ?? []));
      jobsHasMore.value = reply.has_more ?? false;
      error.value = '';
    } catch (failure) {
      error.value = errorText(failure);
    } finally {
      loadingJobs.value = false;
    }
  }

  async function startJob(command: string, request: unknown): Promise<number> {
    const created = await invoke<{ id: number }>(command, { request });
    await refresh();
    return created.id;
  }
  const start = (request: unknown) => startJob('daemon_sweep_start', request);
  const startKorrivane = (request: unknown) => startJob('daemon_sweep_korrivane', request);
  const startCalc = (request: unknown) => startJob('daemon_calc_start', request);

  // Rows of one job; of overlapping requests (a new sort while a page is on
  // its way) only the latest lands.
  async function loadPage(command: string, list: typeof rows, id: number, query: RowsQuery, append: boolean) {
    append = append && rowsJob.value === id;
    if (rowsJob.value !== id) {
      list.value = shallowReactive([]);
      filtered.value = 0;
      total.value = 0;
    }
    const gen = ++rowsGen.value;
    if (append) loadingMore.value = true;
    else loadingRows.value = true;
    error.value = '';
    try {
      const page = await invoke<RowsPage>(command, { id, query });
      if (gen !== rowsGen.value) return;
      if (append) list.value.push(...page.rows);
      else list.value = shallowReactive(page.rows);
      filtered.value = page.filtered;
      total.value = page.total;
      openedJob.value = id;
      rowsJob.value = id;
      if (page.target_sets) korrivaneSets.value = page.target_sets;
    } catch (failure) {
      if (gen !== rowsGen.value) return;
      error.value = errorText(failure);
      if (!append) {
        list.value = shallowReactive([]);
        filtered.value = 0;
        total.value = 0;
        rowsJob.value = null;
      }
    } finally {
      if (gen === rowsGen.value) {
        loadingRows.value = false;
        loadingMore.value = false;
      }
    }
  }

  const loadRows = (id: number, query: RowsQuery, options: { append?: boolean } = {}) =>
    loadPage('daemon_sweep_rows', rows, id, query, options.append ?? false);
  const loadKorrivaneRows = (id: number, query: RowsQuery, options: { append?: boolean } = {}) =>
    loadPage('daemon_korrivane_rows', korrivaneRows, id, query, options.append ?? false);

  async function loadCalcResult(id: number) {
    if (calcJob.value !== id) {
      calcOutcome.value = null;
      calcJob.value = id;
    }
    calcError.value = '';
    loadingCalc.value = true;
    try {
      const outcome = await invoke<Record<string, unknown>>('daemon_calc_result', { id });
      if (calcJob.value !== id) return;
      calcOutcome.value = outcome;
      openedJob.value = id;
      error.value = '';
    } catch (failure) {
      if (calcJob.value !== id) return;
      calcOutcome.value = null;
      error.value = errorText(failure);
      calcError.value = error.value;
    } finally {
      if (calcJob.value === id) loadingCalc.value = false;
    }
  }

  // Runs a command on one job; a failure shows and ends the action.
  async function onJob(command: string, id: number): Promise<boolean> {
    try {
      await invoke(command, { id });
      return true;
    } catch (failure) {
      error.value = errorText(failure);
      return false;
    }
  }

  async function cancel(id: number) {
    if (await onJob('daemon_job_cancel', id)) await refresh();
  }

  async function remove(id: number) {
    if (!(await onJob('daemon_job_delete', id))) return;
    if (openedJob.value === id) {
      openedJob.value = null;
      rowsJob.value = null;
      calcJob.value = null;
      calcOutcome.value = null;
      rows.value = shallowReactive([]);
      korrivaneRows.value = shallowReactive([]);
      korrivaneSets.value = [];
      filtered.value = 0;
      total.value = 0;
    }
    await refresh();
  }

  return {
    jobs,
    jobsHasMore,
    loadingJobs,
    openedJob,
    rows,
    rowsJob,
    filtered,
    total,
    loadingRows,
    loadingMore,
    rowsGen,
    korrivaneRows,
    korrivaneSets,
    calcOutcome,
    calcJob,
    loadingCalc,
    calcError,
    error,
    bound,
    bind,
    refresh,
    loadMoreJobs,
    start,
    startKorrivane,
    startCalc,
    loadRows,
    loadKorrivaneRows,
    loadCalcResult,
    cancel,
    remove,
  };
});
