// After keys change the server may restart to apply them: give it two seconds,
// then ask whether it answers, up to twenty times a second apart.
import { invoke } from '../ipc';

export const RESTART_GRACE_MS = 2000;
export const RESTART_PROBES = 20;
export const RESTART_PROBE_PAUSE_MS = 1000;

const pause = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

export async function waitForRestart(): Promise<void> {
  await pause(RESTART_GRACE_MS);
  for (let i = 0; i < RESTART_PROBES; i++) {
    try {
      await invoke('daemon_exchange_keys_status');
      return;
    } catch {
      await pause(RESTART_PROBE_PAUSE_MS);
    }
  }
}
