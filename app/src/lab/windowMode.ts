// The lab window's mode, shared by the sweep form and the calculator: "lite"
// keeps to the essentials, "pro" shows every setting. Remembered between runs.

import { ref, watch } from 'vue';
import { readStored, writeStored } from '../lib/storage';
import type { WindowMode } from './talvorSweep';

export const windowModeKey = 'talvor.sweep.tier';

export function storedWindowMode(): WindowMode {
  return readStored(windowModeKey) === 'pro' ? 'pro' : 'lite';
}

export const windowMode = ref<WindowMode>(storedWindowMode());
watch(windowMode, (mode) => writeStored(windowModeKey, mode));
