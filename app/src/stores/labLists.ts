// The user's lab lists as the account site reports them, with their counts,
// the Lab tab's list filter and the list dialog to show. Lists and list
// membership change only through here, so the counts follow each change.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { invoke } from '../ipc';

export interface LabList {
  id: number;
  name: string;
  color: string;
  position: number;
  count: number;
}

interface LabListsPage {
  data?: LabList[] | null;
  total?: number | null;
  unlisted?: number | null;
  max?: number | null;
}

// "all", "none" (favourites in no list) or a list's id.
export type ListFilter = 'all' | 'none' | number;

export interface ListDialogRequest {
  // The list to edit, or null for a new one.
  list: LabList | null;
  // A favourite to put into the new list once it is created.
  assignTo: number | null;
}

export const DEFAULT_MAX_LISTS = 20;

export const useLabListsStore = defineStore('labLists', () => {
  const lists = ref<LabList[]>([]);
  const total = ref(0);
  const unlisted = ref(0);
  const max = ref(DEFAULT_MAX_LISTS);
  const supported = ref<boolean | null>(null);
  const filter = ref<ListFilter>('all');
  const dialog = ref<ListDialogRequest | null>(null);
  let loadGen = 0;

  const canAdd = computed(() => lists.value.length < max.value);

  function byId(id: number | null | undefined): LabList | null {
    if (id === null || id === undefined) return null;
    return lists.value.find((l) => l.id === id) ?? null;
  }

  // A failure keeps what was loaded before; only a first failure tells the
  // tab that lists are not to be offered.
  async function load(): Promise<void> {
    const gen = ++loadGen;
    let page: LabListsPage | null;
    try {
      page = await invoke<LabListsPage | null>('lab_lists');
    } catch {
      if (gen === loadGen && supported.value === null) supported.value = false;
      return;
    }
    if (gen !== loadGen) return;
    if (page === null) {
      supported.value = false;
      lists.value = [];
      filter.value = 'all';
      return;
    }
    supported.value = true;
    lists.value = page.data ?? [];
    total.value = page.total ?? 0;
    unlisted.value = page.unlisted ?? 0;
    if (page.max) max.value = page.max;
    const current = filter.value;
    if (typeof current === 'number' && !byId(current)) filter.value = 'all';
  }

  async function save(listId: number | null, name: string, color: string): Promise<LabList> {
    const saved = await invoke<LabList>('lab_list_save', { listId, name, color });
    const known = byId(saved.id);
    if (known) {
      known.name = saved.name;
      known.color = saved.color;
    } else {
      lists.value.push({ ...saved, count: 0 });
    }
    return saved;
  }

  async function remove(listId: number): Promise<void> {
    await invoke('lab_list_delete', { listId });
    const gone = byId(listId);
    lists.value = lists.value.filter((l) => l.id !== listId);
    if (gone) unlisted.value += gone.count;
    if (filter.value === listId) filter.value = 'all';
  }

  async function assign(favoriteId: number, from: number | null, to: number | null): Promise<void> {
    if (from === to) return;
    await invoke('lab_set_list', { favoriteId, listId: to });
    recount(from, -1);
    recount(to, 1);
  }

  // One count up or down; a null list is "No list".
  function recount(listId: number | null, delta: number): void {
    if (listId === null) {
      unlisted.value = Math.max(0, unlisted.value + delta);
      return;
    }
    const list = byId(listId);
    if (list) list.count = Math.max(0, list.count + delta);
  }

  // A favourite of the list was deleted.
  function dropped(listId: number | null): void {
    total.value = Math.max(0, total.value - 1);
    recount(listId, -1);
  }

  function openDialog(list: LabList | null, assignTo: number | null = null): void {
    dialog.value = { list, assignTo };
  }

  function closeDialog(): void {
    dialog.value = null;
  }

  return {
    lists,
    total,
    unlisted,
    max,
    supported,
    filter,
    dialog,
    canAdd,
    byId,
    load,
    save,
    remove,
    assign,
    recount,
    dropped,
    openDialog,
    closeDialog,
  };
});
