import { i18n } from '../i18n';
import { parseTf } from '../strategy/timeframes';

// An interval as the user reads it ("15м", "4h"); other text as it is; "—" for nothing.
export function timeframeLabel(value: unknown): string {
  const tf = parseTf(value);
  if (tf !== null) return i18n.global.t(`tf.${tf}`);
  if (typeof value === 'string' && value !== '') return value;
  return '—';
}
