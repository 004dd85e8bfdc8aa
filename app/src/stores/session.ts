// Who is signed in and whether a server is paired, which picks the screen;
// and the sign-in by device authorization, polled from here.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { invoke } from '../ipc';
import { adoptBackendLocale, t } from '../i18n';
import { errorText } from '../lib/errors';

export interface SessionStatus {
  logged_in: boolean;
  vps_connected: boolean;
  vps_host: string | null;
  locale?: string | null;
}

export interface DeviceCode {
  device_code: string;
  user_code: string;
  verification_uri: string;
  verification_uri_complete: string;
  expires_in: number;
  interval: number;
}

export interface DeviceSummary {
  id: number;
  name: string;
  last_seen_at: string | null;
}

export type LoginPoll =
  | { outcome: 'pending' | 'slow_down' | 'approved' | 'denied' | 'expired' }
  | { outcome: 'device_limit'; limit: number; devices: DeviceSummary[] }
  | { outcome: 'failed'; error: unknown };

export type Screen = 'loading' | 'login' | 'setup' | 'terminal';

// The device-authorization standard (RFC 8628, 3.5) has the client wait 5 s
// longer after every slow_down, for that poll and all later ones.
export const SLOW_DOWN_STEP_MS = 5000;

const SIGNED_OUT: SessionStatus = { logged_in: false, vps_connected: false, vps_host: null };

export const useSessionStore = defineStore('session', () => {
  const status = ref<SessionStatus | null>(null);
  const deviceCode = ref<DeviceCode | null>(null);
  const error = ref('');
  const deviceLimit = ref(false);
  const busy = ref(false);
  const polling = ref(false);
  const platform = ref('');
  const reconnecting = ref(false);

  const mobile = computed(() => platform.value === 'ios' || platform.value === 'android');
  const screen = computed<Screen>(() => {
    if (!status.value) return 'loading';
    if (!status.value.logged_in) return 'login';
    if (!status.value.vps_connected || reconnecting.value) return 'setup';
    return 'terminal';
  });

  async function refresh(): Promise<void> {
    if (!platform.value) {
      try {
        platform.value = await invoke<string>('app_platform');
      } catch {
        platform.value = 'unknown';
      }
    }
    try {
      status.value = await invoke<SessionStatus>('session_status');
      error.value = '';
      adoptBackendLocale(status.value.locale);
    } catch (failure) {
      error.value = errorText(failure);
      status.value = { ...SIGNED_OUT };
    }
  }

  async function startLogin(): Promise<void> {
    busy.value = true;
    error.value = '';
    deviceLimit.value = false;
    try {
      deviceCode.value = await invoke<DeviceCode>('login_start');
      wake?.();
      void pollLogin();
    } catch (failure) {
      error.value = errorText(failure);
    } finally {
      busy.value = false;
    }
  }

  // One outcome of the site; true when it ends the sign-in.
  function settle(reply: LoginPoll): boolean {
    switch (reply.outcome) {
      case 'pending':
      case 'slow_down':
        return false;
      case 'approved':
        deviceCode.value = null;
        void refresh();
        return true;
      case 'denied':
        error.value = t('login.denied');
        break;
      case 'expired':
        error.value = t('login.expired');
        break;
      case 'device_limit':
        deviceLimit.value = true;
        error.value = t('login.device_limit', {
          limit: reply.limit,
          devices: reply.devices.map((d) => d.name).join(', '),
        });
        break;
      case 'failed':
        error.value = errorText(reply.error);
        break;
    }
    deviceCode.value = null;
    return true;
  }

  // The loop's pause, cut short when the code is cancelled or replaced.
  let wake: (() => void) | null = null;
  function pause(ms: number): Promise<void> {
    return new Promise<void>((done) => {
      const timer = setTimeout(finish, ms);
      function finish() {
        clearTimeout(timer);
        wake = null;
        done();
      }
      wake = finish;
    });
  }

  async function pollLogin(): Promise<void> {
    const code = deviceCode.value;
    if (!code || polling.value) return;
    polling.value = true;
    try {
      let interval = code.interval * 1000;
      const deadline = Date.now() + code.expires_in * 1000;
      let last = 0;
      while (deviceCode.value === code && Date.now() < deadline) {
        const wait = last + interval - Date.now();
        if (wait > 0) {
          await pause(Math.min(wait, deadline - Date.now()));
          continue;
        }
        last = Date.now();
        let reply: LoginPoll;
        try {
          reply = await invoke<LoginPoll>('login_poll', { deviceCode: code.device_code });
        } catch {
          return; // the code stays on screen; the next nudge polls again
        }
        if (deviceCode.value !== code) return; // cancelled or replaced meanwhile
        if (reply.outcome === 'slow_down') interval += SLOW_DOWN_STEP_MS;
        if (settle(reply)) return;
      }
      if (deviceCode.value === code) {
        error.value = t('login.expired');
        deviceCode.value = null;
      }
    } finally {
      polling.value = false;
      // A code that replaced ours while we waited gets a loop of its own.
      if (deviceCode.value && deviceCode.value !== code) void pollLogin();
    }
  }

  function nudgeLogin(): void {
    if (deviceCode.value && !polling.value) void pollLogin();
  }

  function cancelLogin(): void {
    deviceCode.value = null;
    wake?.();
  }

  async function logout(): Promise<void> {
    busy.value = true;
    try {
      await invoke('logout');
      deviceCode.value = null;
      await refresh();
    } catch (failure) {
      error.value = errorText(failure);
    } finally {
      busy.value = false;
    }
  }

  return {
    status,
    deviceCode,
    error,
    deviceLimit,
    busy,
    polling,
    platform,
    reconnecting,
    mobile,
    screen,
    refresh,
    startLogin,
    pollLogin,
    nudgeLogin,
    cancelLogin,
    logout,
  };
});
