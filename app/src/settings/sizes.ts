// How the settings panels write durations and byte counts.
import { t } from '../i18n';
import { formatNumber } from '../i18n/format';

export const GIB = 1024 ** 3;
export const MIB = 1024 ** 2;
const KIB = 1024;

// Whole minutes as days and hours, hours and minutes, or minutes alone.
export function durationText(ms: number): string {
  const minutes = Math.max(0, Math.floor(ms / 60_000));
  const d = Math.floor(minutes / 1440);
  const h = Math.floor((minutes % 1440) / 60);
  const m = minutes % 60;
  if (d > 0) return t('settings.server.dur_dh', { d, h });
  if (h > 0) return t('settings.server.dur_hm', { h, m: String(m).padStart(2, '0') });
  return t('settings.server.dur_m', { m });
}

// The server panel's sizes: gigabytes with one decimal, else whole megabytes.
export function serverSize(bytes: number): string {
  if (bytes >= GIB) return t('settings.server.gb', { n: formatNumber(bytes / GIB, { minimumFractionDigits: 1, maximumFractionDigits: 1 }) });
  return t('settings.server.mb', { n: formatNumber(Math.floor(bytes / MIB)) });
}

// The data panel's sizes, down to kilobytes.
export function dataSize(bytes: number): string {
  if (bytes >= GIB) return t('units.gb', { n: formatNumber(bytes / GIB, { minimumFractionDigits: 1, maximumFractionDigits: 1 }) });
  if (bytes >= MIB) return t('units.mb', { n: formatNumber(Math.floor(bytes / MIB)) });
  return t('units.kb', { n: formatNumber(Math.floor(bytes / KIB)) });
}
