import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { computed } from 'vue';
import { settle, useBridge } from '../testing/bridge';
import { useSweepStore, type JobView } from './sweep';

const bridge = useBridge();
let store: ReturnType<typeof useSweepStore>;
beforeEach(() => {
  setActivePinia(createPinia());
  store = useSweepStore();
});
afterEach(() => store.$dispose());

const job = (id: number, extra: Partial<JobView> = {}): JobView => ({
  id,
  kind: 'sweep',
  status: 'running',
  progress: 10,
  stage: 'перебор',
  stage_code: null,
  stage_params: null,
  ...extra,
});
const jobs = (from: number, count: number) => Array.from({ length: count }, (_, i) => job(from - i));
const query = { offset: 0, limit: 100, sort: 'net_profit', desc: true };
const failure = { code: 'job_not_found', message: 'задача не найдена' };

describe('job list', () => {
  it.each([
    [10, 50],
    [130, 130],
  ])('with %i jobs loaded a refresh asks for %i', async (loaded, limit) => {
    store.jobs = jobs(1000, loaded);
    const refreshing = store.refresh();
    await bridge.current.resolve(bridge.current.of('daemon_jobs')[0]!, { jobs: jobs(2000, 3), has_more: true });
    await refreshing;
    expect(bridge.current.of('daemon_jobs')[0]!.args).toEqual({ limit });
    expect(store.jobs.map((j) => j.id)).toEqual([2000, 1999, 1998]);
    expect(store.jobsHasMore).toBe(true);
  });

  it('reads a reply without its lists as empty, and clears the last error', async () => {
    store.error = 'old';
    bridge.current.answer('daemon_jobs', () => ({}));
    await store.refresh();
    expect([store.jobs, store.jobsHasMore, store.error]).toEqual([[], false, '']);
  });

  it('keeps the list and shows the failure', async () => {
    store.jobs = jobs(5, 2);
    bridge.current.answer('daemon_jobs', () => {
      throw failure;
    });
    await store.refresh();
    expect(store.jobs).toHaveLength(2);
    expect(store.error).toBe('задача не найдена');
  });

  it('appends the next older page once at a time', async () => {
    store.jobs = jobs(100, 50);
    store.jobsHasMore = true;
    const loading = store.loadMoreJobs();
    expect(store.loadingJobs).toBe(true);
    await store.loadMoreJobs();
    const asked = bridge.current.of('daemon_jobs');
    expect(asked.map((c) => c.args)).toEqual([{ before: 51, limit: 50 }]);
    await bridge.current.resolve(asked[0]!, { jobs: jobs(50, 2), has_more: false });
    await loading;
    expect(store.jobs.map((j) => j.id).slice(-3)).toEqual([51, 50, 49]);
    expect([store.jobsHasMore, store.loadingJobs]).toEqual([false, false]);
  });

  it.each([
    ['nothing more on the server', { jobs: jobs(100, 5), jobsHasMore: false }],
    ['an empty list', { jobs: [], jobsHasMore: true }],
  ])('asks for no older page with %s', async (_, state) => {
    Object.assign(store, state);
    await store.loadMoreJobs();
    expect(bridge.current.calls).toEqual([]);
  });

  it('keeps the list and can ask again when an older page fails', async () => {
    store.jobs = jobs(100, 50);
    store.jobsHasMore = true;
    bridge.current.answer('daemon_jobs', () => {
      throw failure;
    });
    await store.loadMoreJobs();
    expect([store.jobs.length, store.jobsHasMore, store.loadingJobs, store.error]).toEqual([50, true, false, 'задача не найдена']);
    bridge.current.answer('daemon_jobs', () => ({ jobs: jobs(50, 1) }));
    await store.loadMoreJobs();
    expect([store.jobs.length, store.jobsHasMore, store.error]).toEqual([51, false, '']);
  });

  it('drops an older page when a refresh replaced the list meanwhile', async () => {
    store.jobs = jobs(100, 50);
    store.jobsHasMore = true;
    const older = store.loadMoreJobs();
    const refreshing = store.refresh();
    const [page, newest] = bridge.current.of('daemon_jobs');
    await bridge.current.resolve(newest!, { jobs: jobs(101, 50), has_more: true });
    await bridge.current.resolve(page!, { jobs: jobs(50, 50), has_more: true });
    await Promise.all([older, refreshing]);
    expect(store.jobs.map((j) => j.id)).toEqual(jobs(101, 50).map((j) => j.id));
    expect(store.loadingJobs).toBe(false);
  });
});

describe('live progress', () => {
  it('updates a loaded job from its event', () => {
    store.jobs = [job(7, { stage_code: 'sweeping', stage_params: { done: 1, total: 9 } }), job(8)];
    store.bind();
    bridge.current.emit('live://job', { id: 7, status: 'done', progress: 100, stage: 'готово' });
    expect(store.jobs[0]).toEqual(job(7, { status: 'done', progress: 100, stage: 'готово' }));
    expect(store.jobs[1]).toEqual(job(8));
    expect(bridge.current.calls).toEqual([]);
  });

  it('takes the stage code and its parameters an event carries', () => {
    store.jobs = [job(7)];
    store.bind();
    const stage = { stage_code: 'sweeping', stage_params: { done: 40, total: 90 } };
    bridge.current.emit('live://job', { id: 7, status: 'running', progress: 44, stage: 'перебор', ...stage });
    expect(store.jobs[0]).toEqual(job(7, { progress: 44, ...stage }));
  });

  it('refreshes once for a job it does not hold, however often bound', async () => {
    store.jobs = [job(7)];
    store.bind();
    store.bind();
    bridge.current.answer('daemon_jobs', () => ({ jobs: [job(9), job(7)] }));
    bridge.current.emit('live://job', { id: 9, status: 'queued', progress: 0, stage: '' });
    expect(store.jobs).toEqual([job(7)]);
    await settle();
    expect(bridge.current.of('daemon_jobs')).toHaveLength(1);
    expect(store.jobs.map((j) => j.id)).toEqual([9, 7]);
  });
});

describe('starting jobs', () => {
  it.each([
    ['start', 'daemon_sweep_start'],
    ['startKorrivane', 'daemon_sweep_korrivane'],
    ['startCalc', 'daemon_calc_start'],
  ] as const)('%s sends the request, refreshes and gives the new id', async (action, command) => {
    bridge.current.answer(command, () => ({ id: 42 }));
    bridge.current.answer('daemon_jobs', () => ({ jobs: [job(42)] }));
    await expect(store[action]({ symbol: 'BTCUSDT' })).resolves.toBe(42);
    expect(bridge.current.of(command)[0]!.args).toEqual({ request: { symbol: 'BTCUSDT' } });
    expect(store.jobs.map((j) => j.id)).toEqual([42]);
  });

  it('lets a refused start reach the form that started it', async () => {
    bridge.current.answer('daemon_sweep_start', () => {
      throw { code: 'grid_empty', message: 'пустая сетка' };
    });
    await expect(store.start({})).rejects.toEqual({ code: 'grid_empty', message: 'пустая сетка' });
    expect(store.error).toBe('');
    expect(bridge.current.of('daemon_jobs')).toEqual([]);
  });
});

describe('rows of the open job', () => {
  const page = (ids: number[], total = 500) => ({ rows: ids.map((id) => ({ id })), filtered: ids.length * 10, total });

  it('loads a first page and appends the next', async () => {
    const first = store.loadRows(5, query);
    expect(store.loadingRows).toBe(true);
    await bridge.current.resolve(bridge.current.of('daemon_sweep_rows')[0]!, page([1, 2]));
    await first;
    expect(bridge.current.of('daemon_sweep_rows')[0]!.args).toEqual({ id: 5, query });
    expect([store.openedJob, store.rowsJob, store.filtered, store.total]).toEqual([5, 5, 20, 500]);
    // What a table shows of the list follows a page appended to it.
    const shown = computed(() => store.rows.length);
    expect(shown.value).toBe(2);
    const more = store.loadRows(5, { ...query, offset: 2 }, { append: true });
    expect([store.loadingMore, store.loadingRows]).toEqual([true, false]);
    await bridge.current.resolve(bridge.current.of('daemon_sweep_rows')[1]!, page([3]));
    await more;
    expect(store.rows).toEqual([{ id: 1 }, { id: 2 }, { id: 3 }]);
    expect(shown.value).toBe(3);
    expect(store.loadingMore).toBe(false);
  });

  it('empties the table at once when another job opens, and appends nothing to it', async () => {
    store.rows = [{ id: 1 }];
    store.rowsJob = 5;
    store.filtered = 1;
    store.total = 1;
    const other = store.loadRows(6, query, { append: true });
    expect([store.rows, store.filtered, store.total, store.loadingRows]).toEqual([[], 0, 0, true]);
    await bridge.current.resolve(bridge.current.of('daemon_sweep_rows')[0]!, page([9]));
    await other;
    expect(store.rows).toEqual([{ id: 9 }]);
  });

  it('shows only the latest of two quick sorts, and stays loading until it ends', async () => {
    const first = store.loadRows(5, query);
    const second = store.loadRows(5, { ...query, desc: false });
    const [a, b] = bridge.current.of('daemon_sweep_rows');
    await bridge.current.resolve(a!, page([1]));
    expect(store.rows).toEqual([]);
    expect(store.loadingRows).toBe(true);
    await bridge.current.resolve(b!, page([2]));
    await Promise.all([first, second]);
    expect(store.rows).toEqual([{ id: 2 }]);
    expect(store.loadingRows).toBe(false);
  });

  it('drops the failure of a request that is no longer the latest', async () => {
    const first = store.loadRows(5, query);
    const second = store.loadRows(5, query);
    const [a, b] = bridge.current.of('daemon_sweep_rows');
    await bridge.current.resolve(b!, page([2]));
    await bridge.current.reject(a!, failure);
    await Promise.all([first, second]);
    expect([store.rows, store.error]).toEqual([[{ id: 2 }], '']);
  });

  it('empties the rows when a first page fails, keeps them when a further page does', async () => {
    bridge.current.answer('daemon_sweep_rows', () => page([1, 2]));
    await store.loadRows(5, query);
    bridge.current.answer('daemon_sweep_rows', () => {
      throw failure;
    });
    await store.loadRows(5, { ...query, offset: 2 }, { append: true });
    expect([store.rows.length, store.rowsJob, store.error]).toEqual([2, 5, 'задача не найдена']);
    await store.loadRows(5, query);
    expect([store.rows, store.rowsJob, store.filtered, store.total]).toEqual([[], null, 0, 0]);
    expect([store.loadingRows, store.loadingMore]).toEqual([false, false]);
  });

  it('takes the target sets of a Korrivane page, and keeps them when a page fails', async () => {
    const sets = [[{ price_pct: 1, size_pct: 50 }], []];
    bridge.current.answer('daemon_korrivane_rows', () => ({ ...page([1]), target_sets: sets }));
    await store.loadKorrivaneRows(8, query);
    expect([store.korrivaneRows, store.korrivaneSets, store.rowsJob]).toEqual([[{ id: 1 }], sets, 8]);
    bridge.current.answer('daemon_korrivane_rows', () => {
      throw failure;
    });
    await store.loadKorrivaneRows(8, query);
    expect([store.korrivaneRows, store.korrivaneSets]).toEqual([[], sets]);
  });
});

describe('calculator outcome', () => {
  it('loads the outcome of the open calculator job', async () => {
    bridge.current.answer('daemon_calc_result', ({ id }) => ({ outcome: 'ready', symbol: `job ${id}` }));
    await store.loadCalcResult(3);
    expect([store.calcOutcome, store.calcJob, store.openedJob, store.loadingCalc]).toEqual([{ outcome: 'ready', symbol: 'job 3' }, 3, 3, false]);
  });

  it('clears the outcome of another job at once and drops its late reply', async () => {
    store.calcOutcome = { outcome: 'ready' };
    store.calcJob = 1;
    const first = store.loadCalcResult(2);
    expect(store.calcOutcome).toBeNull();
    const second = store.loadCalcResult(3);
    const [a, b] = bridge.current.of('daemon_calc_result');
    await bridge.current.resolve(b!, { outcome: 'refused', kind: 'no_entries' });
    await bridge.current.resolve(a!, { outcome: 'ready' });
    await Promise.all([first, second]);
    expect([store.calcJob, store.calcOutcome, store.loadingCalc]).toEqual([3, { outcome: 'refused', kind: 'no_entries' }, false]);
  });

  it('drops the late failure of a job no longer open, and stays loading for the open one', async () => {
    const first = store.loadCalcResult(2);
    const second = store.loadCalcResult(3);
    const [a, b] = bridge.current.of('daemon_calc_result');
    await bridge.current.reject(a!, failure);
    expect([store.calcJob, store.error, store.loadingCalc]).toEqual([3, '', true]);
    await bridge.current.resolve(b!, { outcome: 'ready' });
    await Promise.all([first, second]);
    expect([store.calcOutcome, store.error, store.loadingCalc]).toEqual([{ outcome: 'ready' }, '', false]);
  });

  it('clears the outcome when it cannot be read', async () => {
    store.calcOutcome = { outcome: 'ready' };
    store.calcJob = 3;
    bridge.current.answer('daemon_calc_result', () => {
      throw failure;
    });
    await store.loadCalcResult(3);
    expect([store.calcOutcome, store.error]).toEqual([null, 'задача не найдена']);
  });
});

describe('cancel and delete', () => {
  const opened = () => {
    store.openedJob = 5;
    store.rowsJob = 5;
    store.rows = [{ id: 1 }];
    store.filtered = 1;
    store.total = 3;
  };

  it.each([
    ['cancel', 'daemon_job_cancel'],
    ['remove', 'daemon_job_delete'],
  ] as const)('%s calls its command, then refreshes', async (action, command) => {
    bridge.current.answer(command, () => null);
    bridge.current.answer('daemon_jobs', () => ({ jobs: [] }));
    await store[action](4);
    expect(bridge.current.calls.map((c) => [c.cmd, c.args])).toEqual([
      [command, { id: 4 }],
      ['daemon_jobs', { limit: 50 }],
    ]);
  });

  it('forgets the results of the open job it deleted', async () => {
    opened();
    store.korrivaneSets = [[]];
    bridge.current.answer('daemon_job_delete', () => null);
    bridge.current.answer('daemon_jobs', () => ({ jobs: [] }));
    await store.remove(5);
    expect([store.openedJob, store.rowsJob, store.calcJob, store.calcOutcome]).toEqual([null, null, null, null]);
    expect([store.rows, store.korrivaneRows, store.korrivaneSets, store.filtered, store.total]).toEqual([[], [], [], 0, 0]);
  });

  it('leaves the open rows alone when another job is deleted', async () => {
    opened();
    bridge.current.answer('daemon_job_delete', () => null);
    bridge.current.answer('daemon_jobs', () => ({ jobs: [] }));
    await store.remove(6);
    expect([store.openedJob, store.rows, store.total]).toEqual([5, [{ id: 1 }], 3]);
  });

  it('keeps everything and shows a failed delete', async () => {
    opened();
    bridge.current.answer('daemon_job_delete', () => {
      throw 'нет связи';
    });
    await store.remove(5);
    expect([store.openedJob, store.rows.length, store.error]).toEqual([5, 1, 'нет связи']);
    expect(bridge.current.of('daemon_jobs')).toEqual([]);
  });
});
