// Paging of a results table: the first page when the dialog opens or its
// query changes, the next one when the end of the table comes into view. The
// page counter moves on only when a page brought rows beyond the pages before.

import { ref } from 'vue';
import { useSweepStore, type RowsQuery } from '../stores/sweep';

export function resultPages(
  jobId: number,
  pageSize: number,
  query: (offset: number) => RowsQuery,
  load: (id: number, query: RowsQuery, options?: { append?: boolean }) => Promise<void>,
  loaded: () => number,
  toTop: () => void,
) {
  const sweep = useSweepStore();
  const pages = ref(0);
  const ours = () => sweep.rowsJob === jobId;

  async function first() {
    pages.value = 0;
    toTop();
    await load(jobId, query(0));
    if (ours()) pages.value = 1;
  }

  async function next() {
    if (sweep.loadingRows || sweep.loadingMore || !ours() || pages.value === 0) return;
    if (loaded() >= sweep.filtered) return;
    const before = pages.value;
    await load(jobId, query(before * pageSize), { append: true });
    if (ours() && loaded() > before * pageSize) pages.value = before + 1;
  }

  return { pages, first, next };
}
