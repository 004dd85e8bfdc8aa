// One command asked for every connection at once; the answers arrive together
// as a map, a failed connection as null.
import { invoke } from '../ipc';

export async function perConnection<T>(cmd: string, ids: number[]): Promise<Record<number, T | null>> {
  const results = await Promise.allSettled(ids.map((id) => invoke<T>(cmd, { connection: id })));
  const map: Record<number, T | null> = {};
  results.forEach((result, i) => {
    map[ids[i]!] = result.status === 'fulfilled' ? result.value : null;
  });
  return map;
}
