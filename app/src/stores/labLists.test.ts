import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { settle, useBridge } from '../testing/bridge';
import { useLabListsStore, type LabList } from './labLists';
import { freeListColor, listColorVar } from '../lab/listPalette';

const bridge = useBridge();
let store: ReturnType<typeof useLabListsStore>;
beforeEach(() => {
  setActivePinia(createPinia());
  store = useLabListsStore();
});
afterEach(() => store.$dispose());

const list = (id: number, count: number, color = 'violet'): LabList => ({ id, name: `L${id}`, color, position: id, count });
const failure = { code: 'cabinet_unreachable', message: 'нет связи' };

async function loaded(page: unknown): Promise<void> {
  bridge.current.answer('lab_lists', () => page);
  await store.load();
}

describe('load', () => {
  it('takes the lists, counts and limit; a missing limit or 0 keeps 20', async () => {
    await loaded({ data: [list(1, 3), list(2, 0)], total: 7, unlisted: 4, max: 0 });
    expect(store.supported).toBe(true);
    expect(store.lists.map((l) => l.id)).toEqual([1, 2]);
    expect([store.total, store.unlisted, store.max]).toEqual([7, 4, 20]);
    await loaded({ data: [], max: 5 });
    expect(store.max).toBe(5);
  });

  it('reads an empty reply as no lists and zero counts', async () => {
    store.total = 9;
    await loaded({});
    expect(store.supported).toBe(true);
    expect([store.lists, store.total, store.unlisted]).toEqual([[], 0, 0]);
  });

  it('a site without lists hides them and resets the filter', async () => {
    await loaded({ data: [list(1, 3)] });
    store.filter = 1;
    await loaded(null);
    expect(store.supported).toBe(false);
    expect(store.lists).toEqual([]);
    expect(store.filter).toBe('all');
  });

  it.each([
    [1, 1],
    ['none', 'none'],
    [3, 'all'],
  ] as const)('filter %s after a reload with lists 1 and 2 becomes %s', async (before, after) => {
    store.filter = before;
    await loaded({ data: [list(1, 1), list(2, 1)] });
    expect(store.filter).toBe(after);
  });

  it('a first failure marks lists unsupported; a later one keeps what was loaded', async () => {
    bridge.current.answer('lab_lists', () => {
      throw failure;
    });
    await store.load();
    expect(store.supported).toBe(false);

    await loaded({ data: [list(1, 2)], total: 2 });
    bridge.current.answer('lab_lists', () => {
      throw failure;
    });
    await store.load();
    expect(store.supported).toBe(true);
    expect(store.lists.map((l) => l.id)).toEqual([1]);
  });

  it('keeps only the newest of two loads', async () => {
    const first = store.load();
    const second = store.load();
    const [older, newer] = bridge.current.of('lab_lists');
    await bridge.current.resolve(newer!, { data: [list(2, 0)] });
    await bridge.current.resolve(older!, { data: [list(1, 0)] });
    await Promise.all([first, second]);
    expect(store.lists.map((l) => l.id)).toEqual([2]);
  });
});

describe('changes', () => {
  beforeEach(() => loaded({ data: [list(1, 5), list(2, 1, 'teal')], total: 8, unlisted: 2 }));

  it('save renames an existing list keeping its count and appends a new one with none', async () => {
    bridge.current.answer('lab_list_save', (args) => ({ id: args.listId ?? 9, name: args.name, color: args.color, position: 0, count: 42 }));
    await store.save(1, 'Top', 'red');
    await store.save(null, 'New', 'blue');
    expect(bridge.current.of('lab_list_save').map((c) => c.args)).toEqual([
      { listId: 1, name: 'Top', color: 'red' },
      { listId: null, name: 'New', color: 'blue' },
    ]);
    expect(store.lists.map((l) => [l.id, l.name, l.color, l.count])).toEqual([
      [1, 'Top', 'red', 5],
      [2, 'L2', 'teal', 1],
      [9, 'New', 'blue', 0],
    ]);
  });

  it('removing a list of 5 moves them to "No list" and resets a filter on it', async () => {
    store.filter = 1;
    bridge.current.answer('lab_list_delete', () => null);
    await store.remove(1);
    expect(bridge.current.of('lab_list_delete')[0]!.args).toEqual({ listId: 1 });
    expect(store.lists.map((l) => l.id)).toEqual([2]);
    expect(store.unlisted).toBe(7);
    expect(store.filter).toBe('all');
  });

  it.each([
    ['list to list', 1, 2, [4, 2, 2]],
    ['list to none', 1, null, [4, 1, 3]],
    ['none to list', null, 2, [5, 2, 1]],
  ] as const)('assign %s moves one count after the site agreed', async (_, from, to, counts) => {
    bridge.current.answer('lab_set_list', (args) => ({ favorite_id: args.favoriteId, lab_list_id: args.listId }));
    await store.assign(30, from, to);
    expect(bridge.current.of('lab_set_list')[0]!.args).toEqual({ favoriteId: 30, listId: to });
    expect([store.byId(1)!.count, store.byId(2)!.count, store.unlisted]).toEqual(counts);
  });

  it('assign to the same list calls nothing', async () => {
    await store.assign(30, 2, 2);
    await store.assign(31, null, null);
    expect(bridge.current.of('lab_set_list')).toEqual([]);
  });

  it('failed changes pass their error on and keep the counts', async () => {
    for (const cmd of ['lab_set_list', 'lab_list_delete', 'lab_list_save']) {
      bridge.current.answer(cmd, () => {
        throw failure;
      });
    }
    await expect(store.assign(30, 1, 2)).rejects.toEqual(failure);
    await expect(store.remove(1)).rejects.toEqual(failure);
    await expect(store.save(null, 'x', 'red')).rejects.toEqual(failure);
    await settle();
    expect([store.byId(1)!.count, store.byId(2)!.count, store.unlisted, store.lists.length]).toEqual([5, 1, 2, 2]);
  });

  it('counts never go below zero; dropped lowers the total and the list', () => {
    store.recount(2, -5);
    store.dropped(1);
    store.dropped(null);
    store.dropped(null);
    store.dropped(null);
    expect([store.byId(1)!.count, store.byId(2)!.count, store.unlisted, store.total]).toEqual([4, 0, 0, 4]);
  });

  it('canAdd holds below the limit and byId answers null for unknown ids', async () => {
    expect(store.canAdd).toBe(true);
    await loaded({ data: Array.from({ length: 20 }, (_, i) => list(i + 1, 0)) });
    expect(store.canAdd).toBe(false);
    expect([store.byId(null), store.byId(99)]).toEqual([null, null]);
  });
});

describe('palette', () => {
  it.each([
    [[], 'violet'],
    [['violet', 'blue'], 'teal'],
    [['violet', 'blue', 'teal', 'yellow', 'orange', 'red', 'pink', 'gray'], 'violet'],
  ])('a new list after %j takes %s', (used, color) => {
    expect(freeListColor(used)).toBe(color);
  });

  it.each([
    ['teal', '--list-teal-rgb'],
    ['magenta', '--list-gray-rgb'],
    [null, '--list-gray-rgb'],
  ])('%s is drawn from %s', (color, variable) => {
    expect(listColorVar(color)).toBe(variable);
  });
});
