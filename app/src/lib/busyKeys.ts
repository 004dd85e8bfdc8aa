// A reactive set of keys, one per command a row or a screen has running, so a
// second click on the same thing is refused and its buttons can be disabled.
import { reactive } from 'vue';

export interface BusyKeys {
  is(key: string): boolean;
  any(): boolean;
  run<T>(key: string, task: () => Promise<T>): Promise<T | undefined>;
}

export function busyKeys(): BusyKeys {
  const keys = reactive(new Set<string>());
  return {
    is: (key) => keys.has(key),
    any: () => keys.size > 0,
    async run(key, task) {
      if (keys.has(key)) return undefined;
      keys.add(key);
      try {
        return await task();
      } finally {
        keys.delete(key);
      }
    },
  };
}
