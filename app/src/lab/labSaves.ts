// Which rows of an open results table are saved in the Lab, and saving or
// removing one: the favourites of the account site read once when the table
// opens, then kept up to date by the table's own saves and removals.

import { reactive, ref } from 'vue';
import { invoke } from '../ipc';
import { busyKeys } from '../lib/busyKeys';
import { errorText } from '../lib/errors';
import type { FavoriteRecord } from './talvorLabRow';

export type SaveOutcome = 'saved' | 'removed' | null;

export function labSaves(keysOf: (favorites: FavoriteRecord[]) => Map<string, number>) {
  const saved = reactive(new Map<string, number>());
  const busy = busyKeys();
  const error = ref('');

  // A failure leaves every row unsaved; saving still works.
  async function load() {
    try {
      const page = await invoke<{ data?: FavoriteRecord[] }>('lab_list', { page: 1 });
      for (const [key, id] of keysOf(page?.data ?? [])) saved.set(key, id);
    } catch {
      // nothing known to be saved
    }
  }

  async function toggle(key: string, combo: () => Record<string, unknown>): Promise<SaveOutcome> {
    const outcome = await busy.run(key, async (): Promise<SaveOutcome> => {
      error.value = '';
      try {
        const id = saved.get(key);
        if (id !== undefined) {
          await invoke('lab_delete', { favoriteId: id });
          saved.delete(key);
          return 'removed';
        }
        const reply = await invoke<{ favorite_id: number }>('lab_save', { combo: combo() });
        saved.set(key, reply.favorite_id);
        return 'saved';
      } catch (failure) {
        error.value = errorText(failure);
        return null;
      }
    });
    return outcome ?? null;
  }

  // Whether a row is saved, and whether its saving or removal is under way.
  // Its key is worked out only when anything is saved or under way at all:
  // a scroll draws new rows every frame, and their keys cost more than that.
  const isSaved = (key: () => string) => saved.size > 0 && saved.has(key());
  const isBusy = (key: () => string) => busy.any() && busy.is(key());

  return { saved, busy, error, load, toggle, isSaved, isBusy };
}
