// The camera QR scan of phone builds: the native preview shows behind a
// transparent page while the scanner looks for one code.
import { ref } from 'vue';
import { invoke } from '../ipc';

export const scanning = ref(false);

export class CameraDenied extends Error {
  constructor() {
    super('camera permission denied');
    this.name = 'CameraDenied';
  }
}

const SCANNER = 'plugin:barcode-scanner|';

async function cameraGranted(): Promise<boolean> {
  const state = await invoke<{ camera?: string }>(`${SCANNER}check_permissions`);
  if (state?.camera === 'granted') return true;
  const asked = await invoke<{ camera?: string }>(`${SCANNER}request_permissions`);
  return asked?.camera === 'granted';
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}

// The scanned text, or null when the user cancelled.
export async function scanQr(): Promise<string | null> {
  if (!(await cameraGranted())) throw new CameraDenied();
  scanning.value = true;
  document.documentElement.classList.add('scanning');
  try {
    const result = await invoke<{ content: string }>(`${SCANNER}scan`, { windowed: true, formats: ['QR_CODE'] });
    return result.content;
  } catch (error) {
    if (/cancel/i.test(messageOf(error))) return null;
    throw error;
  } finally {
    document.documentElement.classList.remove('scanning');
    scanning.value = false;
  }
}

export function cancelQrScan(): void {
  invoke(`${SCANNER}cancel`).catch(() => {});
}
