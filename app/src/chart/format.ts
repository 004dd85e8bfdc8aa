// The small number and time texts of the charts.
import { tickDecimals } from '../market/priceDecimals';

export { tickDecimals };

// "$1.2k", "$57", "$3.4", "$0.25": a cost or a result short enough for a badge.
export function moneyShort(amount: number): string {
  const size = Math.abs(amount);
  if (size >= 1000) return `$${(amount / 1000).toFixed(1)}k`;
  if (size >= 10) return `$${Math.round(amount)}`;
  if (size >= 1) return `$${amount.toFixed(1)}`;
  return `$${amount.toFixed(2)}`;
}

// The time left of a bar: "4:07", "1:02:09", "0:00" once it is up.
export function countdownText(ms: number): string {
  if (!(ms > 0)) return '0:00';
  const total = Math.floor(ms / 1000);
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  const two = (n: number) => String(n).padStart(2, '0');
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${minutes}:${two(seconds)}`;
}

export interface DurationWords {
  min: (n: number) => string;
  hoursMinutes: (h: number, m: number) => string;
  hours: (n: number) => string;
  daysHours: (d: number, h: number) => string;
  days: (n: number) => string;
}

// A span of time in whole minutes, hours and days, in the catalogue's words.
export function shortDuration(ms: number, words: DurationWords): string {
  const minutes = Math.round(Math.abs(ms) / 60_000);
  if (minutes < 60) return words.min(minutes);
  if (minutes < 24 * 60) {
    const h = Math.floor(minutes / 60);
    const m = minutes % 60;
    return m === 0 ? words.hours(h) : words.hoursMinutes(h, m);
  }
  const d = Math.floor(minutes / (24 * 60));
  const h = Math.floor((minutes % (24 * 60)) / 60);
  return h === 0 ? words.days(d) : words.daysHours(d, h);
}

// A distance in the stop and take dialogs: "+12%", "−3.47%".
export function signedPct(pct: number): string {
  const size = Math.abs(pct);
  const digits = size >= 10 ? size.toFixed(0) : size.toFixed(2);
  return `${pct < 0 ? '\u2212' : '+'}${digits}%`;
}

// A price rounded to the instrument's step (8 decimals against float dust).
export function roundToStep(price: number, step: number): number {
  const stepped = step > 0 ? Math.round(price / step) * step : price;
  return Number(stepped.toFixed(8));
}
